/*
 * Sends each title and body as one asynchronous Notify call on the session bus, so failures end up
 * in the log and not with the caller.
 */
#include "platform/qt/DesktopNotifications.hpp"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QLoggingCategory>
#include <QStringList>
#include <QVariantMap>

namespace sorvane {
namespace {

Q_LOGGING_CATEGORY(notificationsLog, "notifications")

} // namespace

DesktopNotifications::DesktopNotifications(QDBusConnection connection, QString applicationName)
    : connection_(std::move(connection)), applicationName_(std::move(applicationName)) {}

void DesktopNotifications::post(const QString& title, const QString& body) {
    if (!connection_.isConnected()) {
        qCInfo(notificationsLog) << "no session bus; notification dropped";
        return;
    }
    // The C++ types of the arguments form the D-Bus signature, so the id must be unsigned (0U) and
    // the timeout signed (-1).
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    // Replaces nothing (id 0); no icon, actions or hints; the server's own timeout (-1).
    call << applicationName_ << 0U << QString() << title << body << QStringList() << QVariantMap() << -1;
    // The watcher has no parent and frees itself once the call has finished. It uses deleteLater
    // because the handler runs inside the watcher's own signal.
    auto* watcher = new QDBusPendingCallWatcher(connection_.asyncCall(call));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [](QDBusPendingCallWatcher* done) {
        const QDBusPendingReply<uint> reply = *done;
        if (reply.isError())
            qCInfo(notificationsLog).noquote() << "notification not delivered:" << reply.error().message();
        done->deleteLater();
    });
}

} // namespace sorvane
