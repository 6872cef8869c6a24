/*
 * Checks the blur itself, then the patch that draws a shape's shadows from one small image cut
 * into slices. The reference picture blurs every layer over the whole shape, and the slices are
 * laid out on a canvas of the same size so that the two can be compared pixel by pixel. Further
 * tests check that the patch is small and trimmed, and that leaving out the part under an opaque
 * shape changes nothing that could be seen.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <cmath>

#include "app/kit/SoftShadow.hpp"

namespace sorvane {
namespace {

// Expects Format_Alpha8, where a pixel is one byte and the x index is also the byte index.
long long totalAlpha(const QImage& image) {
    long long sum = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) sum += image.constScanLine(y)[x];
    }
    return sum;
}

TEST(SoftShadow, BlurSpreadsASquareEvenlyAndKeepsItsWeight) {
    QImage image(101, 101, QImage::Format_Alpha8);
    image.fill(0);
    // A square of 21 by 21 centred on (50, 50), with a total alpha of 441 * 255 = 112455; the blur
    // may change that by 2 percent.
    for (int y = 40; y <= 60; ++y) {
        for (int x = 40; x <= 60; ++x) image.scanLine(y)[x] = 255;
    }
    const long long before = totalAlpha(image);
    blurAlpha(image, 6);
    EXPECT_NEAR(static_cast<double>(totalAlpha(image)), static_cast<double>(before), before * 0.02);
    EXPECT_LT(image.constScanLine(50)[50], 255); // the middle softened
    // Column 28 is 12 pixels outside the square, two deviations of 6; column 5, checked next, is
    // 35 pixels outside, nearly six.
    EXPECT_GT(image.constScanLine(50)[28], 0);   // the shadow reaches out about 2 deviations
    EXPECT_EQ(image.constScanLine(50)[5], 0);    // but not across the image
    EXPECT_EQ(image.constScanLine(50)[30], image.constScanLine(50)[70]); // evenly on both sides
    EXPECT_EQ(image.constScanLine(30)[50], image.constScanLine(70)[50]);
}

// The farthest reach is the capsule's: three deviations of 28 plus 16 down make 100, which fits in
// 120. A case with a wider shadow needs a larger frame, or its edges are cut off.
constexpr int frame = 120; // room around the shape for every shadow below

// Each shadow blurred over the whole shape and laid over the ones before, the shape's top-left at (frame,
// frame).
QImage blurredWhole(QSize size, qreal radius, const std::vector<ShadowLayerSpec>& layers) {
    QImage canvas(size + QSize(2 * frame, 2 * frame), QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    for (const ShadowLayerSpec& layer : layers) {
        // Three deviations of clear space on each side let the blur fade out inside the mask
        // instead of being cut at its border.
        const int margin = static_cast<int>(std::ceil(3 * layer.sigma));
        QImage alpha(size + QSize(2 * margin, 2 * margin), QImage::Format_Alpha8);
        alpha.fill(0);
        {
            // The inner block ends this painter before the blur writes to the same image.
            QPainter shape(&alpha);
            shape.setRenderHint(QPainter::Antialiasing);
            shape.setPen(Qt::NoPen);
            shape.setBrush(Qt::black);
            shape.drawRoundedRect(QRectF(margin, margin, size.width(), size.height()), radius, radius);
        }
        blurAlpha(alpha, layer.sigma);
        QImage colored(alpha.size(), QImage::Format_ARGB32_Premultiplied);
        colored.fill(layer.color);
        {
            QPainter tint(&colored);
            // DestinationIn keeps the flat colour only in proportion to the mask's alpha, which
            // turns the blurred mask into a tinted shadow.
            tint.setCompositionMode(QPainter::CompositionMode_DestinationIn);
            tint.drawImage(0, 0, alpha);
        }
        // Taking off the margin puts the shape, not the mask's corner, at the frame plus the
        // offset. For a deviation of 26 and an offset of (0, 16) the mask starts at (120 - 78, 120
        // + 16 - 78) = (42, 58).
        painter.drawImage(QPoint(frame, frame) + layer.offset - QPoint(margin, margin), colored);
    }
    return canvas;
}

// The patch's slices laid out for the shape, on the same canvas.
QImage sliced(const ShadowPatch& patch, QSize size, qreal radius, bool covered) {
    QImage canvas(size + QSize(2 * frame, 2 * frame), QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    // Source copies pixels instead of blending them, so slices that overlapped would not add up to
    // a darker shadow.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    for (const ShadowPatch::Slice& slice : patch.slices(size, radius, covered))
        painter.drawImage(slice.target.translated(frame, frame), patch.image, slice.source);
    return canvas;
}

// The largest gap in any one channel of any pixel. The loops follow the size of `a`, so both
// images must have the same size.
int largestDifference(const QImage& a, const QImage& b) {
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        }
    }
    return largest;
}

struct ShadowCase {
    const char* name;
    QSize size;
    qreal radius;
    std::vector<ShadowLayerSpec> layers;
};

// These colours must stay above the table: globals in one file are initialised in order, and the
// table copies them.
const QColor cardLight = QColor::fromRgbF(0x1E / 255.0, 0x3C / 255.0, 0x0C / 255.0, 0.09f);
const QColor cardDark = QColor::fromRgbF(0, 0, 0, 0.45f);
const QColor edge = QColor::fromRgbF(0, 0, 0, 0.04f);

// A layer is its deviation, its offset and its colour. The sizes cover shapes that can stretch
// both ways, one way or not at all, and the last case has offsets to all four sides.
const ShadowCase shadowCases[] = {
    {"a large card", {520, 330}, 24, {{26, {0, 16}, cardLight}, {3, {0, 1}, edge}}},
    {"a large card in the dark", {400, 300}, 24, {{26, {0, 16}, cardDark}, {3, {0, 1}, edge}}},
    {"a card too small to stretch", {140, 90}, 24, {{26, {0, 16}, cardDark}, {3, {0, 1}, edge}}},
    {"a capsule stretched along one side", {420, 56}, 28, {{28, {0, 16}, cardDark}, {5, {0, 3}, edge}}},
    {"shadows pulled every way",
     {300, 260},
     12,
     {{10, {-7, 5}, cardDark}, {4, {3, -6}, QColor(200, 0, 0, 90)}}},
};

TEST(SoftShadow, SlicesOfOneTrimmedPatchDrawEveryShadowAsIfEachWereBlurredWhole) {
    for (const ShadowCase& c : shadowCases) {
        SCOPED_TRACE(c.name);
        const ShadowPatch patch = shadowPatch(c.size, c.radius, c.layers);
        ASSERT_FALSE(patch.image.isNull());
        // Off by no more than the rounding of laying layers over each other; nothing that draws is trimmed
        // away.
        EXPECT_LE(largestDifference(sliced(patch, c.size, c.radius, false),
                                    blurredWhole(c.size, c.radius, c.layers)),
                  1);
    }
}

TEST(SoftShadow, APatchIsSmallerThanTheShapeAndTrimmedToWhatDraws) {
    const ShadowCase& card = shadowCases[0];
    const ShadowPatch patch = shadowPatch(card.size, card.radius, card.layers);
    EXPECT_LT(patch.shape.width(), card.size.width());
    EXPECT_LT(patch.shape.height(), card.size.height());
    // The faint shadow of the light appearance fades to nothing before its three deviations.
    EXPECT_GT(patch.origin.x(), -78);
    // The widest layer reaches 3 * 26 = 78, so an untrimmed patch would start at -78 across and,
    // moved down by 16, at -62 in height.
    EXPECT_GT(patch.origin.y(), -78 + 16);
    const QImage image = patch.image;
    const auto drawsInColumn = [&](int x) {
        for (int y = 0; y < image.height(); ++y) {
            if (qAlpha(image.pixel(x, y)) != 0) return true;
        }
        return false;
    };
    // The outermost columns must each hold a pixel that draws, or the trimming left a clear edge.
    EXPECT_TRUE(drawsInColumn(0));
    EXPECT_TRUE(drawsInColumn(image.width() - 1));
}

TEST(SoftShadow, UnderAnOpaqueShapeOnlyTheHiddenMiddleIsLeftOut) {
    for (const ShadowCase& c : shadowCases) {
        SCOPED_TRACE(c.name);
        const ShadowPatch patch = shadowPatch(c.size, c.radius, c.layers);
        const QImage whole = sliced(patch, c.size, c.radius, false);
        const QImage covered = sliced(patch, c.size, c.radius, true);
        // The shape less its radius on every side, which stays clear of the rounded corners: 472
        // by 282 for the large card. For the capsule the height is 56 - 2 * 28 = 0, so the
        // rectangle contains no pixel and any difference fails.
        const QRect hidden =
            QRect(QPoint(frame, frame), c.size).adjusted(c.radius, c.radius, -c.radius, -c.radius);
        // Records whether covering changed anything, so a patch that ignored the flag fails for a
        // shape that stretches both ways.
        bool leftOut = false;
        for (int y = 0; y < whole.height(); ++y) {
            for (int x = 0; x < whole.width(); ++x) {
                if (whole.pixel(x, y) == covered.pixel(x, y)) continue;
                leftOut = true;
                ASSERT_TRUE(hidden.contains(x, y)) << x << ", " << y;
            }
        }
        // A large shape leaves out its middle; a capsule's middle reaches its rounded ends and stays.
        EXPECT_EQ(leftOut, patch.stretch.x() >= 0 && patch.stretch.y() >= 0);
    }
}

} // namespace
} // namespace sorvane
