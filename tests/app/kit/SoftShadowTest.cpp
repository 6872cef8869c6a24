#include <gtest/gtest.h>

#include <QImage>

#include "app/kit/SoftShadow.hpp"

namespace sorvane {
namespace {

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
    for (int y = 40; y <= 60; ++y) {
        for (int x = 40; x <= 60; ++x) image.scanLine(y)[x] = 255;
    }
    const long long before = totalAlpha(image);
    blurAlpha(image, 6);
    EXPECT_NEAR(static_cast<double>(totalAlpha(image)), static_cast<double>(before), before * 0.02);
    EXPECT_LT(image.constScanLine(50)[50], 255); // the middle softened
    EXPECT_GT(image.constScanLine(50)[28], 0);   // the shadow reaches out about 2 deviations
    EXPECT_EQ(image.constScanLine(50)[5], 0);    // but not across the image
    EXPECT_EQ(image.constScanLine(50)[30], image.constScanLine(50)[70]); // evenly on both sides
    EXPECT_EQ(image.constScanLine(30)[50], image.constScanLine(70)[50]);
}

} // namespace
} // namespace sorvane
