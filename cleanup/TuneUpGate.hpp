#pragma once

#include <array>
#include <string_view>

#include "core/RawEnum.hpp"

namespace sorvane {

// What happens to a tune-up task before anything reaches the helper. A dry run wins over a missing helper:
// the user asked for nothing to happen, so being told to install the helper would be noise.
enum class TuneUpDecision { skipDryRun, needsHelper, run };

template <> struct EnumTraits<TuneUpDecision> {
    static constexpr std::array<std::string_view, 3> names{"skipDryRun", "needsHelper", "run"};
};

struct TuneUpGate {
    [[nodiscard]] static constexpr TuneUpDecision decide(bool dryRun, bool helperEnabled) {
        if (dryRun) return TuneUpDecision::skipDryRun;
        return helperEnabled ? TuneUpDecision::run : TuneUpDecision::needsHelper;
    }
};

} // namespace sorvane
