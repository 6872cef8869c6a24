#include "app/shell/SceneGraphChoice.hpp"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include <QQuickWindow>
#include <QSGRendererInterface>

#include "app/shell/DirectRendering.hpp"
#include "core/ChildEnvironment.hpp"

namespace sorvane {

namespace {

// Mesa takes any value but "0" and "false" as asking for its software rasterizer.
bool isForced(const std::optional<std::string>& value) {
    return value && *value != "0" && *value != "false";
}

} // namespace

bool SceneGraphChoice::asksOpenGL() const {
    return !chosenBackend && !isForced(forcedSoftwareGL) && hasRenderNode &&
           !(hardwareDriver && displayRendersDirectly);
}

bool SceneGraphChoice::drawsInSoftware() const {
    if (chosenBackend) return false;
    if (isForced(forcedSoftwareGL) || !hasRenderNode) return true;
    // Not asked: Qt's own default, OpenGL.
    if (!openGL) return false;
    return !openGL->renderer || rasterizesOnProcessor(*openGL->renderer);
}

SceneGraphChoice SceneGraphChoice::ofThisMachine() {
    const auto variable = [](const char* name) -> std::optional<std::string> {
        const char* value = std::getenv(name);
        return value && *value ? std::optional<std::string>(value) : std::nullopt;
    };
    SceneGraphChoice choice;
    choice.chosenBackend = variable("QT_QUICK_BACKEND");
    if (!choice.chosenBackend) choice.chosenBackend = variable("QSG_RHI_BACKEND");
    choice.forcedSoftwareGL = variable("LIBGL_ALWAYS_SOFTWARE");
    const std::vector<std::string> drivers = renderDeviceDrivers();
    choice.hasRenderNode = !drivers.empty();
    choice.hardwareDriver =
        std::ranges::any_of(drivers, [](const std::string& driver) { return isHardwareDriver(driver); });
    // Only then is the display worth a question: a connection to it costs a few milliseconds.
    if (choice.asksOpenGL() && choice.hardwareDriver)
        choice.displayRendersDirectly = sorvane::displayRendersDirectly();
    return choice;
}

void SceneGraphChoice::apply() const {
    if (drawsInSoftware()) QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    // Qt Quick sizes its texture atlas to the window (2048 x 1024 for the main window) and Mesa's software
    // rasterizer fills all of it in process memory, 8 MB for the few icons the atlas holds; images that do
    // not fit in a smaller one get textures of their own size. A size the user set is kept. Qt reads the
    // size whenever a window's scene graph starts, so it stays set, for this process only.
    for (const char* name : {"QSG_ATLAS_WIDTH", "QSG_ATLAS_HEIGHT"}) setForThisProcessOnly(name, "512");
}

} // namespace sorvane
