#include "app/kit/DotGrid.hpp"

#include <algorithm>
#include <cmath>

#include <QPainter>
#include <QQuickWindow>
#include <QSGImageNode>

namespace sorvane {

DotGrid::DotGrid(QQuickItem* parent) : QQuickItem(parent) {
    setFlag(ItemHasContents);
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

void DotGrid::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size()) update();
}

// The dots are drawn once into an image that spans only the band they occupy, rather than into a painted
// item's image of the whole window, which the software renderer would fill and copy on every change.
QSGNode* DotGrid::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    auto* node = static_cast<QSGImageNode*>(old);
    const QSizeF canvas(width(), height());
    const QList<QPointF> centres = dotCentres(canvas);
    if (centres.isEmpty() || color_.alpha() == 0 || window() == nullptr) {
        delete node;
        return nullptr;
    }
    const qreal band = std::min(canvas.height(), centres.last().y() + 2);
    const qreal ratio = window()->effectiveDevicePixelRatio();
    QImage image((QSizeF(canvas.width(), band) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        for (const QPointF& centre : centres) {
            const qreal opacity = fade(centre, canvas);
            if (opacity <= 0) continue;
            QColor dot = color_;
            dot.setAlphaF(static_cast<float>(color_.alphaF() * opacity));
            painter.setBrush(dot);
            painter.drawEllipse(QRectF(centre.x() - 1, centre.y() - 1, 2, 2));
        }
    }
    if (node == nullptr) {
        node = window()->createImageNode();
        node->setOwnsTexture(true);
        node->setFiltering(QSGTexture::Linear);
    }
    node->setTexture(window()->createTextureFromImage(image));
    node->setRect(QRectF(0, 0, canvas.width(), band));
    return node;
}

} // namespace sorvane
