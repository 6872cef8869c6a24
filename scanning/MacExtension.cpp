/*
 * Decides from an extension's state, parent application and path whether it is a standalone
 * plug-in the user can remove, and which known plug-in folder holds it.
 */
#include "scanning/MacExtension.hpp"

#include <filesystem>

#include "scanning/ExtensionScanner.hpp"

namespace sorvane {

bool MacExtension::isRemovable(std::string_view home) const {
    // The closing slash keeps a sibling such as "Library2" from passing as the Library.
    const std::string library = std::string(home) + "/Library/";
    return state == State::fixed && !parentApp && path.starts_with(library);
}

std::optional<std::string> MacExtension::pluginFolder(std::string_view home, std::string_view dataHome) const {
    if (state != State::fixed || parentApp) return std::nullopt;
    const std::filesystem::path item(path);
    // Rejects a path with doubled or trailing slashes, since the folders are compared as plain
    // text below.
    if (!item.is_absolute() || item.lexically_normal() != item || !item.has_filename()) return std::nullopt;
    for (const auto& component : item) {
        if (component == "." || component == "..") return std::nullopt;
    }
    // The direct parent must be equal, so a plug-in nested deeper gets none.
    const std::string parent = item.parent_path().string();
    for (const auto& row : ExtensionScanner::pluginFolders) {
        if (parent == std::string(home) + "/" + std::string(row.folder)) return parent;
    }
    for (const auto& row : ExtensionScanner::fileManagerFolders) {
        if (parent == std::string(dataHome) + "/" + std::string(row.folder)) return parent;
    }
    return std::nullopt;
}

} // namespace sorvane
