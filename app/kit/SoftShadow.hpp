#pragma once

#include <QColor>
#include <QImage>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace sorvane {

// Blurs the alpha of an 8-bit alpha image in place, close to a Gaussian of the given deviation (three
// box passes each way).
void blurAlpha(QImage& alpha, qreal sigma);

// The soft shadow of a rounded rectangle, painted once per size and colour rather than by a live effect:
// a large shape is drawn from a blurred nine-slice patch, so cards of any size cost one small blur. The
// item spans the shape plus `margin()` on every side; `Shadow` in QML places it.
class SoftShadow : public QQuickPaintedItem {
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

    void paint(QPainter* painter) override;

signals:
    void cornerRadiusChanged();
    void blurChanged();
    void colorChanged();

private:
    // The shadow of a shape of `size` (device pixels) with its margin, in the current colour.
    [[nodiscard]] QImage render(QSize shape, qreal radius, qreal sigma) const;
    void invalidate();

    qreal cornerRadius_ = 0;
    qreal blur_ = 0;
    QColor color_{Qt::transparent};
    QImage cache_;
    QSize cacheShape_;
    bool cacheIsPatch_ = false;
};

} // namespace sorvane
