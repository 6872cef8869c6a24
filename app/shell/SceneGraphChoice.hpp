#pragma once

#include <optional>
#include <string>

#include "app/shell/OpenGLRenderer.hpp"

namespace sorvane {

// Which scene-graph renderer draws the windows. Where the only OpenGL is a software rasterizer (no graphics
// device, a device without a driver for it, a remote or virtual display), it costs far more processor time
// per frame and some 70 MB more memory than Qt Quick's own software renderer; the windows then draw with the
// latter and give up only the scroll-edge fade and rounded thumbnails, which need shaders. So they do where
// OpenGL cannot draw at all. A renderer the user chose is kept.
struct SceneGraphChoice {
    std::optional<std::string> chosenBackend;   // QT_QUICK_BACKEND or QSG_RHI_BACKEND, when set
    std::optional<std::string> forcedSoftwareGL; // LIBGL_ALWAYS_SOFTWARE, when set
    bool hasRenderNode = false;                  // a /dev/dri/renderD* device exists
    std::optional<OpenGLAnswer> openGL;          // OpenGL's answer, asked only when `asksOpenGL`
    // A render device's kernel driver is a graphics processor's (`isHardwareDriver`), and the display
    // renders directly: OpenGL then draws on that processor, and nothing need be asked.
    bool hardwareDriver = false;
    bool displayRendersDirectly = false;

    // Whether only OpenGL's own answer can settle the choice: a graphics device that may or may not draw,
    // and nothing chosen.
    [[nodiscard]] bool asksOpenGL() const;
    [[nodiscard]] bool drawsInSoftware() const;

    // This process's environment and devices; OpenGL not yet asked.
    static SceneGraphChoice ofThisMachine();
    // Applies the choice; before any window exists. What it sets is not passed on to the programs the
    // application starts.
    void apply() const;
};

} // namespace sorvane
