#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "core/CleanPhase.hpp"
#include "core/MachineEffect.hpp"
#include "core/RawEnum.hpp"

namespace sorvane {

// Lets clean-ups run one at a time: counts the callers that arrive while one runs and lets them
// through in turn.
struct CleanMachine {
    struct State {
        CleanPhase phase = CleanPhase::idle;
        // Callers that asked to start while a clean-up ran and have not had their turn.
        int waiting = 0;

        friend bool operator==(const State&, const State&) = default;
    };

    enum class Event { start, finished, dismiss };

    enum class EffectKind { ignored, beginClean, waitForTurn, beginNext, showResult, clearResult };
    using Effect = MachineEffect<EffectKind>;
    using Reduction = MachineReduction<State, Effect>;

    [[nodiscard]] static Reduction reduce(const State& state, Event event);

    // Lines name the phase alone, never the waiting count.
    [[nodiscard]] static std::string_view stateName(const State& state);
    [[nodiscard]] static std::string describe(Event event);
    [[nodiscard]] static std::string describe(const Effect& effect);

    // Documents the machine as a Mermaid state diagram; the programs never call it.
    [[nodiscard]] static std::string diagram();
};

template <> struct EnumTraits<CleanMachine::Event> {
    static constexpr std::array<std::string_view, 3> names{"start", "finished", "dismiss"};
};

template <> struct EnumTraits<CleanMachine::EffectKind> {
    static constexpr std::array<std::string_view, 6> names{
        "ignored", "beginClean", "waitForTurn", "beginNext", "showResult", "clearResult",
    };
};

} // namespace sorvane
