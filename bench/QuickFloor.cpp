// The least a Qt Quick window costs: a window the size of Sorvane's with a column of text and one rounded
// rectangle, nothing else. bench/startup-idle measures it beside the application, on the same renderer.
#include <QByteArray>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQuickView>

int main(int argc, char** argv) {
    const QGuiApplication application(argc, argv);
    QQuickView view;
    view.setTitle(QStringLiteral("Qt Quick floor"));
    QQmlComponent component(view.engine());
    component.setData(R"(
import QtQuick
Rectangle {
    color: "#f4f4f6"
    Column {
        anchors.centerIn: parent
        spacing: 8
        Repeater { model: 30; Text { text: "Line " + index + " of a window that only shows text"; font.pixelSize: 14 } }
        Rectangle { width: 200; height: 40; radius: 12; color: "steelblue"; antialiasing: true }
    }
})",
                      QUrl());
    view.setContent(QUrl(), &component, component.create());
    view.resize(1200, 800);
    view.show();
    return QGuiApplication::exec();
}
