#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string_view>
#include <sys/prctl.h>
#include <thread>
#include <unistd.h>

#include <QDBusConnection>
#include <QGuiApplication>
#include <QtQml/qqmlextensionplugin.h>

#include "app/shell/FileManagerEntry.hpp"
#include "app/shell/InstallLocation.hpp"
#include "app/shell/LoaderRestart.hpp"
#include "app/shell/OpenGLRenderer.hpp"
#include "app/shell/QtLogSink.hpp"
#include "app/shell/SceneGraphChoice.hpp"
#include "app/shell/SorvaneApp.hpp"
#include "core/XdgHomes.hpp"

Q_IMPORT_QML_PLUGIN(SorvanePlugin)

namespace {

// Leaving waits for the workers, whose scans and moves the models cancel as they go; a helper request in
// flight cannot be cancelled and may take minutes. The program must not outlive its window by that long:
// past the limit it ends at once. Clean-ups are over by then (they are waited for before this starts), and
// settings and logs are written as they change, so nothing is lost.
void endWithinLimit(int code) {
    std::thread([code] {
        std::this_thread::sleep_for(std::chrono::seconds(5));
        std::_Exit(code);
    }).detach();
}

// Where OpenGL's answer is kept: the user's cache folder; nowhere without a home.
std::filesystem::path openGLAnswerFile() {
    const char* home = std::getenv("HOME");
    if (!home || !*home) return {};
    return std::filesystem::path(sorvane::XdgHomes::fromEnvironment(home).cache) / "Sorvane" / "opengl-renderer";
}

} // namespace

int main(int argc, char** argv) {
    // Not dumpable before anything runs: no other process of the user may trace this one, and so none
    // can borrow an administrator's approval of its requests to the helper (which refuses it otherwise).
    ::prctl(PR_SET_DUMPABLE, 0);
    // Only the installed program is served by the helper, and inert mode never asks it; elsewhere the
    // person's variables stay.
    const bool inert = std::find(argv + 1, argv + argc, std::string_view("-snapshot")) != argv + argc;
    if (!inert) {
        const auto executable = sorvane::InstallLocation::runningExecutable();
        if (executable && sorvane::InstallLocation::isInstalled(
                              *executable, sorvane::InstallLocation::installedExecutables()))
            sorvane::LoaderRestart::restartWithoutLoaderVariables(executable->native(), argv, environ);
    }
    if (argc == 2 && argv[1] == sorvane::openGLRendererArgument) {
        const QGuiApplication application(argc, argv);
        return sorvane::printOpenGLRenderer();
    }
    // OpenGL is asked first thing, so that its answer comes while the application starts.
    sorvane::SceneGraphChoice sceneGraph = sorvane::SceneGraphChoice::ofThisMachine();
    std::optional<sorvane::OpenGLQuestion> openGL;
    if (sceneGraph.asksOpenGL()) {
        if (const auto executable = sorvane::InstallLocation::runningExecutable())
            openGL.emplace(*executable, openGLAnswerFile());
    }
    QGuiApplication application(argc, argv);
    sorvane::setLogSink(&sorvane::qtLogSink);
    QGuiApplication::setApplicationName(QStringLiteral("Sorvane"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Sorvane"));
    QGuiApplication::setDesktopFileName(QStringLiteral("com.sorvane.Sorvane"));
    // A second start hands its paths, if any, to the running instance and ends: one window, one uninstaller.
    // Asked only for the panel, it has the running instance show its own.
    const QStringList arguments = QGuiApplication::arguments();
    const auto paths = sorvane::uninstallArguments(arguments).value_or(std::vector<std::string>{});
    const bool panelOnly = paths.empty() && arguments.contains(QStringLiteral("--panel"));
    if (panelOnly ? sorvane::FileManagerEntry::handOverPanel(QDBusConnection::sessionBus())
                  : sorvane::FileManagerEntry::handOver(QDBusConnection::sessionBus(), paths)) {
        return 0;
    }
    // OpenGL's answer is taken as the windows are about to be made, if it is in by then; else this start
    // draws in software, and the answer is remembered when it comes, for the next.
    sorvane::SorvaneApp sorvane(arguments, {}, [&] {
        // Inert mode writes nothing.
        if (openGL)
            sceneGraph.openGL = openGL->answer(!arguments.contains(QStringLiteral("-snapshot")),
                                               std::chrono::milliseconds(0));
        sceneGraph.apply();
    });
    const int code = sorvane.run();
    endWithinLimit(code);
    return code;
}
