#include "scanning/UninstallRequest.hpp"

#include <filesystem>
#include <set>
#include <system_error>
#include <unordered_map>

namespace sorvane::UninstallRequest {

namespace {

// Links resolved as far as the path exists, the rest tidied by text, without a trailing slash.
std::string resolved(const std::string& path) {
    std::error_code error;
    std::filesystem::path result = std::filesystem::weakly_canonical(path, error);
    if (error) result = std::filesystem::path(path).lexically_normal();
    std::string text = result.string();
    while (text.size() > 1 && text.ends_with('/')) text.pop_back();
    return text;
}

} // namespace

std::vector<InstalledApp> resolve(const std::vector<std::string>& paths,
                                  const std::vector<InstalledApp>& apps) {
    std::unordered_map<std::string, const InstalledApp*> byPath;
    for (const auto& app : apps) {
        if (!app.isProtected()) byPath.insert_or_assign(resolved(app.path), &app);
    }
    std::vector<InstalledApp> found;
    std::set<std::string> returned;
    for (const auto& path : paths) {
        const auto it = byPath.find(resolved(path));
        if (it == byPath.end() || !returned.insert(it->second->path).second) continue;
        found.push_back(*it->second);
    }
    return found;
}

} // namespace sorvane::UninstallRequest
