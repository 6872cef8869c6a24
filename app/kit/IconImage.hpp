#pragma once

#include <QIcon>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace sorvane {

// Paints an icon the desktop supplies, scaled to the item at the window's pixel ratio; `found` tells the
// view whether to draw its own fallback instead. Subclasses say which icon.
class IconImage : public QQuickPaintedItem {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(bool found READ found NOTIFY foundChanged)

public:
    explicit IconImage(QQuickItem* parent = nullptr);

    [[nodiscard]] bool found() const { return !icon_.isNull(); }

    void paint(QPainter* painter) override;

signals:
    void foundChanged();

protected:
    void setIcon(const QIcon& icon);

private:
    QIcon icon_;
};

} // namespace sorvane
