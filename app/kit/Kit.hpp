#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace sorvane {

// The kit's computations for its QML views, so the views only lay out: figure splitting, progress, the
// scroll-edge fade, revealing a row and the keys of keyboard-driven lists.
class Kit : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // { number, unit }; unit is null when the text has none.
    Q_INVOKABLE static QVariantMap figureParts(const QString& text);
    Q_INVOKABLE static QString firstCharacter(const QString& text);
    Q_INVOKABLE static double progressFillWidth(double value, double width, double height);
    Q_INVOKABLE static double meterFillWidth(double value, double width);
    Q_INVOKABLE static QString progressPercentText(double value);
    Q_INVOKABLE static double clampedFraction(double value);
    Q_INVOKABLE static double topFadeHeight(double top, double offset);
    Q_INVOKABLE static double bottomFadeHeight(double bottom, double offset, double contentHeight,
                                               double viewportHeight);
    Q_INVOKABLE static double revealPosition(double contentY, double viewportHeight, double rowTop,
                                             double rowHeight);
    // { action: "ignored" | "toggle" | "open" | "close" | "move", target: the id to focus for a move }.
    // `focus` is the focused row's id, or null/undefined for none.
    Q_INVOKABLE static QVariantMap rowKey(int key, int modifiers, bool hasClose, const QVariant& focus,
                                          const QStringList& ids);
};

} // namespace sorvane
