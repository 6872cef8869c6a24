#pragma once

namespace sorvane {

// Opens the desktop's network settings, where Wi-Fi is chosen and secured. The first settings program
// that starts wins; when none is installed nothing happens, as the caller does not look at the answer.
void openNetworkSettings();

// Opens the desktop's list of applications started at login, the nearest thing to a login-items pane.
// Approving the helper has no such place: the administrator's password is asked while it is switched on.
void openLoginItemsSettings();

} // namespace sorvane
