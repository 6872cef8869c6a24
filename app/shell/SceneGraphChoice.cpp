#include "app/shell/SceneGraphChoice.hpp"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include <QQuickWindow>
#include <QSGRendererInterface>

#include "core/ChildEnvironment.hpp"

namespace sorvane {

namespace {

// Mesa takes any value but "0" and "false" as asking for its software rasterizer.
bool isForced(const std::optional<std::string>& value) {
    return value && *value != "0" && *value != "false";
}

} // namespace

bool SceneGraphChoice::asksOpenGL() const {
    return !chosenBackend && !isForced(forcedSoftwareGL) && hasRenderNode;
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
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", error)) {
        if (entry.path().filename().string().starts_with("renderD")) {
            choice.hasRenderNode = true;
            break;
        }
    }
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
