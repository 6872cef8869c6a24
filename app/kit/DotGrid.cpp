#include "app/kit/DotGrid.hpp"

#include <algorithm>
#include <cmath>
#include <memory>

#include <QPainter>
#include <QQuickWindow>
#include <QSGGeometryNode>
#include <QSGImageNode>
#include <QSGRendererInterface>
#include <QSGTextureMaterial>

namespace sorvane {

namespace {

struct Dot {
    QPointF centre;
    qreal opacity;
};

QList<Dot> visibleDots(QSizeF canvas) {
    QList<Dot> dots;
    for (const QPointF& centre : DotGrid::dotCentres(canvas)) {
        const qreal opacity = DotGrid::fade(centre, canvas);
        if (opacity > 0) dots.append({centre, opacity});
    }
    return dots;
}

// The band's extent in device pixels: the canvas's width, down to just below the last row.
QSize bandSize(QSizeF canvas, qreal ratio) {
    const QList<QPointF> centres = DotGrid::dotCentres(canvas);
    const qreal depth = centres.isEmpty() ? 0 : std::min(canvas.height(), centres.last().y() + 2);
    return (QSizeF(canvas.width(), depth) * ratio).toSize();
}

// Drawn in the canvas's points; the painter's transform places them.
void paintDot(QPainter& painter, const Dot& dot, const QColor& color) {
    QColor fill = color;
    fill.setAlphaF(static_cast<float>(color.alphaF() * dot.opacity));
    painter.setBrush(fill);
    painter.drawEllipse(QRectF(dot.centre.x() - 1, dot.centre.y() - 1, 2, 2));
}

void prepare(QPainter& painter) {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
}

// The smallest rectangle of `area` holding every pixel of the image that is not fully transparent.
QRect litBounds(const QImage& image, QRect area) {
    int left = area.right() + 1, right = area.left() - 1, top = area.bottom() + 1, bottom = area.top() - 1;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = area.left(); x <= area.right(); ++x) {
            if (qAlpha(line[x]) == 0) continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    return left > right ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

// The sheet, its texture, and one quad per sprite, drawn in one call.
class SheetNode : public QSGGeometryNode {
public:
    SheetNode() {
        setGeometry(new QSGGeometry(QSGGeometry::defaultAttributes_TexturedPoint2D(), 0));
        geometry()->setDrawingMode(QSGGeometry::DrawTriangles);
        auto* material = new QSGTextureMaterial;
        // Each quad covers whole device pixels, so every pixel samples exactly one texel.
        material->setFiltering(QSGTexture::Nearest);
        material->setFlag(QSGMaterial::Blending);
        setMaterial(material);
        setFlags(OwnsGeometry | OwnsMaterial);
    }

    std::unique_ptr<QSGTexture> texture;
};

} // namespace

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

QImage DotGrid::band(QSizeF canvas, const QColor& color, qreal ratio) {
    const QSize size = bandSize(canvas, ratio);
    if (size.isEmpty() || color.alpha() == 0) return {};
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    prepare(painter);
    for (const Dot& dot : visibleDots(canvas)) paintDot(painter, dot, color);
    return image;
}

// Each dot is drawn in a cell of its own, shifted by whole device pixels from its place on the canvas so
// that its antialiased edge covers the same fractions of pixels, then cut to the pixels it touches.
DotGrid::Sheet DotGrid::sheet(QSizeF canvas, const QColor& color, qreal ratio) {
    const QRect bounds(QPoint(0, 0), bandSize(canvas, ratio));
    const QList<Dot> dots = visibleDots(canvas);
    if (bounds.isEmpty() || dots.isEmpty() || color.alpha() == 0) return {};
    // A dot reaches one point each way, and antialiasing one pixel further.
    const int cell = static_cast<int>(std::ceil(2 * ratio)) + 3;
    const int columns = static_cast<int>(std::ceil(std::sqrt(dots.size())));
    const int rows = static_cast<int>((dots.size() + columns - 1) / columns);
    Sheet sheet;
    sheet.image = QImage(columns * cell, rows * cell, QImage::Format_ARGB32_Premultiplied);
    sheet.image.fill(Qt::transparent);
    QList<QPoint> shifts;
    {
        QPainter painter(&sheet.image);
        prepare(painter);
        for (qsizetype i = 0; i < dots.size(); ++i) {
            const QPointF corner = (dots[i].centre - QPointF(1, 1)) * ratio;
            const QPoint origin(static_cast<int>(std::floor(corner.x())) - 1,
                                static_cast<int>(std::floor(corner.y())) - 1);
            const QPoint at(static_cast<int>(i % columns) * cell, static_cast<int>(i / columns) * cell);
            shifts.append(origin - at);
            painter.resetTransform();
            painter.translate(at - origin);
            painter.scale(ratio, ratio);
            paintDot(painter, dots[i], color);
        }
    }
    for (qsizetype i = 0; i < dots.size(); ++i) {
        const QPoint at(static_cast<int>(i % columns) * cell, static_cast<int>(i / columns) * cell);
        const QRect lit = litBounds(sheet.image, QRect(at, QSize(cell, cell)));
        const QRect target = lit.translated(shifts[i]) & bounds;
        if (target.isEmpty()) continue;
        sheet.sprites.append({target, target.topLeft() - shifts[i]});
    }
    return sheet;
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

QSGNode* DotGrid::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    if (window() == nullptr) {
        delete old;
        return nullptr;
    }
    // Qt Quick's software renderer draws only geometry it made itself, and repaints only what changed, so
    // there one image of the band costs nothing between changes. A GPU renderer, or Mesa's software one
    // behind it, blends every pixel of every layer on each frame: there only the dots' pixels are drawn.
    if (QSGRendererInterface::isApiRhiBased(window()->rendererInterface()->graphicsApi()))
        return updateSheetNode(old);
    return updateBandNode(old);
}

QSGNode* DotGrid::updateBandNode(QSGNode* old) {
    auto* node = static_cast<QSGImageNode*>(old);
    const qreal ratio = window()->effectiveDevicePixelRatio();
    const QImage image = band(size(), color_, ratio);
    if (image.isNull()) {
        delete node;
        return nullptr;
    }
    if (node == nullptr) {
        node = window()->createImageNode();
        node->setOwnsTexture(true);
        node->setFiltering(QSGTexture::Linear);
    }
    node->setTexture(window()->createTextureFromImage(image));
    node->setRect(QRectF(QPointF(0, 0), image.deviceIndependentSize()));
    return node;
}

QSGNode* DotGrid::updateSheetNode(QSGNode* old) {
    auto* node = static_cast<SheetNode*>(old);
    const qreal ratio = window()->effectiveDevicePixelRatio();
    const Sheet dots = sheet(size(), color_, ratio);
    if (dots.sprites.isEmpty()) {
        delete node;
        return nullptr;
    }
    if (node == nullptr) node = new SheetNode;
    std::unique_ptr<QSGTexture> texture(window()->createTextureFromImage(dots.image));
    static_cast<QSGTextureMaterial*>(node->material())->setTexture(texture.get());
    const QRectF texels = texture->normalizedTextureSubRect();
    const qreal across = texels.width() / dots.image.width();
    const qreal down = texels.height() / dots.image.height();
    QSGGeometry* geometry = node->geometry();
    geometry->allocate(static_cast<int>(dots.sprites.size() * 6));
    QSGGeometry::TexturedPoint2D* vertex = geometry->vertexDataAsTexturedPoint2D();
    for (const Sprite& sprite : dots.sprites) {
        const QRectF place(QPointF(sprite.target.topLeft()) / ratio, QSizeF(sprite.target.size()) / ratio);
        const QRectF from(texels.x() + sprite.source.x() * across, texels.y() + sprite.source.y() * down,
                          sprite.target.width() * across, sprite.target.height() * down);
        const auto corner = [&](bool right, bool bottom) {
            (vertex++)->set(static_cast<float>(right ? place.right() : place.left()),
                            static_cast<float>(bottom ? place.bottom() : place.top()),
                            static_cast<float>(right ? from.right() : from.left()),
                            static_cast<float>(bottom ? from.bottom() : from.top()));
        };
        corner(false, false);
        corner(true, false);
        corner(false, true);
        corner(true, false);
        corner(true, true);
        corner(false, true);
    }
    node->markDirty(QSGNode::DirtyGeometry | QSGNode::DirtyMaterial);
    // The renderer compares the material with its batch's while it is marked dirty, so the texture it
    // held goes only now.
    node->texture = std::move(texture);
    return node;
}

} // namespace sorvane
