#pragma once

#include <QByteArray>
#include <QGuiApplication>
#include <QTemporaryDir>

namespace sorvane::testing {

// The one offscreen application of this test program, for tests that need fonts, icons or an event loop.
// Whatever Qt or fontconfig caches goes to a temporary home of its own.
inline QGuiApplication& guiApplication() {
    static QTemporaryDir home;
    static int argc = 1;
    static char name[] = "sorvane_app_tests";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        qputenv("XDG_CACHE_HOME", home.filePath(QStringLiteral("cache")).toUtf8());
        qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toUtf8());
        return new QGuiApplication(argc, argv);
    }();
    return *app;
}

} // namespace sorvane::testing
