#pragma once

#include <array>
#include <string_view>

#include "core/RawEnum.hpp"

namespace sorvane {

// The ten kinds of junk that rules describe; the order is the display and scan order.
enum class Category {
    userCaches,
    containerCaches,
    userLogs,
    systemCaches,
    systemLogs,
    developer,
    downloads,
    trash,
    mail,
    privacy,
};

template <> struct EnumTraits<Category> {
    static constexpr std::array<std::string_view, 10> names{
        "userCaches", "containerCaches", "userLogs", "systemCaches", "systemLogs",
        "developer",  "downloads",       "trash",    "mail",         "privacy",
    };
};

// How safe a rule's findings are to remove; the readers of a level decide what it implies.
enum class SafetyLevel {
    regenerable,
    reviewable,
    informational,
};

template <> struct EnumTraits<SafetyLevel> {
    static constexpr std::array<std::string_view, 3> names{"regenerable", "reviewable", "informational"};
};

} // namespace sorvane
