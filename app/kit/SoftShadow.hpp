#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QQmlListProperty>
#include <QQuickItem>
#include <QRect>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace sorvane {

// Blurs the alpha of an 8-bit alpha image in place, close to a Gaussian of the given deviation (three
// box passes each way).
void blurAlpha(QImage& alpha, qreal sigma);

// One shadow of a shape, in device pixels.
struct ShadowLayerSpec {
    qreal sigma = 0;
    QPoint offset;
    QColor color;
    bool operator==(const ShadowLayerSpec&) const = default;
};

// The shadows of one rounded shape, combined into one image that is drawn as nine slices: beyond its corners
// a blurred rounded rectangle is the same all along each edge, so the image holds the shadows of a small
// patch of the shape and its middle row and column are stretched to any larger size. Rows and columns that
// would draw nothing are trimmed off.
struct ShadowPatch {
    QImage image;  // premultiplied; null when the shadows draw nothing
    QSize shape;   // the shape the image was drawn for: the patch, or the whole shape when it is too small
    QPoint origin; // the image's top-left from the shape's top-left
    QPoint stretch{-1, -1}; // the image's column and row that are stretched; -1 when nothing is

    // Where each slice of the image lands for a shape of `size`, from the shape's top-left, and what part of
    // the image it shows. The middle is left out when `covered` (a shape of that radius that hides what is
    // under it is drawn over the shadow) and lies wholly inside that shape.
    struct Slice {
        QRect target;
        QRect source;
    };
    [[nodiscard]] QList<Slice> slices(QSize size, qreal radius, bool covered) const;
};

// The shadows `layers`, drawn in turn, of a shape of `size` device pixels with corners of `radius`.
[[nodiscard]] ShadowPatch shadowPatch(QSize size, qreal radius, const std::vector<ShadowLayerSpec>& layers);

// One shadow of a `SoftShadow`, in logical pixels.
class ShadowLayer : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The blur radius, taken as the Gaussian's deviation.
    Q_PROPERTY(qreal blur MEMBER blur_ NOTIFY changed)
    Q_PROPERTY(qreal offsetX MEMBER offsetX_ NOTIFY changed)
    Q_PROPERTY(qreal offsetY MEMBER offsetY_ NOTIFY changed)
    Q_PROPERTY(QColor color MEMBER color_ NOTIFY changed)

public:
    using QObject::QObject;

    [[nodiscard]] ShadowLayerSpec spec(qreal ratio) const;

signals:
    void changed();

private:
    qreal blur_ = 0;
    qreal offsetX_ = 0;
    qreal offsetY_ = 0;
    QColor color_{Qt::transparent};
};

// The soft shadows of the rounded shape the item spans, as a border image rather than a live effect: resizing
// moves the slices and blurs nothing. The shadows reach beyond the item. Shadows of the same shape, blur and
// colours share one image and, in a window, one texture.
class SoftShadow : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    // The corner radius of the shape; capped at half its shorter side (a capsule).
    Q_PROPERTY(qreal cornerRadius READ cornerRadius WRITE setCornerRadius NOTIFY cornerRadiusChanged)
    // Whether an opaque shape of the same outline is drawn over the shadow, so that its middle is never seen.
    Q_PROPERTY(bool covered READ covered WRITE setCovered NOTIFY coveredChanged)
    // Drawn in turn, each over the ones before.
    Q_PROPERTY(QQmlListProperty<sorvane::ShadowLayer> layers READ layers)
    Q_CLASSINFO("DefaultProperty", "layers")

public:
    explicit SoftShadow(QQuickItem* parent = nullptr);

    [[nodiscard]] qreal cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(qreal radius);
    [[nodiscard]] bool covered() const { return covered_; }
    void setCovered(bool covered);
    [[nodiscard]] QQmlListProperty<ShadowLayer> layers();

signals:
    void cornerRadiusChanged();
    void coveredChanged();

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    static void appendLayer(QQmlListProperty<ShadowLayer>* list, ShadowLayer* layer);
    static qsizetype layerCount(QQmlListProperty<ShadowLayer>* list);
    static ShadowLayer* layerAt(QQmlListProperty<ShadowLayer>* list, qsizetype index);
    static void clearLayers(QQmlListProperty<ShadowLayer>* list);

    qreal cornerRadius_ = 0;
    bool covered_ = false;
    QList<ShadowLayer*> layers_;
};

} // namespace sorvane
