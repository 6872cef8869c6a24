/*
 * Checks the steps from a wireless interface's raw state to a verdict on its network, and a
 * separate check of disk access. A reader reports whether the interface is powered and joined, its
 * network name and a security code; the status check drops interfaces that are off or not joined
 * and turns the code into a level of protection. Access point flags are classified on their own.
 * Fakes and a temporary sysfs tree take the place of the machine's hardware.
 */
#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <string>

#include "scanning/FullDiskAccess.hpp"
#include "scanning/SysfsWiFiReader.hpp"
#include "scanning/WiFiCheck.hpp"
#include "scanning/WiFiSecurity.hpp"
#include "tests/support/TempDir.hpp"

namespace sorvane {
namespace {

using testing::TempDir;

TEST(WiFiProtection, SecurityTable) {
    using enum WiFiProtection;
    // The position is the code: 0 is open, 1 and 6 are weak and the rest are secure.
    const WiFiProtection expected[] = {open,   weak,   secure, secure, secure, secure, weak,   secure,
                                       secure, secure, secure, secure, secure, secure, secure, secure};
    for (std::int64_t code = 0; code < 16; ++code) EXPECT_EQ(wifiProtection(code), expected[code]) << code;
    EXPECT_EQ(wifiProtection(16), secure);
    EXPECT_EQ(wifiProtection(-1), secure);
    // Codes just outside the table still count as secure; this largest value is the one for not
    // known, and the sysfs reader below reports it.
    EXPECT_EQ(wifiProtection(std::numeric_limits<std::int64_t>::max()), unknown);

    EXPECT_TRUE((WiFiStatus{"Cafe", open}.isUnsafe()));
    EXPECT_TRUE((WiFiStatus{"Cafe", weak}.isUnsafe()));
    EXPECT_FALSE((WiFiStatus{"Home", secure}.isUnsafe()));
    // A network of unknown protection raises no warning.
    EXPECT_FALSE((WiFiStatus{"Home", unknown}.isUnsafe()));
    EXPECT_NE((WiFiStatus{"Home", secure}), (WiFiStatus{std::nullopt, secure}));
    EXPECT_EQ((WiFiStatus{std::nullopt, secure}), (WiFiStatus{std::nullopt, secure}));
}

TEST(WiFiSecurity, AccessPointFlags) {
    constexpr std::uint32_t privacy = 0x1, psk = 0x100, eap = 0x200, sae = 0x400, oweKey = 0x800,
                            oweTM = 0x1000, suiteB = 0x2000, ciphers = 0x8 | 0x80; // CCMP pairwise and group
    using enum WiFiSecurity;
    const struct {
        std::uint32_t flags, wpa, rsn;
        WiFiSecurity security;
    } cases[] = {
        {0, 0, 0, none},
        {privacy, 0, 0, wep},
        {privacy, psk | ciphers, 0, wpaPersonal},
        {privacy, psk | ciphers, psk | ciphers, wpaPersonalMixed},
        {privacy, 0, psk | ciphers, wpa2Personal},
        {privacy, eap | ciphers, 0, wpaEnterprise},
        {privacy, eap | ciphers, eap | ciphers, wpaEnterpriseMixed},
        {privacy, 0, eap | ciphers, wpa2Enterprise},
        {privacy, 0, sae | ciphers, wpa3Personal},
        {privacy, 0, sae | psk | ciphers, wpa3Transition},
        {privacy, 0, suiteB | eap | ciphers, wpa3Enterprise},
        {privacy, 0, oweKey | ciphers, owe},
        {0, 0, oweTM, oweTransition},
        {privacy, 0, ciphers, unknown}, // ciphers without any key management it names
    };
    for (const auto& c : cases) {
        EXPECT_EQ(securityOfAccessPoint(c.flags, c.wpa, c.rsn), c.security)
            << c.flags << " " << c.wpa << " " << c.rsn;
    }
}

class FakeWiFi final : public WiFiInterfaceReading {
public:
    // Empty stands for a machine without a wireless interface; the test changes it between calls.
    std::optional<WiFiInterfaceState> state;
    std::optional<WiFiInterfaceState> defaultInterface() const override { return state; }
};

TEST(WiFiCheck, StatusNeedsAPoweredJoinedInterface) {
    FakeWiFi wifi;
    EXPECT_FALSE(WiFiCheck::status(wifi));

    wifi.state = WiFiInterfaceState{false, true, "Home", 4};
    EXPECT_FALSE(WiFiCheck::status(wifi)); // powered off
    // Code 0 would read as an open network, so an interface that is not joined must be dropped
    // before its code is looked at.
    wifi.state = WiFiInterfaceState{true, false, std::nullopt, 0};
    EXPECT_FALSE(WiFiCheck::status(wifi)); // on, but not joined

    wifi.state = WiFiInterfaceState{true, true, "Home", 4};
    EXPECT_EQ(WiFiCheck::status(wifi), (WiFiStatus{"Home", WiFiProtection::secure}));
    wifi.state = WiFiInterfaceState{true, true, std::nullopt, 1};
    EXPECT_EQ(WiFiCheck::status(wifi), (WiFiStatus{std::nullopt, WiFiProtection::weak}));
}

TEST(SysfsWiFiReader, InterfaceAndLink) {
    TempDir dir;
    const SysfsWiFiReader reader(dir.path() / "sys");
    // The sys folder does not exist yet. The same reader is used throughout, so each call has to
    // read the files afresh.
    EXPECT_FALSE(reader.defaultInterface());

    dir.write("sys/class/net/eth0/operstate", "up\n");
    dir.write("sys/class/net/eth0/flags", "0x1003\n");
    EXPECT_FALSE(reader.defaultInterface()); // wired only

    // This folder is what marks an interface as wireless.
    dir.dir("sys/class/net/wlan0/wireless");
    dir.write("sys/class/net/wlan0/operstate", "down\n");
    dir.write("sys/class/net/wlan0/flags", "0x1002\n");
    // The lowest bit of flags says whether the interface is up: 0x1002 is off and 0x1003 is on.
    // Name and security are not known from these files.
    EXPECT_EQ(reader.defaultInterface(),
              (WiFiInterfaceState{false, false, std::nullopt, std::numeric_limits<std::int64_t>::max()}));

    dir.write("sys/class/net/wlan0/flags", "0x1003\n");
    dir.write("sys/class/net/wlan0/operstate", "dormant\n");
    EXPECT_FALSE(WiFiCheck::status(reader)); // up, still looking for a network

    // Only the state up counts as joined.
    dir.write("sys/class/net/wlan0/operstate", "up\n");
    EXPECT_EQ(WiFiCheck::status(reader), (WiFiStatus{std::nullopt, WiFiProtection::unknown}));
}

class Readable final : public ReadabilityChecking {
public:
    explicit Readable(bool probeReadable) : probeReadable_(probeReadable) {}
    bool isReadable(const std::string& path) const override {
        // Every other path is readable, so asking about the wrong one would give true and fail the
        // test's second expectation.
        return path != FullDiskAccess::probePath || probeReadable_;
    }

private:
    bool probeReadable_;
};

TEST(FullDiskAccess, AsksTheCheckerAboutTheProbe) {
    EXPECT_TRUE(FullDiskAccess::isGranted(Readable(true)));
    EXPECT_FALSE(FullDiskAccess::isGranted(Readable(false)));
    EXPECT_TRUE(FullDiskAccess::isGranted(RealReadabilityChecker{})); // no such permission on Linux
}

} // namespace
} // namespace sorvane
