/*
 * Turns paths handed in by a caller into entries of the application list. Both sides pass through
 * resolvedPath first, so a match is plain text equality, with a folder-prefix test as the second
 * chance for home programs. The lookup tables hold pointers into `apps` and end with the call; the
 * result holds copies.
 */
#include "scanning/UninstallRequest.hpp"

#include <filesystem>
#include <set>
#include <system_error>
#include <unordered_map>

namespace sorvane::UninstallRequest {

std::string resolvedPath(const std::string& path) {
    std::error_code error;
    std::filesystem::path result = std::filesystem::weakly_canonical(path, error);
    // Resolving can fail, for instance on a loop of links; the form tidied by text alone still
    // gives a key to compare.
    if (error) result = std::filesystem::path(path).lexically_normal();
    std::string text = result.string();
    while (text.size() > 1 && text.ends_with('/')) text.pop_back();
    return text;
}

std::vector<InstalledApp> resolve(const std::vector<std::string>& paths,
                                  const std::vector<InstalledApp>& apps) {
    std::unordered_map<std::string, const InstalledApp*> byPath;
    std::vector<std::pair<std::string, const InstalledApp*>> programFolders;
    for (const auto& app : apps) {
        if (app.isProtected()) continue;
        const std::string place = resolvedPath(app.path);
        byPath.insert_or_assign(place, &app);
        if (!app.desktopEntry.empty()) byPath.insert_or_assign(resolvedPath(app.desktopEntry), &app);
        // The added slash keeps "/home/u/foo" from claiming "/home/u/foobar/run".
        if (app.kind == InstalledApp::Kind::homeProgram) programFolders.emplace_back(place + "/", &app);
    }
    const auto lookUp = [&](const std::string& path) -> const InstalledApp* {
        if (const auto it = byPath.find(path); it != byPath.end()) return it->second;
        // A file manager offers the program itself, which lies inside the folder that goes.
        for (const auto& [folder, app] : programFolders) {
            if (path.starts_with(folder)) return app;
        }
        return nullptr;
    };
    std::vector<InstalledApp> found;
    std::set<std::string> returned;
    for (const auto& path : paths) {
        const InstalledApp* app = lookUp(resolvedPath(path));
        // Keyed by the application's own path, so its folder and its desktop entry requested
        // together give one result.
        if (app == nullptr || !returned.insert(app->path).second) continue;
        found.push_back(*app);
    }
    return found;
}

} // namespace sorvane::UninstallRequest
