#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QPointF>
#include <QQuickItem>
#include <QRect>
#include <QSizeF>
#include <QtQml/qqmlregistration.h>

namespace sorvane {

// The window background's dot grid: 2-pt dots every 22 pt from (11, 11), only in the top 520 pt, fading
// out away from the top centre.
class DotGrid : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)

public:
    static constexpr qreal spacing = 22;
    static constexpr qreal firstOffset = 11;
    static constexpr qreal maximumDepth = 520;

    // One dot's pixels: the device pixels of the canvas they cover, and where the same pixels start in
    // the sheet.
    struct Sprite {
        QRect target;
        QPoint source;
        bool operator==(const Sprite&) const = default;
    };
    // Every visible dot, each cut to its non-transparent pixels, packed in one small image.
    struct Sheet {
        QImage image;
        QList<Sprite> sprites;
    };

    explicit DotGrid(QQuickItem* parent = nullptr);

    // The centres of the dots for a canvas of this size.
    [[nodiscard]] static QList<QPointF> dotCentres(QSizeF size);
    // The mask's opacity at a point: 1 at (0.5 w, 0.05 h), falling linearly to 0 at 520 pt from there.
    [[nodiscard]] static qreal fade(QPointF point, QSizeF size);
    // The dots drawn in place on an image as wide as the canvas and as tall as the band they occupy, in
    // device pixels; a null image when no dot shows.
    [[nodiscard]] static QImage band(QSizeF canvas, const QColor& color, qreal ratio);
    // The same pixels as the band's, as sprites.
    [[nodiscard]] static Sheet sheet(QSizeF canvas, const QColor& color, qreal ratio);

    [[nodiscard]] QColor color() const { return color_; }
    void setColor(const QColor& color);

signals:
    void colorChanged();

protected:
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;

private:
    QSGNode* updateBandNode(QSGNode* old);
    QSGNode* updateSheetNode(QSGNode* old);

    QColor color_{Qt::transparent};
};

} // namespace sorvane
