#include "app/settings/SettingsPanes.hpp"

#include <QProcess>
#include <QStringList>

namespace sorvane {

void openNetworkSettings() {
    // Fixed programs and arguments: nothing from outside reaches the command line.
    if (QProcess::startDetached(QStringLiteral("gnome-control-center"), {QStringLiteral("wifi")})) return;
    QProcess::startDetached(QStringLiteral("nm-connection-editor"), {});
}

void openLoginItemsSettings() {
    if (QProcess::startDetached(QStringLiteral("gnome-session-properties"), {})) return;
    if (QProcess::startDetached(QStringLiteral("xfce4-session-settings"), {})) return;
    QProcess::startDetached(QStringLiteral("kcmshell5"), {QStringLiteral("kcm_autostart")});
}

} // namespace sorvane
