/*
 * Paints synthetic pictures in memory, back to front: a gradient over the whole image, then random
 * shapes on top. The fuller variant adds a glow in between, translucent colours, smoothed edges
 * and rectangles. Each call seeds its own generator, so calls share no state. Adding or removing a
 * draw shifts the values of all later ones.
 */
#pragma once

#include <cstdint>
#include <random>

#include <QColor>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

namespace sorvane::testing {

// A photo-like picture fixed by the seed: a sky-to-ground gradient, a light source and overlapping shapes.
inline QImage scene(std::uint32_t seed, int width = 640, int height = 480) {
    std::mt19937 random(seed);
    const auto pick = [&](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    // Alpha starts at 120, so a shape lets what lies beneath show through unless it draws 255.
    const auto colour = [&] { return QColor(pick(0, 255), pick(0, 255), pick(0, 255), pick(120, 255)); };
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient ground(0, 0, pick(0, width), height);
    ground.setColorAt(0, colour());
    ground.setColorAt(1, colour());
    painter.fillRect(image.rect(), ground);
    QRadialGradient light(pick(0, width), pick(0, height), pick(width / 6, width / 2));
    light.setColorAt(0, QColor(255, 255, 230, 200));
    // Same colour at zero alpha, so the glow fades out and leaves the ground beyond its radius
    // unchanged.
    light.setColorAt(1, QColor(255, 255, 230, 0));
    painter.fillRect(image.rect(), light);
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < 14; ++i) {
        painter.setBrush(colour());
        // Shapes may start outside the image and get clipped: at width 640, x runs from -160 to
        // 640 and the shape's width from 64 to 320.
        const QRect shape(pick(-width / 4, width), pick(-height / 4, height), pick(width / 10, width / 2),
                          pick(height / 10, height / 2));
        if (i % 2 == 0) {
            painter.drawEllipse(shape);
        } else {
            painter.drawRect(shape);
        }
    }
    return image;
}

// A simpler picture with the structure of a photograph, fixed by the seed: a gradient and ellipses.
inline QImage plainScene(std::uint32_t seed, int width, int height) {
    std::mt19937 random(seed);
    const auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient ground(0, 0, pick(0, width), height);
    ground.setColorAt(0, QColor(pick(0, 255), pick(0, 255), pick(0, 255)));
    ground.setColorAt(1, QColor(pick(0, 255), pick(0, 255), pick(0, 255)));
    // These colours are opaque, so this fill replaces the new image's uninitialised pixels.
    painter.fillRect(image.rect(), ground);
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < 10; ++i) {
        painter.setBrush(QColor(pick(0, 255), pick(0, 255), pick(0, 255)));
        // Width and height must be at least 60, or the range starting at 30 would be inverted.
        painter.drawEllipse(pick(-40, width), pick(-40, height), pick(30, width / 2), pick(30, height / 2));
    }
    return image;
}

} // namespace sorvane::testing
