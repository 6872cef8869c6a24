#pragma once

#include <cstdint>
#include <limits>

namespace sorvane {

// The security codes the protection table is written against. Readers translate what their
// system reports into these codes, so that the table keeps one meaning.
enum class WiFiSecurity : std::int64_t {
    none = 0,
    wep = 1,
    wpaPersonal = 2,
    wpaPersonalMixed = 3,
    wpa2Personal = 4,
    personal = 5,
    dynamicWEP = 6,
    wpaEnterprise = 7,
    wpaEnterpriseMixed = 8,
    wpa2Enterprise = 9,
    enterprise = 10,
    wpa3Personal = 11,
    wpa3Enterprise = 12,
    wpa3Transition = 13,
    owe = 14,
    oweTransition = 15,
    unknown = std::numeric_limits<std::int64_t>::max(),
};

// NetworkManager's access-point flags ("Flags", "WpaFlags", "RsnFlags") as a security code. The
// strongest key management an access point offers wins; a network that offers both WPA and WPA2
// is "mixed", one that offers both SAE and a pre-shared key is a WPA3 transition network. WEP and
// dynamic WEP cannot be told apart from the flags; both are reported as WEP.
WiFiSecurity securityOfAccessPoint(std::uint32_t flags, std::uint32_t wpaFlags, std::uint32_t rsnFlags);

} // namespace sorvane
