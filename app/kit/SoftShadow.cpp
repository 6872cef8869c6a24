/*
 * Draws the soft shadows of a rounded item so that most resizes only move pieces of a ready image.
 * updatePaintNode converts size, radius and layers to device pixels, plan shrinks the shape to a
 * small patch with a stretchable middle, and renderOnce blurs and combines the patch's layers or
 * finds an equal patch drawn before. sharedTexture then uploads that image once per window, and
 * slices spreads it over up to nine image nodes at the real size. The lists of patches and
 * textures are static, shared by all items and each guarded by its own mutex.
 */
#include "app/kit/SoftShadow.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <mutex>
#include <tuple>
#include <utility>

#include <QPainter>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGTexture>

namespace sorvane {
namespace {

// One box pass of width 2 * radius + 1 along a line of `count` values `stride` apart.
void boxLine(uchar* line, int count, int stride, int radius, std::vector<int>& scratch) {
    // The line is overwritten as it is averaged, so the sums read from this copy; otherwise a
    // value leaving the window would already be a blurred one.
    scratch.assign(static_cast<std::size_t>(count), 0);
    for (int i = 0; i < count; ++i) scratch[static_cast<std::size_t>(i)] = line[i * stride];
    const int width = 2 * radius + 1;
    // The first window is centred on index 0. Places outside the line count as zero yet still
    // divide by the full width, so the alpha fades out towards the ends.
    int sum = 0;
    for (int i = -radius; i <= radius; ++i) {
        if (i >= 0 && i < count) sum += scratch[static_cast<std::size_t>(i)];
    }
    for (int i = 0; i < count; ++i) {
        line[i * stride] = static_cast<uchar>((sum + width / 2) / width);
        const int leaving = i - radius;
        const int entering = i + radius + 1;
        if (leaving >= 0) sum -= scratch[static_cast<std::size_t>(leaving)];
        if (entering < count) sum += scratch[static_cast<std::size_t>(entering)];
    }
}

// How far a blur is taken to spread, in whole pixels: a sigma of 4 gives 12. Layer margins, patch
// size and image bounds all use this one value and must agree, or the slices would cut into the
// fading part.
int reach(qreal sigma) {
    return static_cast<int>(std::ceil(3 * sigma));
}

// The shadow of a shape of `shape` device pixels, with a margin of `reach(sigma)` all round.
QImage renderLayer(QSize shape, qreal radius, qreal sigma, const QColor& color) {
    const int margin = reach(sigma);
    QImage alpha(shape + QSize(2 * margin, 2 * margin), QImage::Format_Alpha8);
    alpha.fill(0);
    {
        // The block ends the painter before blurAlpha works on the pixels directly.
        QPainter painter(&alpha);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        painter.drawRoundedRect(QRectF(margin, margin, shape.width(), shape.height()), radius, radius);
    }
    blurAlpha(alpha, sigma);
    // The layer starts as a plain sheet of the colour, and DestinationIn then multiplies it by the
    // blurred alpha. The colour's own alpha is kept as a factor.
    QImage colored(alpha.size(), QImage::Format_ARGB32_Premultiplied);
    colored.fill(color);
    QPainter painter(&colored);
    painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    painter.drawImage(0, 0, alpha);
    return colored;
}

// What a patch is drawn for: the shape it holds and, along each axis, the shape's column or row that is
// stretched (-1 when the shape is too small to stretch along it).
struct PatchPlan {
    // The size that is drawn, not the item's size. Items of different sizes that are all larger
    // than the patch therefore have equal plans and share an image.
    QSize shape;
    QPoint stretch;
    qreal radius = 0;
    std::vector<ShadowLayerSpec> layers;
    bool operator==(const PatchPlan&) const = default;
};

// For a shape of 300 x 100 with radius 8 and one layer of sigma 4 at offset (0, 2), reach is 12
// and corner 9. Left and right are 12, top 14 and bottom 10, so the patch is 43 x 43, with column
// 21 and row 23 to stretch.
PatchPlan plan(QSize size, qreal radius, std::vector<ShadowLayerSpec> layers) {
    // Fully transparent layers would enlarge the patch and make plans differ that draw the same.
    std::erase_if(layers, [](const ShadowLayerSpec& layer) { return layer.color.alpha() == 0; });
    // Along x, a layer varies within its reach plus the corner of either edge; a column clear of that on both
    // sides, and its neighbours, are the same as anywhere along a longer edge.
    const int corner = static_cast<int>(std::ceil(radius)) + 1;
    int left = 0, right = 0, top = 0, bottom = 0;
    // An offset moves the fading zone: to the right it reaches deeper in from the left edge and
    // less deep from the right one. Starting at 0 keeps a large offset from making a side
    // negative.
    for (const ShadowLayerSpec& layer : layers) {
        left = std::max(left, layer.offset.x() + reach(layer.sigma));
        right = std::max(right, reach(layer.sigma) - layer.offset.x());
        top = std::max(top, layer.offset.y() + reach(layer.sigma));
        bottom = std::max(bottom, reach(layer.sigma) - layer.offset.y());
    }
    const int patchWidth = left + right + 2 * corner + 1;
    const int patchHeight = top + bottom + 2 * corner + 1;
    // A shape exactly as large as the patch is drawn whole, as there is nothing to stretch.
    const bool alongX = size.width() > patchWidth;
    const bool alongY = size.height() > patchHeight;
    return {QSize(alongX ? patchWidth : size.width(), alongY ? patchHeight : size.height()),
            QPoint(alongX ? left + corner : -1, alongY ? top + corner : -1), radius, std::move(layers)};
}

ShadowPatch render(const PatchPlan& plan) {
    // An empty plan gives a patch with a null image, which slices and updatePaintNode take as
    // nothing to draw.
    if (plan.layers.empty() || plan.shape.isEmpty()) return {};
    QRect bounds;
    for (const ShadowLayerSpec& layer : plan.layers) {
        const int margin = reach(layer.sigma);
        // The union of all layers, measured from the shape's top-left, so its own top-left is
        // often negative. In the example of plan it starts at (-12, -10) and is 67 x 67.
        bounds |= QRect(QPoint(0, 0), plan.shape)
                      .translated(layer.offset)
                      .adjusted(-margin, -margin, margin, margin);
    }
    QImage canvas(bounds.size(), QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    {
        QPainter painter(&canvas);
        for (const ShadowLayerSpec& layer : plan.layers) {
            const int margin = reach(layer.sigma);
            // Moves from shape to canvas coordinates: (0, 2) - (12, 12) - (-12, -10) puts the
            // example's layer at (0, 0).
            painter.drawImage(layer.offset - QPoint(margin, margin) - bounds.topLeft(),
                              renderLayer(plan.shape, plan.radius, layer.sigma, layer.color));
        }
    }
    // What draws nothing is trimmed, but never the stretched column or row.
    int x0 = canvas.width(), x1 = -1, y0 = canvas.height(), y1 = -1;
    for (int y = 0; y < canvas.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(canvas.constScanLine(y));
        for (int x = 0; x < canvas.width(); ++x) {
            if (qAlpha(line[x]) == 0) continue;
            x0 = std::min(x0, x);
            x1 = std::max(x1, x);
            y0 = std::min(y0, y);
            y1 = std::max(y1, y);
        }
    }
    // No pixel had any alpha, for instance because faint colours rounded to zero.
    if (x1 < 0) return {};
    // Along an axis that isn't stretched this holds no real position, so the next lines test
    // plan.stretch first.
    const QPoint stretch = plan.stretch - bounds.topLeft();
    if (plan.stretch.x() >= 0) x0 = std::min(x0, stretch.x()), x1 = std::max(x1, stretch.x());
    if (plan.stretch.y() >= 0) y0 = std::min(y0, stretch.y()), y1 = std::max(y1, stretch.y());
    // From here positions are relative to the trimmed image. With an origin of -12, the shape's
    // column 21 is the image's column 33.
    const QPoint origin = bounds.topLeft() + QPoint(x0, y0);
    return {canvas.copy(x0, y0, x1 - x0 + 1, y1 - y0 + 1), plan.shape, origin,
            QPoint(plan.stretch.x() >= 0 ? plan.stretch.x() - origin.x() : -1,
                   plan.stretch.y() >= 0 ? plan.stretch.y() - origin.y() : -1)};
}

// Shadows of one shape, blur and colours are alike wherever they fall (the cards of a row, the rows of a
// list), so each is drawn once. Nodes may be updated on the render thread, hence the lock.
ShadowPatch renderOnce(const PatchPlan& plan) {
    static std::mutex mutex;
    static std::vector<std::pair<PatchPlan, ShadowPatch>> rendered;
    constexpr std::size_t kept = 32;
    // The lock is held while rendering too, so a second thread that wants the same plan waits and
    // then finds it instead of drawing it again.
    const std::lock_guard lock(mutex);
    for (const auto& [made, patch] : rendered) {
        if (made == plan) return patch;
    }
    ShadowPatch patch = render(plan);
    // The entry that was added first goes, however recently it was used. Nodes keep their own
    // patch, so dropping one here doesn't affect what is on screen.
    if (rendered.size() == kept) rendered.erase(rendered.begin());
    rendered.emplace_back(plan, patch);
    return patch;
}

// One texture per patch and window, held by the nodes that draw it and freed with the last of them.
std::shared_ptr<QSGTexture> sharedTexture(QQuickWindow* window, const PatchPlan& plan, const QImage& image) {
    static std::mutex mutex;
    static std::vector<std::tuple<QQuickWindow*, PatchPlan, std::weak_ptr<QSGTexture>>> textures;
    const std::lock_guard lock(mutex);
    // Entries are weak and don't keep a texture alive; those whose last node has gone are cleared
    // out at each call.
    std::erase_if(textures, [](const auto& entry) { return std::get<2>(entry).expired(); });
    for (const auto& [owner, made, texture] : textures) {
        // The window is part of the key because a texture belongs to the scene graph of the window
        // that made it.
        if (owner == window && made == plan) return texture.lock();
    }
    std::shared_ptr<QSGTexture> texture(window->createTextureFromImage(image));
    textures.emplace_back(window, plan, texture);
    return texture;
}

// The patch's slices over its shared texture.
class ShadowNode : public QSGNode {
public:
    PatchPlan plan;
    // Kept so that a new size or covered state can be cut into slices again without looking up or
    // drawing the image.
    ShadowPatch patch;
    std::shared_ptr<QSGTexture> texture;
    std::array<QSGImageNode*, 9> slices{};
};

} // namespace

// Three boxes of width w have a variance of (w * w - 1) / 4. Setting that to sigma squared gives
// the half-width below: a sigma of 4 yields 3.53, rounded to 4. The minimum of 1 makes even a tiny
// positive sigma blur a little, while zero or less leaves the image as it is.
void blurAlpha(QImage& alpha, qreal sigma) {
    if (sigma <= 0 || alpha.isNull()) return;
    // Three passes of a box of this half-width give about the Gaussian's variance.
    const int radius =
        std::max(1, static_cast<int>(std::lround((std::sqrt(4.0 * sigma * sigma + 1.0) - 1.0) / 2.0)));
    std::vector<int> scratch;
    // Rows may be padded, so stepping down a column takes the bytes per line, not the width.
    const auto stride = static_cast<int>(alpha.bytesPerLine());
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 0; y < alpha.height(); ++y)
            boxLine(alpha.scanLine(y), alpha.width(), 1, radius, scratch);
        for (int x = 0; x < alpha.width(); ++x)
            boxLine(alpha.bits() + x, alpha.height(), stride, radius, scratch);
    }
}

// Draws afresh at each call, without the shared list of renderOnce, and takes the radius as given;
// the cap at half the shorter side is applied in updatePaintNode.
ShadowPatch shadowPatch(QSize size, qreal radius, const std::vector<ShadowLayerSpec>& layers) {
    return render(plan(size, radius, layers));
}

QList<ShadowPatch::Slice> ShadowPatch::slices(QSize size, qreal radius, bool covered) const {
    if (image.isNull()) return {};
    // The cuts along one axis, in the image and in the shape: one slice, or three with the middle stretched.
    const auto cuts = [](int length, int from, int stretched, int extra) {
        if (stretched < 0) return std::pair{QList<int>{0, length}, QList<int>{from, from + length}};
        // The middle source slice is one pixel long and takes up all the extra length. For an
        // image 67 long from -12, stretched at 33, and a shape grown from 43 to 300, the source
        // cuts are 0, 33, 34, 67 and the target cuts -12, 21, 279, 312.
        return std::pair{
            QList<int>{0, stretched, stretched + 1, length},
            QList<int>{from, from + stretched, from + stretched + 1 + extra, from + length + extra}};
    };
    const auto [sourceXs, targetXs] =
        cuts(image.width(), origin.x(), stretch.x(), size.width() - shape.width());
    const auto [sourceYs, targetYs] =
        cuts(image.height(), origin.y(), stretch.y(), size.height() - shape.height());
    // Inset by the radius on each side, this rectangle stays clear of the rounded corners, so the
    // covering shape hides all of it.
    const QRectF inside = QRectF(QPointF(0, 0), QSizeF(size)).adjusted(radius, radius, -radius, -radius);
    QList<Slice> pieces;
    for (qsizetype row = 0; row + 1 < sourceYs.size(); ++row) {
        for (qsizetype column = 0; column + 1 < sourceXs.size(); ++column) {
            // QRect includes its bottom-right point, hence the cuts less one.
            const QRect source(QPoint(sourceXs[column], sourceYs[row]),
                               QPoint(sourceXs[column + 1] - 1, sourceYs[row + 1] - 1));
            const QRect target(QPoint(targetXs[column], targetYs[row]),
                               QPoint(targetXs[column + 1] - 1, targetYs[row + 1] - 1));
            // Happens when trimming left the stretched column or row at the very edge of the
            // image.
            if (source.isEmpty()) continue;
            // Index 1 on both axes exists only when both are stretched, so a shape stretched along
            // one axis or none keeps all its slices.
            if (covered && row == 1 && column == 1 && inside.contains(QRectF(target))) continue;
            pieces.append({target, source});
        }
    }
    return pieces;
}

// The offset is rounded to whole device pixels because layers are placed on the pixel grid: 1 at a
// ratio of 1.5 becomes 2. The blur may stay fractional.
ShadowLayerSpec ShadowLayer::spec(qreal ratio) const {
    return {blur_ * ratio,
            QPoint(static_cast<int>(std::lround(offsetX_ * ratio)),
                   static_cast<int>(std::lround(offsetY_ * ratio))),
            color_};
}

SoftShadow::SoftShadow(QQuickItem* parent) : QQuickItem(parent) {
    // Without this flag the scene graph doesn't call updatePaintNode.
    setFlag(ItemHasContents);
}

void SoftShadow::setCornerRadius(qreal radius) {
    if (qFuzzyCompare(radius, cornerRadius_)) return;
    cornerRadius_ = radius;
    update();
    emit cornerRadiusChanged();
}

// The plan doesn't depend on this, so a change reuses image and texture and only adds or drops the
// middle slice.
void SoftShadow::setCovered(bool covered) {
    if (covered == covered_) return;
    covered_ = covered;
    update();
    emit coveredChanged();
}

QQmlListProperty<ShadowLayer> SoftShadow::layers() {
    // No data pointer is passed; the callbacks find the list through the object.
    return {this,
            nullptr,
            &SoftShadow::appendLayer,
            &SoftShadow::layerCount,
            &SoftShadow::layerAt,
            &SoftShadow::clearLayers};
}

void SoftShadow::appendLayer(QQmlListProperty<ShadowLayer>* list, ShadowLayer* layer) {
    auto* shadow = static_cast<SoftShadow*>(list->object);
    shadow->layers_.append(layer);
    connect(layer, &ShadowLayer::changed, shadow, &QQuickItem::update);
    shadow->update();
}

qsizetype SoftShadow::layerCount(QQmlListProperty<ShadowLayer>* list) {
    return static_cast<SoftShadow*>(list->object)->layers_.size();
}

ShadowLayer* SoftShadow::layerAt(QQmlListProperty<ShadowLayer>* list, qsizetype index) {
    return static_cast<SoftShadow*>(list->object)->layers_.at(index);
}

void SoftShadow::clearLayers(QQmlListProperty<ShadowLayer>* list) {
    auto* shadow = static_cast<SoftShadow*>(list->object);
    // Disconnected before the list forgets them, or removed layers would go on scheduling
    // repaints.
    for (ShadowLayer* layer : shadow->layers_) disconnect(layer, nullptr, shadow, nullptr);
    shadow->layers_.clear();
    shadow->update();
}

void SoftShadow::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // The slices are relative to the item, so moving it needs no repaint.
    if (newGeometry.size() != oldGeometry.size()) update();
}

QSGNode* SoftShadow::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    auto* node = static_cast<ShadowNode*>(old);
    const qreal ratio = window() != nullptr ? window()->effectiveDevicePixelRatio() : 1.0;
    const QSize size = (QSizeF(width(), height()) * ratio).toSize();
    std::vector<ShadowLayerSpec> specs;
    for (const ShadowLayer* layer : std::as_const(layers_)) specs.push_back(layer->spec(ratio));
    const qreal radius = std::min({cornerRadius_ * ratio, size.width() / 2.0, size.height() / 2.0});
    PatchPlan wanted = plan(size, radius, std::move(specs));
    if (wanted.layers.empty() || size.isEmpty() || window() == nullptr) {
        // A returned null doesn't delete the old node, so it is freed here first.
        delete node;
        return nullptr;
    }
    // Resizing a shape that stays larger than its patch leaves the plan equal and skips this
    // block.
    if (node == nullptr || !(node->plan == wanted)) {
        ShadowPatch patch = renderOnce(wanted);
        if (patch.image.isNull()) {
            delete node;
            return nullptr;
        }
        if (node == nullptr) {
            node = new ShadowNode;
            for (auto*& slice : node->slices) {
                slice = window()->createImageNode();
                slice->setFiltering(QSGTexture::Linear);
                node->appendChildNode(slice);
            }
        }
        // The slices let go of the old texture before it may go: the renderer compares a slice's new
        // material with the others', which would otherwise still point at a freed texture.
        const std::shared_ptr<QSGTexture> previous =
            std::exchange(node->texture, sharedTexture(window(), wanted, patch.image));
        // Moved only now, as renderOnce and sharedTexture above still needed the plan.
        node->plan = std::move(wanted);
        node->patch = std::move(patch);
        for (QSGImageNode* slice : node->slices) slice->setTexture(node->texture.get());
    }
    // Done on each call, since size and covered can change under an equal plan.
    const QList<ShadowPatch::Slice> pieces = node->patch.slices(size, radius, covered_);
    for (std::size_t i = 0; i < node->slices.size(); ++i) {
        QSGImageNode* slice = node->slices[i];
        if (i < static_cast<std::size_t>(pieces.size())) {
            const auto& piece = pieces[static_cast<qsizetype>(i)];
            const QRectF target = piece.target;
            // Node rectangles are in logical pixels, while source rectangles stay in pixels of the
            // image.
            slice->setRect(QRectF(target.topLeft() / ratio, target.size() / ratio));
            slice->setSourceRect(piece.source);
        } else {
            // Spare slices are emptied, not removed, so that all nine are there for a later plan.
            slice->setRect(QRectF());
        }
    }
    return node;
}

} // namespace sorvane
