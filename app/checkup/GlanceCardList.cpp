/*
 * Offers the glance cards to QML as a flat list with a single role, whose value is a map of all
 * the card's fields. New cards arrive as a whole set and are merged into the present rows by id.
 */
#include "app/checkup/GlanceCardList.hpp"

#include <utility>

#include <QVariantMap>

#include "app/model/RawText.hpp"

namespace sorvane {

void GlanceCardList::setCards(std::vector<CheckupHome::GlanceCard> cards) {
    // The id is the key handed over for matching, so a card must keep its id between calls for its
    // delegate to survive.
    replaceRows(cards_, std::move(cards), &CheckupHome::GlanceCard::id);
}

int GlanceCardList::rowCount(const QModelIndex& parent) const {
    // A flat list has no children, so a valid parent must give 0.
    return parent.isValid() ? 0 : static_cast<int>(cards_.size());
}

QVariant GlanceCardList::data(const QModelIndex& index, int role) const {
    // checkIndex also verifies that the row is in range, which the unchecked element access below
    // depends on.
    if (role != cardRole || !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const CheckupHome::GlanceCard& card = cards_[static_cast<std::size_t>(index.row())];
    // Every key is present whatever the card lacks: without a meter, `meter` is -1 and `hasMeter`
    // false.
    return QVariantMap{
        {QStringLiteral("id"), card.id},
        {QStringLiteral("title"), card.title},
        {QStringLiteral("value"), card.value},
        {QStringLiteral("unit"), card.unit.value_or(QString())},
        {QStringLiteral("badge"), card.badge.value_or(QString())},
        {QStringLiteral("meter"), card.meter.value_or(-1.0)},
        {QStringLiteral("hasMeter"), card.meter.has_value()},
        {QStringLiteral("warning"), card.warning},
        {QStringLiteral("caution"), card.caution},
        {QStringLiteral("dot"), card.dot.value_or(QString())},
        {QStringLiteral("caption"), card.caption.value_or(QString())},
        {QStringLiteral("action"), card.action.value_or(QString())},
        {QStringLiteral("target"), rawText(card.target)},
    };
}

QHash<int, QByteArray> GlanceCardList::roleNames() const {
    // Delegates read the map under the name "card".
    return {{cardRole, "card"}};
}

} // namespace sorvane
