/*
 * Feeds a nested list to the view: an outer model of groups, where each row hands out an inner
 * model of that group's copies. Ticks are held elsewhere and asked for through isSelected_; each
 * inner list keeps a snapshot of them and reports only the differences on refreshSelection().
 */
#include "app/diskclean/DuplicateRows.hpp"

namespace sorvane {

DuplicateEntryRows::DuplicateEntryRows(std::vector<DuplicateEntry> entries, IsSelected isSelected,
                                       QObject* parent)
    : QAbstractListModel(parent), entries_(std::move(entries)), isSelected_(std::move(isSelected)) {
    selected_.reserve(entries_.size());
    // Takes the first snapshot, so isSelected_ must be callable and ready to answer during
    // construction.
    for (const DuplicateEntry& entry : entries_) selected_.push_back(isSelected_(entry.path));
}

void DuplicateEntryRows::refreshSelection() {
    for (std::size_t row = 0; row < entries_.size(); ++row) {
        const bool now = isSelected_(entries_[row].path);
        if (now == selected_[row]) continue;
        // Stored before the signal, because views answer dataChanged by calling data(), which
        // reads this snapshot.
        selected_[row] = now;
        const QModelIndex changed = index(static_cast<int>(row));
        emit dataChanged(changed, changed, {SelectedRole});
    }
}

int DuplicateEntryRows::rowCount(const QModelIndex& parent) const {
    // A flat list: rows have no children, so a valid parent counts 0.
    return parent.isValid() ? 0 : static_cast<int>(entries_.size());
}

QVariant DuplicateEntryRows::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const auto row = static_cast<std::size_t>(index.row());
    const DuplicateEntry& entry = entries_[row];
    switch (role) {
    case PathRole: return entry.path;
    case Qt::DisplayRole:
    case NameRole: return entry.name;
    case FolderRole: return entry.folder;
    case SizeRole: return entry.size;
    case ThumbnailRole: return entry.thumbnail;
    case KeptRole: return entry.kept;
    case LibraryRole: return entry.library;
    // Reads the snapshot, not isSelected_, so a new tick shows only after refreshSelection().
    case SelectedRole: return static_cast<bool>(selected_[row]);
    default: return {};
    }
}

QHash<int, QByteArray> DuplicateEntryRows::roleNames() const {
    return {{PathRole, "path"},       {NameRole, "name"},           {FolderRole, "folder"},
            {SizeRole, "size"},       {ThumbnailRole, "thumbnail"}, {KeptRole, "kept"},
            {LibraryRole, "library"}, {SelectedRole, "selected"}};
}

DuplicateGroupRows::DuplicateGroupRows(DuplicateEntryRows::IsSelected isSelected, QObject* parent)
    : QAbstractListModel(parent), isSelected_(std::move(isSelected)) {}

void DuplicateGroupRows::setGroups(std::vector<DuplicateGroupRow> groups) {
    // Ticks are not part of the comparison, so a change of ticks alone returns here and needs
    // refreshSelection().
    if (groups == groups_) return;
    beginResetModel();
    groups_ = std::move(groups);
    // The old lists go once the views have let go of them.
    for (DuplicateEntryRows* old : entries_) old->deleteLater();
    entries_.clear();
    // Rebuilds entries_ in step with groups_, one list per group in the same order; data() and
    // entriesOf() use one row number for both. The new lists ask for the current ticks as they are
    // built.
    for (const DuplicateGroupRow& group : groups_)
        entries_.push_back(new DuplicateEntryRows(group.entries, isSelected_, this));
    endResetModel();
}

DuplicateEntryRows* DuplicateGroupRows::entriesOf(int row) const {
    // Any row outside the list gives null, so callers must test the result.
    if (row < 0 || row >= rowCount()) return nullptr;
    return entries_[static_cast<std::size_t>(row)];
}

void DuplicateGroupRows::refreshSelection() {
    for (DuplicateEntryRows* entries : entries_) entries->refreshSelection();
}

int DuplicateGroupRows::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(groups_.size());
}

QVariant DuplicateGroupRows::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const auto row = static_cast<std::size_t>(index.row());
    switch (role) {
    case IdRole: return groups_[row].id;
    case HeaderRole: return groups_[row].header;
    // Passed as a QObject pointer so QML can use it as the inner view's model. The list stays
    // owned by this object and is scheduled for deletion when setGroups() replaces the groups.
    case EntriesRole: return QVariant::fromValue<QObject*>(entries_[row]);
    default: return {};
    }
}

QHash<int, QByteArray> DuplicateGroupRows::roleNames() const {
    return {{IdRole, "groupId"}, {HeaderRole, "header"}, {EntriesRole, "entries"}};
}

} // namespace sorvane
