/*
 * Walks the network interfaces under the sysfs root and boils the wireless ones down to one power
 * and link state. Each helper reads small attribute files afresh, so nothing is cached between
 * calls. An attribute that cannot be read counts as down or not joined, while finding no wireless
 * interface gives nullopt.
 */
#include "scanning/SysfsWiFiReader.hpp"

#include <algorithm>
#include <charconv>
#include <string_view>
#include <system_error>
#include <vector>

#include "scanning/KernelText.hpp"

namespace sorvane {
namespace {

namespace fs = std::filesystem;

constexpr unsigned interfaceUp = 0x1; // IFF_UP

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.remove_suffix(1);
    return text;
}

bool isWireless(const fs::path& interface) {
    std::error_code error;
    return fs::exists(interface / "wireless", error) || fs::exists(interface / "phy80211", error);
}

bool isUp(const fs::path& interface) {
    const auto text = kernel_text::read(interface / "flags");
    if (!text) return false;
    std::string_view flags = trimmed(*text);
    if (flags.starts_with("0x")) flags.remove_prefix(2);
    unsigned value = 0;
    // from_chars takes no "0x" in base 16, hence the prefix is cut first: "0x1003" parses as 1003
    // hex, whose lowest bit is set, so the interface is up.
    const auto [next, error] = std::from_chars(flags.data(), flags.data() + flags.size(), value, 16);
    return error == std::errc{} && (value & interfaceUp) != 0;
}

} // namespace

std::optional<WiFiInterfaceState> SysfsWiFiReader::defaultInterface() const {
    std::vector<fs::path> interfaces;
    std::error_code error;
    for (fs::directory_iterator it(sys_ / "class" / "net", error), end; !error && it != end;
         it.increment(error)) {
        if (isWireless(it->path())) interfaces.push_back(it->path());
    }
    if (interfaces.empty()) return std::nullopt;
    // Directory order is unspecified; sorting makes the same interface win each time, wlan0 before
    // wlan1 when both are joined.
    std::sort(interfaces.begin(), interfaces.end());

    // A joined interface is the one a person means; else the first.
    const auto joined = std::find_if(interfaces.begin(), interfaces.end(), [](const fs::path& interface) {
        return trimmed(kernel_text::read(interface / "operstate").value_or("")) == "up";
    });
    const fs::path& interface = joined != interfaces.end() ? *joined : interfaces.front();
    WiFiInterfaceState state;
    state.powerOn = isUp(interface);
    state.hasChannel = joined != interfaces.end();
    return state;
}

} // namespace sorvane
