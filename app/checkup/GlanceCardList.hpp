#pragma once

#include <vector>

#include <QByteArray>
#include <QHash>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include "app/checkup/CheckupHome.hpp"
#include "app/kit/RowListModel.hpp"

namespace sorvane {

// The glance strip's cards. A card whose figures change keeps its delegate, so a reading every few
// seconds neither rebuilds the strip nor takes the keyboard focus or the pointer's hover away.
class GlanceCardList : public RowListModel {
    Q_OBJECT
    QML_ANONYMOUS

public:
    // One map per card (absent values are empty texts and a meter of -1).
    enum Role { cardRole = Qt::UserRole + 1 };

    using RowListModel::RowListModel;

    void setCards(std::vector<CheckupHome::GlanceCard> cards);

    [[nodiscard]] int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

private:
    std::vector<CheckupHome::GlanceCard> cards_;
};

} // namespace sorvane
