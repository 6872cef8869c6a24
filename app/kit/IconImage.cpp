/*
 * Holds one icon and draws it on demand: setting an icon schedules a repaint, and painting asks
 * the icon for a pixmap of the item's size in device pixels.
 */
#include "app/kit/IconImage.hpp"

#include <QPainter>
#include <QQuickWindow>

namespace sorvane {

IconImage::IconImage(QQuickItem* parent) : QQuickPaintedItem(parent) {}

void IconImage::setIcon(const QIcon& icon) {
    const bool before = found();
    icon_ = icon;
    update();
    // Swapping one usable icon for another repaints without this signal, as `found` stays true.
    if (found() != before) emit foundChanged();
}

void IconImage::paint(QPainter* painter) {
    if (icon_.isNull()) return;
    const qreal ratio = window() != nullptr ? window()->effectiveDevicePixelRatio() : 1.0;
    const QSize pixels = (QSizeF(width(), height()) * ratio).toSize();
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawPixmap(QRectF(0, 0, width(), height()), icon_.pixmap(pixels), QRectF());
}

} // namespace sorvane
