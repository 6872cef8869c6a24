#pragma once

#include <vector>

#include <QAbstractListModel>
#include <QPointer>

#include "app/model/AppModel.hpp"
#include "scanning/LargeFile.hpp"

namespace sorvane {

// The large-files page's rows: the files the filters let through, in the model's order. A row's texts
// are made when a view asks for them, so only rows on screen cost anything.
class BigFileRows final : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role {
        PathRole = Qt::UserRole + 1,
        NameRole,
        // The holding folder with the home folder written "~".
        FolderRole,
        // The relative last-use date, "—" for a file never opened.
        LastUsedRole,
        SizeRole,
        // The size relative to the largest row, 0 to 1.
        FractionRole,
        SelectedRole,
    };

    using QAbstractListModel::QAbstractListModel;

    void setModel(AppModel* model) { model_ = model; }
    void setFiles(std::vector<LargeFile> files);
    [[nodiscard]] const std::vector<LargeFile>& files() const { return files_; }
    // The ticks or the interface language changed; the rows stay.
    void refreshSelection();
    void refreshTexts();

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

private:
    QPointer<AppModel> model_;
    std::vector<LargeFile> files_;
    std::int64_t largest_ = 1;
};

} // namespace sorvane
