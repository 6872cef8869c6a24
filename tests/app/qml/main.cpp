#include <cstdlib>

#include <QDir>
#include <QGuiApplication>
#include <QObject>
#include <QQmlContext>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest>

#include "app/kit/Fonts.hpp"

Q_IMPORT_QML_PLUGIN(SorvanePlugin)

namespace {

class Setup : public QObject {
    Q_OBJECT

public slots:
    void applicationAvailable() { sorvane::registerBundledFonts(); }
    void qmlEngineAvailable(QQmlEngine* engine) {
        engine->rootContext()->setContextProperty(QStringLiteral("screenshotFolder"),
                                                  QStringLiteral(SORVANE_SCREENSHOT_DIR));
#ifdef SORVANE_HAVE_KIT_ASSETS
        engine->rootContext()->setContextProperty(QStringLiteral("kitAssetsPresent"), true);
#else
        engine->rootContext()->setContextProperty(QStringLiteral("kitAssetsPresent"), false);
#endif
    }
};

} // namespace

int main(int argc, char** argv) {
    // Caches and settings that Qt, fontconfig or QML might write go to a folder of the test's own.
    QTemporaryDir home;
    if (!home.isValid()) return EXIT_FAILURE;
    for (const char* variable : {"HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"}) {
        qputenv(variable, QDir(home.path()).filePath(QString::fromLatin1(variable)).toUtf8());
    }
    Setup setup;
    return quick_test_main_with_setup(argc, argv, "sorvane_kit", nullptr, &setup);
}

#include "main.moc"
