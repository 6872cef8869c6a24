#pragma once

#include <array>
#include <string_view>

#include "core/RawEnum.hpp"

namespace sorvane {

// One screen of the main window. The raw texts are the case names; `allCases` keeps this order.
enum class AppSection {
    checkup,
    junk,
    privacy,
    breaches,
    memory,
    diskHealth,
    bigFiles,
    duplicates,
    similarPhotos,
    spaceMap,
    uninstall,
    extensions,
    startup,
    tuneUp,
    report,
    settings,
};

template <> struct EnumTraits<AppSection> {
    static constexpr std::array<std::string_view, 16> names{
        "checkup",  "junk",       "privacy",       "breaches", "memory",    "diskHealth",
        "bigFiles", "duplicates", "similarPhotos", "spaceMap", "uninstall", "extensions",
        "startup",  "tuneUp",     "report",        "settings"};
};

} // namespace sorvane
