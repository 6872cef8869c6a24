#pragma once

#include <string_view>

// A build may name itself differently (-DSORVANE_BUNDLE_IDENTIFIER=...); every component that recognises
// the application's own programs and files derives from this one value.
#ifndef SORVANE_BUNDLE_IDENTIFIER
#define SORVANE_BUNDLE_IDENTIFIER "com.sorvane.Sorvane"
#endif

namespace sorvane {

inline constexpr std::string_view kBundleIdentifier = SORVANE_BUNDLE_IDENTIFIER;

namespace detail {
constexpr std::string_view ownPrefixOf(std::string_view identifier) {
    const auto first = identifier.find('.');
    if (first == std::string_view::npos) return identifier;
    const auto second = identifier.find('.', first + 1);
    return second == std::string_view::npos ? identifier : identifier.substr(0, second + 1);
}
} // namespace detail

// The first two components of the bundle identifier and a dot: what marks the maker's own applications
// (never listed for removal) and the application's own files (never matched by a rule).
inline constexpr std::string_view kOwnBundleIdentifierPrefix = detail::ownPrefixOf(kBundleIdentifier);

static_assert(kOwnBundleIdentifierPrefix.ends_with('.'),
              "the bundle identifier needs at least three components");

} // namespace sorvane
