/*
 * Grades a security code with a switch that names only the codes not counted as secure.
 */
#include "scanning/WiFiProtection.hpp"

#include "scanning/WiFiSecurity.hpp"

namespace sorvane {

WiFiProtection wifiProtection(std::int64_t security) {
    // The enum's underlying type is fixed, so an unlisted number such as 99 is still a valid value
    // and reaches `default`.
    switch (static_cast<WiFiSecurity>(security)) {
    case WiFiSecurity::none: return WiFiProtection::open;
    case WiFiSecurity::wep:
    case WiFiSecurity::dynamicWEP: return WiFiProtection::weak;
    case WiFiSecurity::unknown: return WiFiProtection::unknown;
    default: return WiFiProtection::secure;
    }
}

} // namespace sorvane
