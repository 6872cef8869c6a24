#pragma once

#include <functional>
#include <vector>

#include <QAbstractListModel>
#include <QString>

namespace sorvane {

// One copy in a group of the duplicates page: a file row or a photo tile.
struct DuplicateEntry {
    QString path;
    // The file's name, or the photo's name line.
    QString name;
    // The holding folder with a leading home folder written "~"; empty for a photo without a file.
    QString folder;
    QString size;
    // The preview's image source; empty for files, which show their icon.
    QString thumbnail;
    // Position 0: the copy that stays.
    bool kept = false;
    // A photo the library keeps without a file to show: a tap on it shows nothing.
    bool library = false;

    friend bool operator==(const DuplicateEntry&, const DuplicateEntry&) = default;
};

// The copies of one group. A tick changes only the rows whose tick changed, so the view keeps its
// scroll position and whatever is open.
class DuplicateEntryRows final : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role {
        PathRole = Qt::UserRole + 1,
        NameRole,
        FolderRole,
        SizeRole,
        ThumbnailRole,
        KeptRole,
        LibraryRole,
        SelectedRole,
    };

    using IsSelected = std::function<bool(const QString& path)>;

    DuplicateEntryRows(std::vector<DuplicateEntry> entries, IsSelected isSelected, QObject* parent);

    [[nodiscard]] const std::vector<DuplicateEntry>& entries() const { return entries_; }
    void refreshSelection();

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

private:
    std::vector<DuplicateEntry> entries_;
    IsSelected isSelected_;
    // The ticks last reported, row by row.
    std::vector<bool> selected_;
};

// One group of the duplicates page.
struct DuplicateGroupRow {
    QString id;
    // The file group's header; empty for photo groups, which have none.
    QString header;
    std::vector<DuplicateEntry> entries;

    friend bool operator==(const DuplicateGroupRow&, const DuplicateGroupRow&) = default;
};

// The groups the page lists, each with its copies as a list of their own. New groups reset the list;
// ticks only refresh the copies' tick roles.
class DuplicateGroupRows final : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        HeaderRole,
        // The group's DuplicateEntryRows.
        EntriesRole,
    };

    DuplicateGroupRows(DuplicateEntryRows::IsSelected isSelected, QObject* parent);

    // Resets the list unless the groups are the same as shown.
    void setGroups(std::vector<DuplicateGroupRow> groups);
    [[nodiscard]] const std::vector<DuplicateGroupRow>& groups() const { return groups_; }
    [[nodiscard]] DuplicateEntryRows* entriesOf(int row) const;
    void refreshSelection();

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

private:
    DuplicateEntryRows::IsSelected isSelected_;
    std::vector<DuplicateGroupRow> groups_;
    // Children of this list.
    std::vector<DuplicateEntryRows*> entries_;
};

} // namespace sorvane
