#include "app/settings/SettingsPanes.hpp"

#include <QStringList>

#include "app/model/DetachedLaunch.hpp"

namespace sorvane {

void openNetworkSettings() {
    // Fixed programs and arguments: nothing from outside reaches the command line.
    if (startDetached(QStringLiteral("gnome-control-center"), {QStringLiteral("wifi")})) return;
    startDetached(QStringLiteral("nm-connection-editor"), {});
}

} // namespace sorvane
