#pragma once

#include <optional>
#include <string>

namespace sorvane {

// Which scene-graph renderer draws the windows. Without a graphics device the only OpenGL is Mesa's
// software rasterizer, which costs far more processor time per frame and some 60 MB more memory than Qt
// Quick's own software renderer; the windows then draw with the latter and give up only the scroll-edge
// fade and rounded thumbnails, which need shaders. A renderer the user chose is kept.
struct SceneGraphChoice {
    std::optional<std::string> chosenBackend;   // QT_QUICK_BACKEND or QSG_RHI_BACKEND, when set
    std::optional<std::string> forcedSoftwareGL; // LIBGL_ALWAYS_SOFTWARE, when set
    bool hasRenderNode = false;                  // a /dev/dri/renderD* device exists

    [[nodiscard]] bool drawsInSoftware() const;

    // This process's environment and devices.
    static SceneGraphChoice ofThisMachine();
    // Applies the choice; before any window exists. What it sets is not passed on to the programs the
    // application starts.
    void apply() const;
};

} // namespace sorvane
