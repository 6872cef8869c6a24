#pragma once

#include <array>
#include <string_view>

#include "core/RawEnum.hpp"

namespace sorvane {

// The chosen appearance; `system` follows the desktop. The raw texts are stored under the "theme" setting.
enum class AppTheme { system, light, dark };

template <> struct EnumTraits<AppTheme> {
    static constexpr std::array<std::string_view, 3> names{"system", "light", "dark"};
};

} // namespace sorvane
