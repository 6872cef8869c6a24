#include "app/settings/SettingsPanes.hpp"

#include <QProcess>
#include <QStringList>

namespace sorvane {

void openNetworkSettings() {
    // Fixed programs and arguments: nothing from outside reaches the command line.
    if (QProcess::startDetached(QStringLiteral("gnome-control-center"), {QStringLiteral("wifi")})) return;
    QProcess::startDetached(QStringLiteral("nm-connection-editor"), {});
}

} // namespace sorvane
