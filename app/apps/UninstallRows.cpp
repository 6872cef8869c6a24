/*
 * Serves rows to a view from one vector: setRows passes the old and new rows to replaceRows with
 * the path as key, and data answers only Qt::UserRole, otherwise an empty QVariant.
 */
#include "app/apps/UninstallRows.hpp"

namespace sorvane {

void UninstallRows::setRows(std::vector<Row> next) {
    replaceRows(rows_, std::move(next), &Row::path);
}

int UninstallRows::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant UninstallRows::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || role != Qt::UserRole) return {};
    return rows_[static_cast<std::size_t>(index.row())].values;
}

QHash<int, QByteArray> UninstallRows::roleNames() const {
    return {{Qt::UserRole, "row"}};
}

} // namespace sorvane
