#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "core/ByteCount.hpp"

namespace sorvane {

// One application bundle; `path` is its identity everywhere in the uninstaller.
struct InstalledApp {
    using Date = std::chrono::system_clock::time_point;

    std::string path;
    std::string name;
    std::string bundleIdentifier; // as the bundle reports it, case kept
    ByteCount size{};             // zero when sizes were not measured
    std::optional<Date> lastUsed;

    // The platform vendor's applications and the maker's own: never listed for removal, counted or searched.
    // Case-sensitive on purpose: the identifier is compared as the bundle stores it.
    [[nodiscard]] bool isProtected() const { return isProtectedIdentifier(bundleIdentifier); }
    [[nodiscard]] static bool isProtectedIdentifier(std::string_view bundleIdentifier);

    friend bool operator==(const InstalledApp&, const InstalledApp&) = default;
};

} // namespace sorvane
