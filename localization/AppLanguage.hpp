#pragma once

#include <array>
#include <string_view>

#include "core/RawEnum.hpp"

namespace sorvane {

// The interface language the user chose; `system` follows the first preferred language of the desktop.
// The raw texts are stored under the "language" setting.
enum class AppLanguage { system, english, simplifiedChinese };

template <> struct EnumTraits<AppLanguage> {
    static constexpr std::array<std::string_view, 3> names{"system", "en", "zh-Hans"};
};

} // namespace sorvane
