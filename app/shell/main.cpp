#include <QGuiApplication>
#include <QtQml/qqmlextensionplugin.h>

#include "app/shell/QtLogSink.hpp"
#include "app/shell/SorvaneApp.hpp"

Q_IMPORT_QML_PLUGIN(SorvanePlugin)

int main(int argc, char** argv) {
    QGuiApplication application(argc, argv);
    sorvane::setLogSink(&sorvane::qtLogSink);
    QGuiApplication::setApplicationName(QStringLiteral("Sorvane"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Sorvane"));
    QGuiApplication::setDesktopFileName(QStringLiteral("com.sorvane.Sorvane"));
    const sorvane::SorvaneApp sorvane(QGuiApplication::arguments());
    return QGuiApplication::exec();
}
