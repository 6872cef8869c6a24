#pragma once

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

namespace sorvane {

// A list model over a vector of row values that a view shows while they change: rows keep their
// delegates (and so their scroll position and open state) when only their values change.
class RowListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    using QAbstractListModel::QAbstractListModel;

    [[nodiscard]] int count() const { return rowCount(); }

signals:
    void countChanged();

protected:
    // Rows with the same identities in the same order change in place, one signal per changed row; any
    // other change resets the list.
    template <class Row, class Id> void replaceRows(std::vector<Row>& rows, std::vector<Row> next, Id Row::*id) {
        if (!std::ranges::equal(next, rows, {}, id, id)) {
            const bool countChanges = next.size() != rows.size();
            beginResetModel();
            rows = std::move(next);
            endResetModel();
            if (countChanges) emit countChanged();
            return;
        }
        for (std::size_t i = 0; i < next.size(); ++i) {
            if (next[i] == rows[i]) continue;
            rows[i] = std::move(next[i]);
            const QModelIndex changed = index(static_cast<int>(i));
            emit dataChanged(changed, changed);
        }
    }
};

} // namespace sorvane
