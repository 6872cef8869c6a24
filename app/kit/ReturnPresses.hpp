#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

class QQuickItem;

namespace sorvane {

// Put inside a button: Return and Enter press it as Space does (pressed while held, clicked or toggled
// on release), and a window's Return shortcut gives way to the focused button. Keys held with control,
// alt or meta go on to the rest of the window.
class ReturnPresses : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT

public:
    using QObject::QObject;
    Q_DISABLE_COPY_MOVE(ReturnPresses)
    ~ReturnPresses() override;

    void classBegin() override {}
    void componentComplete() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QQuickItem> button_;
};

} // namespace sorvane
