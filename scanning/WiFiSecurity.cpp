/*
 * Maps an access point's three flag words to one security code through a chain of tests in which
 * the first match returns. The order carries the meaning: the RSN word is tested before the WPA
 * word, which on its own decides only when no RSN test matched.
 */
#include "scanning/WiFiSecurity.hpp"

namespace sorvane {
namespace {

// NM80211ApFlags and NM80211ApSecurityFlags.
constexpr std::uint32_t privacy = 0x1;
constexpr std::uint32_t keyPSK = 0x100;
constexpr std::uint32_t key8021X = 0x200;
constexpr std::uint32_t keySAE = 0x400;
constexpr std::uint32_t keyOWE = 0x800;
constexpr std::uint32_t keyOWETransition = 0x1000;
constexpr std::uint32_t keySuiteB192 = 0x2000;

} // namespace

WiFiSecurity securityOfAccessPoint(std::uint32_t flags, std::uint32_t wpaFlags, std::uint32_t rsnFlags) {
    const auto rsn = [&](std::uint32_t bit) { return (rsnFlags & bit) != 0; };
    const auto wpa = [&](std::uint32_t bit) { return (wpaFlags & bit) != 0; };

    if (rsn(keyOWE)) return WiFiSecurity::owe;
    if (rsn(keyOWETransition)) return WiFiSecurity::oweTransition;
    if (rsn(keySuiteB192)) return WiFiSecurity::wpa3Enterprise;
    // With both bits set (0x500) this gives the transition code, with 0x400 alone WPA3 personal.
    // Testing the pre-shared key first would report the former as WPA2.
    if (rsn(keySAE)) return rsn(keyPSK) ? WiFiSecurity::wpa3Transition : WiFiSecurity::wpa3Personal;
    if (rsn(key8021X)) return wpa(key8021X) ? WiFiSecurity::wpaEnterpriseMixed : WiFiSecurity::wpa2Enterprise;
    if (rsn(keyPSK)) return wpa(keyPSK) ? WiFiSecurity::wpaPersonalMixed : WiFiSecurity::wpa2Personal;
    if (wpa(key8021X)) return WiFiSecurity::wpaEnterprise;
    if (wpa(keyPSK)) return WiFiSecurity::wpaPersonal;
    if (wpaFlags == 0 && rsnFlags == 0)
        return (flags & privacy) != 0 ? WiFiSecurity::wep : WiFiSecurity::none;
    // Reached when a word is set but holds none of the tested key management bits, for example
    // cipher bits alone.
    return WiFiSecurity::unknown;
}

} // namespace sorvane
