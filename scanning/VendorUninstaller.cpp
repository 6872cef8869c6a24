/*
 * Finds a maker's uninstaller by trying places in a fixed order and returning at the first hit.
 * Folder searches look for "*.app" names, and the name key ties what they find outside the
 * application to a bundle. For desktop entries, uninstallerEntry decides whether an entry is an
 * uninstaller at all; the folder of its program or its Flatpak identifier then decides whose it
 * is. Listings go through `fileSystem`, while ownFolder asks the disk directly, so a substituted
 * file system does not cover that check.
 */
#include "scanning/VendorUninstaller.hpp"

#include <filesystem>
#include <system_error>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "core/Unicode.hpp"
#include "scanning/DesktopEntry.hpp"

namespace sorvane {

namespace {

// Marks belong to the letter before them, as they do in a user-perceived character.
bool isWordScalar(UChar32 scalar, bool inWord) {
    // The mask has one bit per general category, so a single AND tests a whole group: L for
    // letters, N for numbers, M for marks. A mark can continue a word but not start one.
    const auto mask = U_GET_GC_MASK(scalar);
    return (mask & (U_GC_L_MASK | U_GC_N_MASK)) != 0 || (inWord && (mask & U_GC_M_MASK) != 0);
}

bool isUninstaller(const std::string& name) {
    const std::string lower = unicode::lowercased(name);
    return lower.ends_with(".app") && lower.find("uninstall") != std::string::npos;
}

// The folder whose inside is the application's own: a home program's folder, whether it goes with the
// program or is offered beside it, or a bundle.
std::optional<std::string> ownFolder(const InstalledApp& app) {
    if (app.kind != InstalledApp::Kind::homeProgram && app.kind != InstalledApp::Kind::bundle) return std::nullopt;
    std::error_code error;
    // symlink_status does not follow links, so a path that is itself a link to a folder fails
    // here, as does one that cannot be read. A home program then falls back to its separate
    // folder; a bundle has nothing else to offer.
    if (std::filesystem::is_directory(std::filesystem::symlink_status(app.path, error))) return app.path + "/";
    if (app.kind == InstalledApp::Kind::homeProgram && app.ownFolder) return app.ownFolder->path + "/";
    return std::nullopt;
}

} // namespace

namespace {

std::optional<DesktopEntry> uninstallerEntry(const std::string& path) {
    auto entry = DesktopEntry::readFile(path);
    // In the desktop entry format, Hidden=true means the entry counts as deleted.
    if (!entry || entry->value("Type") != "Application" || entry->isTrue("Hidden")) return std::nullopt;
    const std::string file = unicode::lowercased(std::filesystem::path(path).filename().string());
    if (file.find("uninstall") == std::string::npos &&
        unicode::lowercased(entry->value("Name").value_or("")).find("uninstall") == std::string::npos) {
        return std::nullopt;
    }
    return entry;
}

bool startsInside(const DesktopEntry& entry, std::string folder) {
    const auto arguments = entry.execArguments();
    // A bare command such as "foo-uninstall" is looked up in PATH, so its text does not show where
    // the program lies.
    if (folder.empty() || arguments.empty() || !arguments[0].starts_with('/')) return false;
    if (!folder.ends_with('/')) folder += '/';
    // Tidying comes before the prefix test: "/opt/foo/../bar/run" becomes "/opt/bar/run" and no
    // longer seems to lie in "/opt/foo/". Links are not resolved here.
    return std::filesystem::path(arguments[0]).lexically_normal().string().starts_with(folder);
}

} // namespace

// Needs no InstalledApp: the caller names the folder, and an empty one matches nothing.
bool VendorUninstaller::isUninstallerInside(const std::string& path, const std::string& folder) {
    const auto entry = uninstallerEntry(path);
    return entry && startsInside(*entry, folder);
}

bool VendorUninstaller::isOwnUninstallerEntry(const std::string& path, const InstalledApp& app) {
    // The application's own launcher starts a program in the same folder, so it would pass the
    // tests below if its name held "uninstall".
    if (path == app.desktopEntry) return false;
    const auto entry = uninstallerEntry(path);
    if (!entry) return false;
    if (app.kind == InstalledApp::Kind::flatpak) {
        const auto flatpak = entry->value("X-Flatpak");
        // Exported entries carry the Flatpak's identifier, which is compared with the last
        // component of the application's path.
        return flatpak && *flatpak == std::filesystem::path(app.path).filename().string();
    }
    const auto folder = ownFolder(app);
    return folder && startsInside(*entry, *folder);
}

VendorUninstaller VendorUninstaller::standard(std::vector<std::string> entryFolders) {
    return {std::make_shared<RealFileSystem>(), "/Applications", "/Library/Application Support",
            std::move(entryFolders)};
}

// Walks the normalised UTF-8 by code points and cuts out the first run of word characters:
// "Photos-Plus 2" gives "photos", while "Foo-Bar 2" gives "foo", which is too short and yields
// nothing.
std::optional<std::string> VendorUninstaller::nameKey(std::string_view name) {
    const std::string text = unicode::nfc(name);
    const auto* data = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    std::int32_t offset = 0;
    std::int32_t start = -1;
    // Keeps this value when the word runs to the end of the text, since the loop then finishes
    // without meeting a separator.
    std::int32_t end = length;
    while (offset < length) {
        const std::int32_t at = offset;
        UChar32 scalar = 0;
        // Advances `offset` past one code point and sets `scalar` negative on malformed bytes,
        // which then end a word just as a separator does.
        U8_NEXT(data, offset, length, scalar);
        const bool word = scalar >= 0 && isWordScalar(scalar, start >= 0);
        if (word && start < 0) start = at;
        if (!word && start >= 0) {
            end = at;
            break;
        }
    }
    if (start < 0) return std::nullopt;
    std::string key = unicode::lowercased(
        text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)));
    // Counts user-perceived characters, not bytes: a three-letter Cyrillic word takes six bytes
    // and is still too short.
    if (unicode::graphemeCount(key) <= 3) return std::nullopt;
    return key;
}

std::vector<std::string> VendorUninstaller::search(const std::string& folder, int depth) const {
    // Each level of recursion spends one, which also bounds the walk. Depth 3 from "Contents"
    // still finds "Contents/a/b/Uninstall.app" but nothing deeper.
    if (depth <= 0) return {};
    const auto names = fileSystem->listDirectory(folder);
    if (!names) return {};
    std::vector<std::string> found;
    for (const auto& name : *names) {
        const std::string child = folder + "/" + name;
        const auto status = fileSystem->stat(child);
        if (!status || !status->isDirectory()) continue;
        if (isUninstaller(name)) {
            found.push_back(child);
            continue;
        }
        auto below = search(child, depth - 1);
        found.insert(found.end(), std::make_move_iterator(below.begin()),
                     std::make_move_iterator(below.end()));
    }
    return found;
}

std::optional<std::string> VendorUninstaller::find(const InstalledApp& app) const {
    if (app.isProtected()) return std::nullopt;
    if (auto inside = search(app.path + "/Contents", 3); !inside.empty()) return inside.front();
    // A bundle's maker names its uninstaller after it; a desktop entry must prove it belongs.
    if (const auto key = app.kind == InstalledApp::Kind::bundle ? nameKey(app.name) : std::nullopt) {
        for (const auto& candidate : search(applications, 1)) {
            if (unicode::lowercased(candidate).find(*key) != std::string::npos) return candidate;
        }
        if (const auto names = fileSystem->listDirectory(supportRoot)) {
            for (const auto& name : *names) {
                // Here only the support folder's own entry has to carry the key; an uninstaller
                // further down may be called plain "Uninstall.app". A matching entry without a hit
                // lets the loop go on to the next.
                if (unicode::lowercased(name).find(*key) == std::string::npos) continue;
                if (auto hits = search(supportRoot + "/" + name, 4); !hits.empty()) return hits.front();
            }
        }
    }
    // Without a folder of its own, no entry could pass isOwnUninstallerEntry, so the listings are
    // spared.
    if (app.kind != InstalledApp::Kind::flatpak && !ownFolder(app)) return std::nullopt;
    for (const auto& folder : entryFolders) {
        const auto names = fileSystem->listDirectory(folder);
        if (!names) continue;
        for (const auto& name : *names) {
            if (!name.ends_with(".desktop")) continue;
            const std::string path = folder + "/" + name;
            const auto status = fileSystem->stat(path);
            // The entry's contents are read last, once its name and file kind have passed.
            if (status && status->kind == FileKind::file && isOwnUninstallerEntry(path, app)) return path;
        }
    }
    return std::nullopt;
}

} // namespace sorvane
