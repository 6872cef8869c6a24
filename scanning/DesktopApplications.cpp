#include "scanning/DesktopApplications.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string_view>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include "core/Unicode.hpp"
#include "core/UserDirs.hpp"
#include "scanning/DesktopEntry.hpp"
#include "scanning/ProgramAccessTime.hpp"

namespace sorvane {

namespace {

namespace fs = std::filesystem;

std::vector<std::string> splitList(const char* value) {
    std::vector<std::string> parts;
    if (value == nullptr) return parts;
    std::string_view text(value);
    while (!text.empty()) {
        const auto colon = text.find(':');
        const auto part = text.substr(0, colon);
        if (!part.empty()) parts.emplace_back(part);
        text.remove_prefix(colon == std::string_view::npos ? text.size() : colon + 1);
    }
    return parts;
}

std::string environmentOr(const char* name, std::string fallback) {
    const char* value = std::getenv(name);
    return value != nullptr && *value == '/' ? std::string(value) : std::move(fallback);
}

bool isExecutableFile(const std::string& path) {
    struct stat record {};
    return ::stat(path.c_str(), &record) == 0 && S_ISREG(record.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

bool under(std::string_view path, std::string_view folder) {
    return path.size() > folder.size() + 1 && path.starts_with(folder) && path[folder.size()] == '/';
}

} // namespace

bool DesktopApplications::isFlatpakId(std::string_view id) {
    if (id.empty() || id.size() > 255 || id.front() == '-' || id.front() == '.' || id.back() == '.') return false;
    int dots = 0;
    for (std::size_t i = 0; i < id.size(); ++i) {
        const char c = id[i];
        if (c == '.') {
            if (id[i - 1] == '.') return false;
            ++dots;
        } else if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                     c == '-')) {
            return false;
        }
    }
    return dots >= 2;
}

namespace {

// The Flatpak installation whose exported entries hold `entry`: ".../flatpak/exports/share/applications/x"
// gives ".../flatpak".
std::optional<std::string> flatpakInstallation(const std::string& entry) {
    static constexpr std::string_view exports = "/exports/share/applications/";
    const auto at = entry.rfind(exports);
    if (at == std::string::npos) return std::nullopt;
    std::string installation = entry.substr(0, at);
    if (!installation.ends_with("/flatpak")) return std::nullopt;
    return installation;
}

// `env NAME=value program ...` starts the program.
std::vector<std::string> withoutEnv(std::vector<std::string> arguments) {
    if (arguments.empty() || (arguments[0] != "env" && arguments[0] != "/usr/bin/env")) return arguments;
    auto first = arguments.begin() + 1;
    while (first != arguments.end() && first->find('=') != std::string::npos && !first->starts_with("-")) ++first;
    return {first, arguments.end()};
}

std::optional<InstalledApp::Date> flatpakLastUsed(const std::string& deploy, const std::vector<std::string>& arguments) {
    for (const auto& argument : arguments) {
        if (!argument.starts_with("--command=")) continue;
        const std::string command = argument.substr(10);
        if (command.empty() || command.find('/') != std::string::npos || command == "." || command == "..")
            return std::nullopt;
        return programAccessTime(deploy + "/current/active/files/bin/" + command);
    }
    return std::nullopt;
}

} // namespace

DesktopApplications DesktopApplications::fromEnvironment(std::string home) {
    DesktopApplications sources;
    sources.dataHome = environmentOr("XDG_DATA_HOME", home + "/.local/share");
    sources.dataDirs = splitList(std::getenv("XDG_DATA_DIRS"));
    if (sources.dataDirs.empty()) sources.dataDirs = {"/usr/local/share", "/usr/share"};
    for (std::string extra : {sources.dataHome + "/flatpak/exports/share", std::string("/var/lib/flatpak/exports/share"),
                              std::string("/var/lib/snapd/desktop")}) {
        if (std::ranges::find(sources.dataDirs, extra) == sources.dataDirs.end())
            sources.dataDirs.push_back(std::move(extra));
    }
    sources.searchPath = splitList(std::getenv("PATH"));
    sources.locales = DesktopEntry::environmentLocales();
    sources.home = std::move(home);
    return sources;
}

std::vector<std::string> DesktopApplications::applicationFolders() const {
    std::vector<std::string> folders;
    const auto add = [&](const std::string& data) {
        std::string folder = data;
        while (folder.size() > 1 && folder.ends_with('/')) folder.pop_back();
        folder += "/applications";
        if (std::ranges::find(folders, folder) == folders.end()) folders.push_back(std::move(folder));
    };
    add(dataHome);
    for (const auto& data : dataDirs) add(data);
    return folders;
}

std::vector<DesktopApplications::Candidate> DesktopApplications::candidates() const {
    std::vector<Candidate> found;
    std::set<std::string> ids;
    for (const auto& folder : applicationFolders()) {
        std::error_code error;
        fs::recursive_directory_iterator walk(folder, fs::directory_options::none, error);
        if (error) continue;
        std::vector<Candidate> here;
        for (; walk != fs::recursive_directory_iterator(); walk.increment(error)) {
            if (error) break;
            const std::string relative = walk->path().lexically_relative(folder).string();
            const auto id = DesktopEntry::idFor(relative);
            if (!id || walk->is_directory(error)) continue;
            here.push_back({*id, walk->path().string()});
        }
        // Listing order differs between file systems; a sorted folder gives the same winner every time.
        std::ranges::sort(here, {}, &Candidate::path);
        for (auto& candidate : here) {
            if (ids.insert(candidate.id).second) found.push_back(std::move(candidate));
        }
    }
    return found;
}

std::string DesktopApplications::removalRoot(const std::string& program) const {
    const std::string relative = program.substr(home.size() + 1);
    for (const std::string_view root : {"Applications", ".local/opt", "opt"}) {
        if (relative.size() > root.size() + 1 && relative.starts_with(root) && relative[root.size()] == '/') {
            const std::string rest = relative.substr(root.size() + 1);
            return home + "/" + std::string(root) + "/" + rest.substr(0, rest.find('/'));
        }
    }
    const auto slash = relative.find('/');
    if (slash == std::string::npos) return program;
    const std::string top = relative.substr(0, slash);
    static constexpr std::array<std::string_view, 10> shared{
        "bin", "Applications", "opt", "snap", "Desktop", "Documents", "Downloads", "Music", "Pictures", "Videos"};
    if (top.starts_with('.') || std::ranges::find(shared, top) != shared.end()) return program;
    const std::string topPath = home + "/" + top;
    const UserDirs folders = UserDirs::read(home);
    for (const std::string* folder : {&folders.desktop, &folders.documents, &folders.downloads, &folders.music,
                                      &folders.pictures, &folders.publicShare, &folders.templates, &folders.videos}) {
        if (*folder == topPath) return program;
    }
    return topPath;
}

std::optional<InstalledApp> DesktopApplications::read(const Candidate& candidate, bool measureSizes,
                                                      const CancelTest& isCancelled) const {
    const auto entry = DesktopEntry::readFile(candidate.path);
    if (!entry || entry->value("Type") != "Application" || entry->isTrue("NoDisplay") || entry->isTrue("Hidden"))
        return std::nullopt;
    std::string name = unicode::repaired(entry->localized("Name", locales).value_or(""));
    if (name.empty()) name = candidate.id;
    const auto arguments = withoutEnv(entry->execArguments());
    const auto measure = [&](const std::string& path) {
        return measureSizes ? SizeCalculator::allocatedSize(path, isCancelled) : ByteCount::zero;
    };

    if (const auto installation = flatpakInstallation(candidate.path)) {
        const auto appId = entry->value("X-Flatpak").value_or(candidate.id);
        const std::string deploy = *installation + "/app/" + appId;
        std::error_code error;
        if (!isFlatpakId(appId) || !fs::is_directory(deploy, error)) return std::nullopt;
        auto lastUsed = flatpakLastUsed(deploy, arguments);
        return InstalledApp{deploy, std::move(name), candidate.id, measure(deploy), lastUsed,
                            InstalledApp::Kind::flatpak, candidate.path};
    }

    if (arguments.empty()) return std::nullopt;
    std::string program = arguments[0];
    if (program.find('/') == std::string::npos) {
        const auto found = std::ranges::find_if(searchPath, [&](const std::string& folder) {
            return folder.starts_with('/') && isExecutableFile(folder + "/" + program);
        });
        if (found == searchPath.end()) return std::nullopt;
        program = *found + "/" + program;
    } else if (!program.starts_with('/') || !isExecutableFile(program)) {
        return std::nullopt;
    }
    program = fs::path(program).lexically_normal().string();
    // Before any size walk, which could read the program.
    auto lastUsed = programAccessTime(program);

    if (under(program, home) && under(candidate.path, dataHome + "/applications")) {
        if (unicode::lowercased(program).ends_with(".appimage")) {
            return InstalledApp{program, std::move(name), candidate.id, measure(program), lastUsed,
                                InstalledApp::Kind::appImage, candidate.path};
        }
        std::string root = removalRoot(program);
        auto size = measure(root);
        return InstalledApp{std::move(root), std::move(name), candidate.id, size, lastUsed,
                            InstalledApp::Kind::homeProgram, candidate.path};
    }
    // Nothing the user may remove: a package's or a snap's program, or any other outside the home folder,
    // which only root may change. Listed so the user sees it; the entry is its identity, as two entries
    // may start one program.
    return InstalledApp{candidate.path, std::move(name), candidate.id, ByteCount::zero, lastUsed,
                        InstalledApp::Kind::system, candidate.path};
}

} // namespace sorvane
