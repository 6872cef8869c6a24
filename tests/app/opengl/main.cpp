// The kit's own scene-graph items drawn as most desktops draw them: through OpenGL (Mesa's llvmpipe) in an X
// server of the test's own, while what makes their nodes swap textures changes between frames.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <unistd.h>
#include <sys/prctl.h>
#include <sys/wait.h>

#include <QGuiApplication>
#include <QImage>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSGRendererInterface>
#include <QTest>
#include <QUrl>
#include <QtQml/qqmlextensionplugin.h>

#include "app/kit/Appearance.hpp"
#include "tests/support/TempDir.hpp"
#include "tests/support/XServer.hpp"

Q_IMPORT_QML_PLUGIN(SorvanePlugin)

namespace sorvane::testing {
namespace {

// A card as every glass surface lays its shadows, and a sheet whose opaque fill covers its shadow's middle,
// over the dot grid. Pixels sampled on multiples of 22 lie between the dots.
constexpr const char* scene = R"(
import QtQuick
import Sorvane

Rectangle {
    width: 600; height: 400
    color: Color.canvas
    property alias card: card
    property alias sheetShadow: sheetShadow
    property alias twin: twin

    DotGrid { anchors.fill: parent; color: Color.dotGrid }
    GlassSurface { id: card; x: 40; y: 60; width: 160; height: 100; radius: 24 }
    // The same style as the card, so that the two share one texture while both are there.
    Loader {
        id: twin
        x: 40; y: 200; width: 160; height: 100
        sourceComponent: GlassSurface { radius: 24 }
    }
    SoftShadow {
        id: sheetShadow
        x: 360; y: 200; width: 180; height: 120
        cornerRadius: 16
        covered: true
        ShadowLayer { blur: 20; offsetY: 10; color: Color.cardShadow }
        ShadowLayer { blur: 2; offsetY: 1; color: Qt.rgba(0, 0, 0, 0.05) }
    }
    Rectangle { x: 360; y: 200; width: 180; height: 120; radius: 16; color: Color.cardFill }
    // Its colour follows the appearance at one opacity, so its patch keeps its size: the renderer then
    // compares the slices' materials as they take the new texture, where a change of size would rebuild
    // their batch instead.
    SoftShadow {
        x: 360; y: 40; width: 180; height: 100
        cornerRadius: 20
        ShadowLayer { blur: 12; color: Color.accentGlyph }
    }
}
)";

int brightness(QRgb pixel) {
    return qRed(pixel) + qGreen(pixel) + qBlue(pixel);
}

class OpenGlScene : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string file = home_.str() + "/scene.qml";
        std::ofstream(file) << scene;
        view_.setSource(QUrl::fromLocalFile(QString::fromStdString(file)));
        ASSERT_EQ(view_.status(), QQuickView::Ready) << qPrintable(view_.errors().value(0).toString());
        view_.show();
        // Until the window is exposed, each grab draws a scene graph of its own and drops it, so no node
        // would ever swap its texture under a renderer that keeps its batches.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view_, 60000));
        root_ = view_.rootObject();
        appearance_ = Appearance::of(view_.engine());
        appearance_->setTheme(QStringLiteral("light"));
    }

    // A frame drawn after the last change, read back from the window.
    QImage frame() {
        QImage image = view_.grabWindow();
        EXPECT_EQ(view_.rendererInterface()->graphicsApi(), QSGRendererInterface::OpenGL);
        return image.convertToFormat(QImage::Format_RGB32);
    }

    QQuickItem* item(const char* name) { return root_->property(name).value<QQuickItem*>(); }

    // The shadows darken the canvas below each shape, the glow tints it and the dots show near the top; `what`
    // names the step.
    static void expectDrawn(const QImage& image, const std::string& what) {
        SCOPED_TRACE(what);
        ASSERT_EQ(image.size(), QSize(600, 400));
        const QRgb canvas = image.pixel(110, 374);
        EXPECT_LT(brightness(image.pixel(110, 176)), brightness(canvas) - 3) << "no shadow below the card";
        EXPECT_LT(brightness(image.pixel(440, 330)), brightness(canvas) - 3) << "no shadow below the sheet";
        EXPECT_GT(std::abs(brightness(image.pixel(440, 154)) - brightness(canvas)), 3) << "no glow";
        EXPECT_NE(image.pixel(296, 10), image.pixel(308, 22)) << "no dot at the top";
    }

    TempDir home_;
    QQuickView view_;
    QQuickItem* root_ = nullptr;
    Appearance* appearance_ = nullptr;
};

TEST_F(OpenGlScene, ShadowsAndDotsRedrawnAcrossAppearanceSwitches) {
    const QImage light = frame();
    expectDrawn(light, "light");
    appearance_->setTheme(QStringLiteral("dark"));
    const QImage dark = frame();
    expectDrawn(dark, "dark");
    EXPECT_LT(brightness(dark.pixel(110, 374)), brightness(light.pixel(110, 374))) << "the canvas kept its colour";
    EXPECT_NE(dark.pixel(110, 176), light.pixel(110, 176)) << "the shadow kept its colour";
    for (const char* theme : {"light", "dark", "light"}) {
        appearance_->setTheme(QString::fromLatin1(theme));
        expectDrawn(frame(), theme);
    }
    EXPECT_EQ(frame(), light);
}

TEST_F(OpenGlScene, ShadowsRedrawnAsShapesChangeComeAndGo) {
    QQuickItem* card = item("card");
    QQuickItem* sheet = item("sheetShadow");
    QObject* twin = root_->property("twin").value<QObject*>();
    const auto step = [&](const std::string& what, auto&& change) {
        change();
        expectDrawn(frame(), what);
    };
    step("card resized", [&] { card->setSize(QSizeF(180, 110)); });
    step("card rounder", [&] { card->setProperty("radius", 40); });
    step("sheet squarer", [&] { sheet->setProperty("cornerRadius", 4); });
    step("sheet uncovered", [&] { sheet->setProperty("covered", false); });
    step("sheet narrower than its patch", [&] { sheet->setWidth(100); });
    step("sheet back", [&] { sheet->setSize(QSizeF(180, 120)); });
    // While the twin shares the card's texture, one of them changes style and the twin goes.
    step("twin gone", [&] { twin->setProperty("active", false); });
    step("twin back", [&] { twin->setProperty("active", true); });
    step("dark with the twin", [&] { appearance_->setTheme(QStringLiteral("dark")); });
    card->setProperty("shadow", false);
    const QImage flat = frame();
    EXPECT_GE(brightness(flat.pixel(110, 176)), brightness(flat.pixel(110, 374)) - 3) << "the shadow stayed";
    step("card with shadow", [&] { card->setProperty("shadow", true); });
    step("twin gone in dark", [&] { twin->setProperty("active", false); });
    step("light", [&] { appearance_->setTheme(QStringLiteral("light")); });
    step("card hidden and shown", [&] {
        card->setVisible(false);
        frame();
        card->setVisible(true);
    });
}

} // namespace
} // namespace sorvane::testing

int main(int argc, char** argv) {
    sorvane::testing::TempDir home;
    qputenv("HOME", home.str().c_str());
    for (const char* variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
        qputenv(variable, home.dir(std::string("xdg/") + variable).c_str());
    }
    ::chmod((home / "xdg/XDG_RUNTIME_DIR").c_str(), 0700);
    // No desktop bus: the appearance is the test's to set.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + QByteArray(home.str().c_str()) + "/no-bus");
    std::string error;
    std::optional<sorvane::testing::XServer> server = sorvane::testing::XServer::start(error);
    if (!server) {
        std::fprintf(stderr, "FAILED: %s\n", error.c_str());
        return EXIT_FAILURE;
    }
    qputenv("DISPLAY", server->display().c_str());
    qputenv("QT_QPA_PLATFORM", "xcb");
    qputenv("QSG_RHI_BACKEND", "opengl");
    qputenv("LIBGL_ALWAYS_SOFTWARE", "1");
    qputenv("GALLIUM_DRIVER", "llvmpipe");
    qunsetenv("QT_QUICK_BACKEND");
    qunsetenv("QT_SCALE_FACTOR");
    int result = EXIT_FAILURE;
    {
        QGuiApplication application(argc, argv);
        ::testing::InitGoogleTest(&argc, argv);
        result = RUN_ALL_TESTS();
    }
    return result;
}
