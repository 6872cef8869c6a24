#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// What ties the application and the helper to each other; both programs are built with these values.
namespace sorvane::HelperConstants {

// The helper's service name, also the label of its service registration.
inline constexpr std::string_view machServiceName = "com.sorvane.Sorvane.helper";
// The name of the daemon description the client registers.
inline constexpr std::string_view plistName = "com.sorvane.Sorvane.helper.plist";
static_assert(plistName.starts_with(machServiceName) && plistName.substr(machServiceName.size()) == ".plist");
static_assert(machServiceName.ends_with(".helper"));

// The application and its store edition, in this order.
inline constexpr std::array<std::string_view, 2> allowedClientIdentifiers{"com.sorvane.Sorvane",
                                                                          "com.sorvane.Sorvane.store"};

inline constexpr std::int64_t protocolVersion = 2;

// The local socket the helper listens on unless configured otherwise.
inline constexpr std::string_view defaultSocketPath = "/run/sorvane/helper.sock";
// How long the helper waits for an administrator's answer before it gives up; the client waits that
// long, and a little more, once the helper says it is asking.
inline constexpr std::chrono::seconds approvalWait{300};

// Size caps of one framed message; a longer one is refused unread.
inline constexpr std::size_t maxRequestBytes = std::size_t{8} << 20;
inline constexpr std::size_t maxReplyBytes = std::size_t{16} << 20;

// The code requirement a client must meet: the allowed identifiers, and with a team the certificate
// chain and the team that issued the client's signature.
std::string clientRequirement(std::optional<std::string_view> team);

} // namespace sorvane::HelperConstants
