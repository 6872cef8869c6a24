#include "app/kit/SoftShadow.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <mutex>
#include <vector>

#include <QPainter>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGTexture>

namespace sorvane {
namespace {

// One box pass of width 2 * radius + 1 along a line of `count` values `stride` apart.
void boxLine(uchar* line, int count, int stride, int radius, std::vector<int>& scratch) {
    scratch.assign(static_cast<std::size_t>(count), 0);
    for (int i = 0; i < count; ++i) scratch[static_cast<std::size_t>(i)] = line[i * stride];
    const int width = 2 * radius + 1;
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

// What a shadow image was made for; a node keeps its image while this stays the same.
struct ShadowKey {
    QSize shape;
    qreal radius = 0;
    qreal sigma = 0;
    QRgb color = 0;
    bool patch = false;
    bool operator==(const ShadowKey&) const = default;
};

// The shadow's slices over one texture that the node owns.
class ShadowNode : public QSGNode {
public:
    ShadowKey key;
    std::unique_ptr<QSGTexture> texture;
    std::array<QSGImageNode*, 9> slices{};
    int used = 0;
};

// Shadows of one shape, blur and colour are alike wherever they fall (the cards of a row, the rows of a list),
// so each is blurred once. Nodes may be updated on the render thread, hence the lock.
QImage renderOnce(const ShadowKey& key, const QColor& color) {
    static std::mutex mutex;
    static std::vector<std::pair<ShadowKey, QImage>> rendered;
    constexpr std::size_t kept = 32;
    const std::lock_guard lock(mutex);
    for (const auto& [made, image] : rendered) {
        if (made == key) return image;
    }
    QImage image = SoftShadow::render(key.shape, key.radius, key.sigma, color);
    if (rendered.size() == kept) rendered.erase(rendered.begin());
    rendered.emplace_back(key, image);
    return image;
}

} // namespace

void blurAlpha(QImage& alpha, qreal sigma) {
    if (sigma <= 0 || alpha.isNull()) return;
    // Three passes of a box of this half-width give about the Gaussian's variance.
    const int radius =
        std::max(1, static_cast<int>(std::lround((std::sqrt(4.0 * sigma * sigma + 1.0) - 1.0) / 2.0)));
    std::vector<int> scratch;
    const auto stride = static_cast<int>(alpha.bytesPerLine());
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 0; y < alpha.height(); ++y)
            boxLine(alpha.scanLine(y), alpha.width(), 1, radius, scratch);
        for (int x = 0; x < alpha.width(); ++x)
            boxLine(alpha.bits() + x, alpha.height(), stride, radius, scratch);
    }
}

QImage SoftShadow::render(QSize shape, qreal radius, qreal sigma, const QColor& color) {
    const int margin = static_cast<int>(std::ceil(3 * sigma));
    QImage alpha(shape + QSize(2 * margin, 2 * margin), QImage::Format_Alpha8);
    alpha.fill(0);
    {
        QPainter painter(&alpha);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        painter.drawRoundedRect(QRectF(margin, margin, shape.width(), shape.height()), radius, radius);
    }
    blurAlpha(alpha, sigma);
    QImage colored(alpha.size(), QImage::Format_ARGB32_Premultiplied);
    colored.fill(color);
    QPainter painter(&colored);
    painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    painter.drawImage(0, 0, alpha);
    return colored;
}

SoftShadow::SoftShadow(QQuickItem* parent) : QQuickItem(parent) {
    setFlag(ItemHasContents);
}

void SoftShadow::setCornerRadius(qreal radius) {
    if (qFuzzyCompare(radius, cornerRadius_)) return;
    cornerRadius_ = radius;
    update();
    emit cornerRadiusChanged();
}

void SoftShadow::setBlur(qreal blur) {
    if (qFuzzyCompare(blur, blur_)) return;
    blur_ = blur;
    update();
    emit blurChanged();
}

void SoftShadow::setColor(const QColor& color) {
    if (color == color_) return;
    color_ = color;
    update();
    emit colorChanged();
}

void SoftShadow::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size()) update();
}

QSGNode* SoftShadow::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    auto* node = static_cast<ShadowNode*>(old);
    const qreal ratio = window() != nullptr ? window()->effectiveDevicePixelRatio() : 1.0;
    const qreal sigma = blur_ * ratio;
    const QSize shape = (QSizeF(width() - 2 * margin(), height() - 2 * margin()) * ratio).toSize();
    if (color_.alpha() == 0 || shape.width() <= 0 || shape.height() <= 0 || window() == nullptr) {
        delete node;
        return nullptr;
    }
    const qreal radius = std::min({cornerRadius_ * ratio, shape.width() / 2.0, shape.height() / 2.0});
    // A patch whose straight edges are longer than the blur reaches: its middle row and column are then
    // the same as anywhere along the edges of a larger shape.
    const int corner = static_cast<int>(std::ceil(radius + 3 * sigma)) + 1;
    const QSize patch(2 * corner + 1, 2 * corner + 1);
    const bool usePatch = shape.width() > patch.width() && shape.height() > patch.height();
    const ShadowKey key{usePatch ? patch : shape, radius, sigma, color_.rgba(), usePatch};

    if (node == nullptr) {
        node = new ShadowNode;
        for (auto*& slice : node->slices) {
            slice = window()->createImageNode();
            slice->setFiltering(QSGTexture::Linear);
            node->appendChildNode(slice);
        }
    }
    if (!node->texture || !(node->key == key)) {
        node->texture.reset(window()->createTextureFromImage(renderOnce(key, color_)));
        node->key = key;
        for (QSGImageNode* slice : node->slices) slice->setTexture(node->texture.get());
    }

    const QSize image = node->texture->textureSize();
    QList<std::pair<QRectF, QRectF>> pieces; // target in the item, source in the texture
    if (!usePatch) {
        pieces.append({boundingRect(), QRectF(QPointF(0, 0), QSizeF(image))});
    } else {
        const int sourceEdge = image.width() / 2; // the middle pixel is the stretched one
        const qreal edge = sourceEdge / ratio;
        const qreal xs[] = {0, edge, width() - edge, width()};
        const qreal ys[] = {0, edge, height() - edge, height()};
        const qreal sx[] = {0, qreal(sourceEdge), qreal(sourceEdge + 1), qreal(image.width())};
        const qreal sy[] = {0, qreal(sourceEdge), qreal(sourceEdge + 1), qreal(image.height())};
        for (int row = 0; row < 3; ++row) {
            for (int column = 0; column < 3; ++column) {
                pieces.append(
                    {QRectF(xs[column], ys[row], xs[column + 1] - xs[column], ys[row + 1] - ys[row]),
                     QRectF(sx[column], sy[row], sx[column + 1] - sx[column], sy[row + 1] - sy[row])});
            }
        }
    }
    for (std::size_t i = 0; i < node->slices.size(); ++i) {
        QSGImageNode* slice = node->slices[i];
        if (i < static_cast<std::size_t>(pieces.size())) {
            slice->setRect(pieces[static_cast<qsizetype>(i)].first);
            slice->setSourceRect(pieces[static_cast<qsizetype>(i)].second);
        } else {
            slice->setRect(QRectF());
        }
    }
    return node;
}

} // namespace sorvane
