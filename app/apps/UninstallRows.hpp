#pragma once

#include <vector>

#include <QString>
#include <QVariantMap>

#include "app/kit/RowListModel.hpp"

namespace sorvane {

// The uninstaller's visible applications, or the open application's lines, one role "row" each holding
// what its line shows. A change of ticks, sizes or texts keeps the lines, and with them their keyboard
// focus, hover and place on the page.
class UninstallRows final : public RowListModel {
    Q_OBJECT

public:
    struct Row {
        QString path;
        QVariantMap values;

        friend bool operator==(const Row&, const Row&) = default;
    };

    using RowListModel::RowListModel;

    void setRows(std::vector<Row> next);
    [[nodiscard]] const std::vector<Row>& rows() const { return rows_; }

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

private:
    std::vector<Row> rows_;
};

} // namespace sorvane
