#include "app/kit/DotGrid.hpp"

#include <algorithm>
#include <cmath>

#include <QPainter>

namespace sorvane {

DotGrid::DotGrid(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
}

QList<QPointF> DotGrid::dotCentres(QSizeF size) {
    QList<QPointF> centres;
    if (size.width() <= firstOffset || size.height() <= firstOffset) return centres;
    const qreal limit = std::min(size.height(), maximumDepth);
    for (qreal x = firstOffset; x < size.width(); x += spacing) {
        for (qreal y = firstOffset; y < limit; y += spacing) centres.append({x, y});
    }
    return centres;
}

qreal DotGrid::fade(QPointF point, QSizeF size) {
    const QPointF centre(size.width() * 0.5, size.height() * 0.05);
    const qreal distance = std::hypot(point.x() - centre.x(), point.y() - centre.y());
    return std::clamp(1.0 - distance / maximumDepth, 0.0, 1.0);
}

void DotGrid::setColor(const QColor& color) {
    if (color == color_) return;
    color_ = color;
    update();
    emit colorChanged();
}

void DotGrid::paint(QPainter* painter) {
    const QSizeF canvas(width(), height());
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    for (const QPointF& centre : dotCentres(canvas)) {
        const qreal opacity = fade(centre, canvas);
        if (opacity <= 0) continue;
        QColor dot = color_;
        dot.setAlphaF(static_cast<float>(color_.alphaF() * opacity));
        painter->setBrush(dot);
        painter->drawEllipse(QRectF(centre.x() - 1, centre.y() - 1, 2, 2));
    }
}

} // namespace sorvane
