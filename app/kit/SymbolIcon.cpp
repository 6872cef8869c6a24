/*
 * Paints a named icon in one colour, in two cached stages. load finds the SVG file for the name
 * and weight and keeps its bytes in svg_; paint turns these into rendered_ at the device's pixel
 * size and reuses that image until something resets it. Whatever changes the look must therefore
 * clear rendered_, and an empty svg_ means that no icon was found and the placeholder is drawn.
 */
#include "app/kit/SymbolIcon.hpp"

#include <QFile>
#include <QPainter>
#include <QQuickWindow>
#include <QSvgRenderer>

#include "app/kit/KitAssets.hpp"
#include "app/kit/SymbolTable.hpp"

namespace sorvane {

SymbolIcon::SymbolIcon(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    setImplicitSize(size_ * boxPerPoint, size_ * boxPerPoint);
    connect(this, &QQuickItem::widthChanged, this, [this] { rendered_ = {}; });
    connect(this, &QQuickItem::heightChanged, this, [this] { rendered_ = {}; });
}

void SymbolIcon::setName(const QString& name) {
    if (name == name_) return;
    name_ = name;
    load();
    emit nameChanged();
}

void SymbolIcon::setColor(const QColor& color) {
    if (color == color_) return;
    color_ = color;
    rendered_ = {};
    update();
    emit colorChanged();
}

void SymbolIcon::setSize(qreal size) {
    if (qFuzzyCompare(size, size_)) return;
    size_ = size;
    // No repaint is asked for: an item that follows its implicit size changes width and height,
    // which clears the image, and one with a fixed size looks the same.
    setImplicitSize(size * boxPerPoint, size * boxPerPoint);
    emit sizeChanged();
}

void SymbolIcon::setWeight(int weight) {
    if (weight == weight_) return;
    const bool wasBold = weight_ >= QFont::DemiBold;
    weight_ = weight;
    // Only crossing DemiBold picks another file: 400 to 500 loads nothing, 500 to 600 does.
    if (wasBold != (weight_ >= QFont::DemiBold)) load();
    emit weightChanged();
}

void SymbolIcon::load() {
    // Taken before svg_ is cleared, so that foundChanged is sent only when the outcome differs
    // from the last name's.
    const bool before = found();
    svg_.clear();
    if (const auto file = SymbolTable::bundled().iconFile(name_, weight_ >= QFont::DemiBold)) {
        if (const QString folder = kitAssetFolder(QStringLiteral("symbols")); !folder.isEmpty()) {
            QFile svg(folder + u'/' + *file);
            if (svg.open(QIODevice::ReadOnly)) svg_ = svg.readAll();
        }
    }
    rendered_ = {};
    update();
    if (found() != before) emit foundChanged();
}

void SymbolIcon::paint(QPainter* painter) {
    if (width() <= 0 || height() <= 0) return;
    if (svg_.isEmpty()) {
        paintPlaceholder(painter);
        return;
    }
    const qreal ratio = window() != nullptr ? window()->effectiveDevicePixelRatio() : 1.0;
    const QSize pixels = (QSizeF(width(), height()) * ratio).toSize();
    // A cleared image has an empty size and so never matches here; a new device pixel ratio is
    // noticed the same way.
    if (rendered_.size() != pixels) {
        // The icons are drawn in black; the colour goes onto their shape afterwards.
        rendered_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        rendered_.fill(Qt::transparent);
        QPainter image(&rendered_);
        image.setRenderHint(QPainter::Antialiasing);
        QSvgRenderer renderer(svg_);
        renderer.setAspectRatioMode(Qt::KeepAspectRatio);
        renderer.render(&image, QRectF(QPointF(0, 0), QSizeF(pixels)));
        // SourceIn keeps the alpha already drawn and replaces only the colour, so smooth edges
        // survive.
        image.setCompositionMode(QPainter::CompositionMode_SourceIn);
        image.fillRect(rendered_.rect(), color_);
        rendered_.setDevicePixelRatio(ratio);
    }
    painter->drawImage(QRectF(0, 0, width(), height()), rendered_);
}

void SymbolIcon::paintPlaceholder(QPainter* painter) const {
    const qreal side = std::min(width(), height());
    // The box is centred in the item: at 30 x 20 the side is 20, and the box starts at (8, 3) and
    // is 14 wide.
    const QRectF box((width() - side) / 2 + side * 0.15, (height() - side) / 2 + side * 0.15, side * 0.7,
                     side * 0.7);
    QPen pen(color_, std::max(1.0, side * 0.08));
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    painter->drawRoundedRect(box, side * 0.12, side * 0.12);
    painter->drawLine(box.topLeft(), box.bottomRight());
    painter->drawLine(box.topRight(), box.bottomLeft());
}

} // namespace sorvane
