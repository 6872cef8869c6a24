/*
 * Finds out over D-Bus whether tray icons have a host. askTrayHost reads one property of the
 * watcher asynchronously, and trayHostFor turns the reply, or its failure, into an outcome using
 * the desktop's name.
 */
#include "app/shell/TrayHost.hpp"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QString>

namespace sorvane {
namespace {

const QString trayWatcher = QStringLiteral("org.kde.StatusNotifierWatcher");
// A hung bus must not keep the question open for long.
constexpr int answerTimeoutMs = 2000;

} // namespace

TrayHost trayHostFor(bool hostRegistered, QStringView currentDesktop) {
    if (hostRegistered) return TrayHost::present;
    // "ubuntu:GNOME" matches on its second entry; entries are compared whole, so "GNOME-Classic"
    // alone does not.
    for (const auto desktop : currentDesktop.split(u':')) {
        if (desktop.compare(u"GNOME", Qt::CaseInsensitive) == 0) return TrayHost::absentOnGnome;
    }
    return TrayHost::absent;
}

void askTrayHost(const QDBusConnection& bus, QObject* context, std::function<void(TrayHost)> answered) {
    const QString desktop = qEnvironmentVariable("XDG_CURRENT_DESKTOP");
    if (!bus.isConnected()) {
        // Here the callback runs before askTrayHost returns, so callers must be ready for that.
        answered(trayHostFor(false, desktop));
        return;
    }
    QDBusMessage ask = QDBusMessage::createMethodCall(trayWatcher, QStringLiteral("/StatusNotifierWatcher"),
                                                      QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    ask << trayWatcher << QStringLiteral("IsStatusNotifierHostRegistered");
    // As a child of the context, the watcher goes with it, and no answer arrives afterwards.
    auto* call = new QDBusPendingCallWatcher(bus.asyncCall(ask, answerTimeoutMs), context);
    QObject::connect(call, &QDBusPendingCallWatcher::finished, context,
                     [answered = std::move(answered), desktop](QDBusPendingCallWatcher* done) {
                         done->deleteLater();
                         const QDBusPendingReply<QDBusVariant> reply = *done;
                         // The error check comes first, so only a valid reply is unpacked.
                         answered(trayHostFor(!reply.isError() && reply.value().variant().toBool(), desktop));
                     });
}

} // namespace sorvane
