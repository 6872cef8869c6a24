#pragma once

namespace sorvane {

// Whether the display the program will draw on lets OpenGL draw on the graphics device itself: a Wayland
// compositor, or an X server that hands out its render device (DRI3) or renders directly through DRI2. A
// virtual or remote X server (Xvfb, most VNC and RDP servers) does neither, and its OpenGL rasterizes on the
// processor whatever device the machine has. Asks the X server over a connection of its own; no display
// answers no.
[[nodiscard]] bool displayRendersDirectly();

} // namespace sorvane
