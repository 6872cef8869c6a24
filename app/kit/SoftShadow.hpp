#pragma once

#include <QColor>
#include <QImage>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace sorvane {

// Blurs the alpha of an 8-bit alpha image in place, close to a Gaussian of the given deviation (three
// box passes each way).
void blurAlpha(QImage& alpha, qreal sigma);

// The soft shadow of a rounded rectangle as a border image rather than a live effect: beyond its corners a
// blurred rounded rectangle is the same all along each edge, so one small blurred patch, drawn as nine
// stretched slices, gives the shadow of a card of any size; resizing moves the slices and blurs nothing.
// Shapes too small for a patch are blurred whole. The item spans the shape plus `margin` on every side;
// `Shadow` in QML places it.
class SoftShadow : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    // The corner radius of the shape; capped at half its shorter side (a capsule).
    Q_PROPERTY(qreal cornerRadius READ cornerRadius WRITE setCornerRadius NOTIFY cornerRadiusChanged)
    // The shadow's blur radius, taken as the Gaussian's deviation.
    Q_PROPERTY(qreal blur READ blur WRITE setBlur NOTIFY blurChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(qreal margin READ margin NOTIFY blurChanged)

public:
    explicit SoftShadow(QQuickItem* parent = nullptr);

    [[nodiscard]] qreal cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(qreal radius);
    [[nodiscard]] qreal blur() const { return blur_; }
    void setBlur(qreal blur);
    [[nodiscard]] QColor color() const { return color_; }
    void setColor(const QColor& color);
    // How far the shadow reaches beyond the shape.
    [[nodiscard]] qreal margin() const { return 3 * blur_; }

    // The shadow of a shape of `size` device pixels, with a margin of 3 `sigma` all round, in `color`.
    [[nodiscard]] static QImage render(QSize shape, qreal radius, qreal sigma, const QColor& color);

signals:
    void cornerRadiusChanged();
    void blurChanged();
    void colorChanged();

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    qreal cornerRadius_ = 0;
    qreal blur_ = 0;
    QColor color_{Qt::transparent};
};

} // namespace sorvane
