#include <gtest/gtest.h>

#include "app/kit/DotGrid.hpp"

namespace sorvane {
namespace {

TEST(DotGrid, DotsStartAtElevenAndStopAt520) {
    EXPECT_TRUE(DotGrid::dotCentres({11, 500}).isEmpty());
    EXPECT_TRUE(DotGrid::dotCentres({500, 11}).isEmpty());
    EXPECT_EQ(DotGrid::dotCentres({12, 12}), QList<QPointF>({{11, 11}}));

    const QList<QPointF> tall = DotGrid::dotCentres({40, 1000});
    qreal lowest = 0;
    for (const QPointF& dot : tall) lowest = std::max(lowest, dot.y());
    EXPECT_EQ(lowest, 517);
    EXPECT_EQ(tall.size(), 2 * 24); // columns 11 and 33, rows 11 to 517
}

TEST(DotGrid, FadesOutFromTheTopCentre) {
    const QSizeF canvas(1000, 800);
    EXPECT_DOUBLE_EQ(DotGrid::fade({500, 40}, canvas), 1);
    EXPECT_NEAR(DotGrid::fade({500, 300}, canvas), 0.5, 1e-9);
    EXPECT_DOUBLE_EQ(DotGrid::fade({0, 600}, canvas), 0);
}

} // namespace
} // namespace sorvane
