/*
 * Pins down where the grid's dots lie, how they fade, and that the sprite sheet draws the same
 * picture as the full band image. The geometry tests use small canvases whose dots can be counted
 * by hand. The sprite test draws each sprite at its target on a clear image and compares the
 * result with the band, at whole and fractional pixel ratios.
 */
#include <gtest/gtest.h>

#include <QPainter>

#include "app/kit/DotGrid.hpp"

namespace sorvane {
namespace {

// A centre must lie strictly inside the canvas: a side of 11 has no dot, a side of 12 has one.
TEST(DotGrid, DotsStartAtElevenAndStopAt520) {
    EXPECT_TRUE(DotGrid::dotCentres({11, 500}).isEmpty());
    EXPECT_TRUE(DotGrid::dotCentres({500, 11}).isEmpty());
    EXPECT_EQ(DotGrid::dotCentres({12, 12}), QList<QPointF>({{11, 11}}));

    const QList<QPointF> tall = DotGrid::dotCentres({40, 1000});
    qreal lowest = 0;
    for (const QPointF& dot : tall) lowest = std::max(lowest, dot.y());
    // Rows are 22 apart, so the 24th is at 11 + 23 * 22 = 517; the next, at 539, would pass 520
    // although the canvas is 1000 high.
    EXPECT_EQ(lowest, 517);
    EXPECT_EQ(tall.size(), 2 * 24); // columns 11 and 33, rows 11 to 517
}

TEST(DotGrid, FadesOutFromTheTopCentre) {
    const QSizeF canvas(1000, 800);
    EXPECT_DOUBLE_EQ(DotGrid::fade({500, 40}, canvas), 1);
    // Straight below the top centre, the strength has dropped to half by y = 300.
    EXPECT_NEAR(DotGrid::fade({500, 300}, canvas), 0.5, 1e-9);
    EXPECT_DOUBLE_EQ(DotGrid::fade({0, 600}, canvas), 0);
}

// The sprites laid on a clear band give the band drawn in one piece, pixel for pixel, and each sprite is cut
// to the pixels its dot touches, so a quad never blends clear pixels.
TEST(DotGrid, SpritesRebuildTheBandExactly) {
    // The dot colour in each appearance.
    const QColor light(0x16, 0x33, 0x00, 18);
    const QColor dark(0xff, 0xff, 0xff, 13);
    const struct {
        // The fractional ratios make sizes that are not whole pixels, such as 1001 * 1.5 = 1501.5,
        // where a rounding mismatch between band and sheet would show.
        QSizeF canvas;
        qreal ratio;
        QColor color;
    } cases[] = {
        {{1200, 800}, 1, light},   {{980, 680}, 1, dark},     {{1200, 800}, 2, dark},
        {{1001, 300}, 1.5, light}, {{1250, 523}, 1.25, dark},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.canvas.width() << "x" << c.canvas.height() << " @" << c.ratio);
        const QImage band = DotGrid::band(c.canvas, c.color, c.ratio);
        const DotGrid::Sheet sheet = DotGrid::sheet(c.canvas, c.color, c.ratio);
        ASSERT_FALSE(band.isNull());
        ASSERT_FALSE(sheet.sprites.isEmpty());

        // Sized in device pixels with a ratio of 1, because the sprites' targets are device pixels
        // too.
        QImage laid(band.size(), QImage::Format_ARGB32_Premultiplied);
        laid.fill(Qt::transparent);
        {
            QPainter painter(&laid);
            for (const DotGrid::Sprite& sprite : sheet.sprites) {
                painter.drawImage(sprite.target.topLeft(), sheet.image,
                                  QRect(sprite.source, sprite.target.size()));
            }
        }
        QImage expected = band;
        expected.setDevicePixelRatio(1);
        EXPECT_EQ(laid, expected);

        for (const DotGrid::Sprite& sprite : sheet.sprites) {
            const QImage piece = laid.copy(sprite.target);
            // Walks n pixels from (x0, y0) in steps of (dx, dy) and stops at the first that is not
            // clear. The four calls below walk the top, bottom, left and right edges.
            const auto lit = [&](int x0, int y0, int dx, int dy, int n) {
                for (int i = 0; i < n; ++i) {
                    if (qAlpha(piece.pixel(x0 + i * dx, y0 + i * dy)) != 0) return true;
                }
                return false;
            };
            const int w = piece.width(), h = piece.height();
            EXPECT_TRUE(lit(0, 0, 1, 0, w) && lit(0, h - 1, 1, 0, w) && lit(0, 0, 0, 1, h) &&
                        lit(w - 1, 0, 0, 1, h))
                << "sprite at " << sprite.target.x() << "," << sprite.target.y() << " is not cut to its dot";
        }
    }
}

// A canvas 10 wide ends before the first column at 11; a transparent colour leaves nothing to draw
// on a canvas of any size.
TEST(DotGrid, NoSpritesWithoutADotToShow) {
    EXPECT_TRUE(DotGrid::sheet({10, 500}, Qt::white, 1).sprites.isEmpty());
    EXPECT_TRUE(DotGrid::sheet({1200, 800}, Qt::transparent, 1).sprites.isEmpty());
    EXPECT_TRUE(DotGrid::band({1200, 800}, Qt::transparent, 1).isNull());
}

} // namespace
} // namespace sorvane
