/*
 * Serves the filtered large files to a QML list, one row per file. The presenter replaces the
 * whole list through setFiles(), while ticks and texts are read from the shared model each time
 * data() is called. Because rows hold no copy of either, a change there only needs a signal naming
 * the affected roles, which keeps the view's rows and scroll position.
 */
#include "app/diskclean/BigFileRows.hpp"

#include <algorithm>

#include <QDateTime>

#include "app/diskclean/BigFilesPresenter.hpp"
#include "app/model/TextFormatting.hpp"

namespace sorvane {

void BigFileRows::setFiles(std::vector<LargeFile> files) {
    beginResetModel();
    files_ = std::move(files);
    // Starting at 1 keeps the fraction's divisor above zero even if every file is empty. With
    // files of 400 and 100 bytes the fractions are 1.0 and 0.25.
    largest_ = 1;
    for (const LargeFile& file : files_) largest_ = std::max(largest_, file.size.bytes);
    endResetModel();
}

void BigFileRows::refreshSelection() {
    // An empty list would make the last row -1 and so send an invalid index.
    if (files_.empty()) return;
    emit dataChanged(index(0), index(rowCount() - 1), {SelectedRole});
}

void BigFileRows::refreshTexts() {
    if (files_.empty()) return;
    emit dataChanged(index(0), index(rowCount() - 1), {FolderRole, LastUsedRole, SizeRole});
}

int BigFileRows::rowCount(const QModelIndex& parent) const {
    // The list is flat: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : static_cast<int>(files_.size());
}

QVariant BigFileRows::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || !model_) return {};
    const LargeFile& file = files_[static_cast<std::size_t>(index.row())];
    switch (role) {
    case PathRole: return QString::fromStdString(file.path);
    case NameRole: return QString::fromStdString(file.name());
    case FolderRole:
        return BigFilesPresenter::folderText(QString::fromStdString(file.path),
                                             QString::fromStdString(model_->home()));
    case LastUsedRole:
        if (!file.lastUsed) return QStringLiteral("—");
        return model_->relativeDate(QDateTime::fromMSecsSinceEpoch(
            std::chrono::duration_cast<std::chrono::milliseconds>(file.lastUsed->time_since_epoch()).count()));
    case SizeRole: return formatFileBytes(model_->t(), file.size.bytes);
    case FractionRole: return static_cast<double>(file.size.bytes) / static_cast<double>(largest_);
    case SelectedRole: return model_->selectedLargeFiles().contains(file.path);
    default: return {};
    }
}

QHash<int, QByteArray> BigFileRows::roleNames() const {
    return {{PathRole, "path"},         {NameRole, "name"},         {FolderRole, "folder"},
            {LastUsedRole, "lastUsed"}, {SizeRole, "size"},         {FractionRole, "fraction"},
            {SelectedRole, "selected"}};
}

} // namespace sorvane
