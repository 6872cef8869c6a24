#pragma once

#include <string>
#include <vector>

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include "app/kit/RowListModel.hpp"

namespace sorvane {

// The item rows of one open junk group, ready to show.
class JunkItemList : public RowListModel {
    Q_OBJECT
    QML_ANONYMOUS

public:
    enum Role {
        // The path text: the item's identity and its key in the selection and the ignore list.
        keyRole = Qt::UserRole + 1,
        nameRole,
        pathTextRole,
        sizeTextRole,
        inUseRole,
        checkedRole,
        // False while the item is in use or its group is switched off.
        checkableRole,
    };

    struct Row {
        std::string key;
        QString name;
        QString pathText;
        QString sizeText;
        bool inUse = false;
        bool checked = true;
        bool checkable = true;

        friend bool operator==(const Row&, const Row&) = default;
    };

    using RowListModel::RowListModel;

    // Rows with the same keys in the same order change in place; any other change resets the list.
    void setRows(std::vector<Row> rows);
    [[nodiscard]] const std::vector<Row>& rows() const { return rows_; }

    [[nodiscard]] int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

private:
    std::vector<Row> rows_;
};

} // namespace sorvane
