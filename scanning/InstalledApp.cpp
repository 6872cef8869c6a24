/*
 * Chooses the name to show, falling back to the untranslated one, and tests identifiers by prefix.
 */
#include "scanning/InstalledApp.hpp"

#include "scanning/DesktopEntry.hpp"

#include "core/AppIdentity.hpp"

namespace sorvane {

std::string InstalledApp::displayName(const std::vector<std::string>& locales) const {
    return DesktopEntry::translated(translatedNames, locales).value_or(name);
}

// The closing dot matters: "com.applesauce.app" does not match the first prefix.
bool InstalledApp::isProtectedIdentifier(std::string_view bundleIdentifier) {
    return bundleIdentifier.starts_with("com.apple.") ||
           bundleIdentifier.starts_with(kOwnBundleIdentifierPrefix);
}

} // namespace sorvane
