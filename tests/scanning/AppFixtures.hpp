/*
 * Writes small application bundles below a temporary folder, so that tests can scan real files.
 * infoPlist builds the property list, and writeBundle stores it inside the bundle as XML or binary
 * and returns the folder's path.
 */
#pragma once

#include <string>
#include <string_view>

#include "scanning/PropertyList.hpp"
#include "tests/support/TempDir.hpp"

namespace sorvane::testing {

enum class PlistFormat { xml, binary };

// An application bundle folder at `relative` (e.g. "Applications/Tool.app") with this Info.plist.
inline std::string writeBundle(const TempDir& root, std::string_view relative, const PropertyList& info,
                               PlistFormat format = PlistFormat::xml) {
    const std::string bundle = root.dir(relative);
    root.write(std::string(relative) + "/Contents/Info.plist",
               format == PlistFormat::xml ? info.xml() : info.binary());
    return bundle;
}

inline PropertyList infoPlist(std::string identifier, std::string displayName = {},
                              std::string bundleName = {}) {
    PropertyList::Dictionary entries{{"CFBundleIdentifier", std::move(identifier)}};
    // An empty name leaves its key out, so a key that is present but empty needs a hand-built
    // dictionary.
    if (!displayName.empty()) entries.emplace("CFBundleDisplayName", std::move(displayName));
    if (!bundleName.empty()) entries.emplace("CFBundleName", std::move(bundleName));
    return PropertyList(std::move(entries));
}

} // namespace sorvane::testing
