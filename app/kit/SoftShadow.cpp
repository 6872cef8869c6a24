#include "app/kit/SoftShadow.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include <QPainter>
#include <QPainterPath>
#include <QQuickWindow>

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

SoftShadow::SoftShadow(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    connect(this, &QQuickItem::widthChanged, this, [this] { update(); });
    connect(this, &QQuickItem::heightChanged, this, [this] { update(); });
}

void SoftShadow::setCornerRadius(qreal radius) {
    if (qFuzzyCompare(radius, cornerRadius_)) return;
    cornerRadius_ = radius;
    invalidate();
    emit cornerRadiusChanged();
}

void SoftShadow::setBlur(qreal blur) {
    if (qFuzzyCompare(blur, blur_)) return;
    blur_ = blur;
    invalidate();
    emit blurChanged();
}

void SoftShadow::setColor(const QColor& color) {
    if (color == color_) return;
    color_ = color;
    invalidate();
    emit colorChanged();
}

void SoftShadow::invalidate() {
    cache_ = {};
    update();
}

QImage SoftShadow::render(QSize shape, qreal radius, qreal sigma) const {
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
    colored.fill(color_);
    QPainter painter(&colored);
    painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    painter.drawImage(0, 0, alpha);
    return colored;
}

void SoftShadow::paint(QPainter* painter) {
    if (color_.alpha() == 0 || width() <= 0 || height() <= 0) return;
    const qreal ratio = window() != nullptr ? window()->effectiveDevicePixelRatio() : 1.0;
    const qreal sigma = blur_ * ratio;
    const int margin = static_cast<int>(std::ceil(3 * sigma));
    const QSize shape =
        (QSizeF(width() - 2 * this->margin(), height() - 2 * this->margin()) * ratio).toSize();
    if (shape.width() <= 0 || shape.height() <= 0) return;
    const qreal radius = std::min({cornerRadius_ * ratio, shape.width() / 2.0, shape.height() / 2.0});

    // Beyond its corners a blurred rounded rectangle is the same along each edge, so a patch whose straight
    // edges are longer than the blur reaches stretches to any larger shape.
    const int corner = static_cast<int>(std::ceil(radius + 3 * sigma)) + 1;
    const QSize patchShape(2 * corner + 1, 2 * corner + 1);
    const bool usePatch = shape.width() > patchShape.width() && shape.height() > patchShape.height();
    const QSize wanted = usePatch ? patchShape : shape;
    if (cache_.isNull() || cacheShape_ != wanted || cacheIsPatch_ != usePatch) {
        cache_ = render(wanted, radius, sigma);
        cacheShape_ = wanted;
        cacheIsPatch_ = usePatch;
    }

    const QRectF target(0, 0, width(), height());
    if (!usePatch) {
        painter->drawImage(target, cache_);
        return;
    }
    // Nine slices: corners kept, edges and middle stretched.
    const qreal edge = (margin + corner) / ratio;
    const int sourceEdge = margin + corner;
    const int sourceMiddle = cache_.width() - 2 * sourceEdge;
    const qreal xs[] = {0, edge, width() - edge, width()};
    const qreal ys[] = {0, edge, height() - edge, height()};
    const int sx[] = {0, sourceEdge, sourceEdge + sourceMiddle, cache_.width()};
    const int sy[] = {0, sourceEdge, sourceEdge + sourceMiddle, cache_.height()};
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            painter->drawImage(
                QRectF(xs[column], ys[row], xs[column + 1] - xs[column], ys[row + 1] - ys[row]), cache_,
                QRect(sx[column], sy[row], sx[column + 1] - sx[column], sy[row + 1] - sy[row]));
        }
    }
}

} // namespace sorvane
