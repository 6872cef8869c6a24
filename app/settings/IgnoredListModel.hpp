#pragma once

#include <string>
#include <vector>

#include <QAbstractListModel>
#include <QMetaObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include "app/model/AppModel.hpp"

namespace sorvane {

// The rows of the ignored-items sheet: the application model's ignore list, sorted by plain string order
// (letter case first), each path shown with "~" for a leading home folder. Follows the model's list.
class IgnoredListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(sorvane::AppModel* model READ model WRITE setModel NOTIFY modelChanged)
    Q_PROPERTY(bool empty READ empty NOTIFY emptyChanged)

public:
    enum Role { PathRole = Qt::UserRole + 1, ShownPathRole };

    using QAbstractListModel::QAbstractListModel;

    [[nodiscard]] AppModel* model() const { return model_; }
    void setModel(AppModel* model);
    [[nodiscard]] bool empty() const { return paths_.empty(); }

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    // Takes the row's path off the list in its file, then reloads the list from the file, so a failed
    // write leaves the row in place.
    Q_INVOKABLE void unignore(int row);

signals:
    void modelChanged();
    void emptyChanged();

private:
    void reload();

    QPointer<AppModel> model_;
    QMetaObject::Connection ignoredConnection_;
    std::vector<std::string> paths_;
};

} // namespace sorvane
