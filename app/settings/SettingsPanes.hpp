#pragma once

namespace sorvane {

// Opens the desktop's network settings, where Wi-Fi is chosen and secured. The first settings program
// that starts wins; when none is installed nothing happens, as the caller does not look at the answer.
void openNetworkSettings();

} // namespace sorvane
