/*
 * Bridges QML to the kit's free functions, converting types at the boundary where QML needs it:
 * optionals become null or missing map entries, and an action becomes its name. The methods are
 * static and keep no state, so a result depends on the arguments alone.
 */
#include "app/kit/Kit.hpp"

#include "app/kit/KitGeometry.hpp"
#include "app/kit/RowKeys.hpp"

namespace sorvane {

QVariantMap Kit::figureParts(const QString& text) {
    const FigureParts parts = splitFigure(text);
    // "12.3 GB" gives number "12.3", unit "GB" and a lead of null; the three keys are present in
    // any case.
    return {{QStringLiteral("number"), parts.number},
            {QStringLiteral("unit"), parts.unit ? QVariant(*parts.unit) : QVariant::fromValue(nullptr)},
            {QStringLiteral("lead"), parts.lead ? QVariant(*parts.lead) : QVariant::fromValue(nullptr)}};
}

QString Kit::firstCharacter(const QString& text) {
    // The qualification matters: a bare `firstCharacter` would find this method and recurse. The
    // same holds for the other forwarding methods of equal name.
    return sorvane::firstCharacter(text);
}

double Kit::progressFillWidth(double value, double width, double height) {
    return sorvane::progressFillWidth(value, width, height);
}

double Kit::meterFillWidth(double value, double width) {
    return sorvane::meterFillWidth(value, width);
}

QString Kit::progressPercentText(double value) {
    return QString::number(progressPercent(value)) + u'%';
}

double Kit::clampedFraction(double value) {
    return sorvane::clampedFraction(value);
}

double Kit::topFadeHeight(double top, double offset) {
    return sorvane::topFadeHeight(top, offset);
}

double Kit::bottomFadeHeight(double bottom, double offset, double contentHeight, double viewportHeight) {
    return sorvane::bottomFadeHeight(bottom, offset, contentHeight, viewportHeight);
}

double Kit::revealPosition(double contentY, double viewportHeight, double rowTop, double rowHeight) {
    return sorvane::revealPosition(contentY, viewportHeight, rowTop, rowHeight);
}

QVariantMap Kit::rowKey(int key, int modifiers, bool hasClose, const QVariant& focus,
                        const QStringList& ids) {
    std::optional<QString> focused;
    // QML's undefined arrives as an invalid variant and its null as a null one; both leave
    // `focused` unset.
    if (focus.isValid() && !focus.isNull()) focused = focus.toString();
    const RowKeyResult result =
        rowKeyAction(key, Qt::KeyboardModifiers::fromInt(modifiers), hasClose, focused, ids);
    // Indexed by the enumerator's value, so the names must keep the order of `RowKeyAction`:
    // `move` is 4 and gives "move".
    static constexpr const char* names[] = {"ignored", "toggle", "open", "close", "move"};
    QVariantMap map{{QStringLiteral("action"), QString::fromLatin1(names[static_cast<int>(result.action)])}};
    if (result.target) map.insert(QStringLiteral("target"), *result.target);
    return map;
}

} // namespace sorvane
