#pragma once

#include <functional>

#include <QDBusConnection>
#include <QObject>
#include <QStringView>

namespace sorvane {

// Whether the desktop shows tray icons, which is what the menu-bar extra is on Linux.
enum class TrayHost {
    unknown,      // not asked yet, or no answer yet
    present,      // a StatusNotifier host is registered
    absent,       // nothing shows tray icons
    absentOnGnome // GNOME Shell, which shows them only through its AppIndicator extension
};

// Asks the bus's StatusNotifier watcher without waiting; `answered` runs on `context`'s thread with the
// outcome, once. A bus that is not connected or a watcher that does not answer counts as no host.
void askTrayHost(const QDBusConnection& bus, QObject* context, std::function<void(TrayHost)> answered);

// The outcome for a desktop named by XDG_CURRENT_DESKTOP (a colon-separated list).
[[nodiscard]] TrayHost trayHostFor(bool hostRegistered, QStringView currentDesktop);

} // namespace sorvane
