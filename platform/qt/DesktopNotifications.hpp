#pragma once

#include <QDBusConnection>
#include <QString>

#include "platform/qt/Notifying.hpp"

namespace sorvane {

// Notifications through the desktop's notification server ("org.freedesktop.Notifications" on the
// session bus). The call does not wait for the server: where none answers, the notification is
// dropped and a log line says why.
class DesktopNotifications final : public Notifying {
public:
    // `applicationName` is what the server shows as the sender.
    explicit DesktopNotifications(QDBusConnection connection = QDBusConnection::sessionBus(),
                                  QString applicationName = QStringLiteral("Sorvane"));

    void post(const QString& title, const QString& body) override;

private:
    QDBusConnection connection_;
    QString applicationName_;
};

} // namespace sorvane
