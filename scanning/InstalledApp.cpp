#include "scanning/InstalledApp.hpp"

#include "core/AppIdentity.hpp"

namespace sorvane {

bool InstalledApp::isProtectedIdentifier(std::string_view bundleIdentifier) {
    return bundleIdentifier.starts_with("com.apple.") ||
           bundleIdentifier.starts_with(kOwnBundleIdentifierPrefix);
}

} // namespace sorvane
