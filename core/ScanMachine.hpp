#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "core/MachineEffect.hpp"
#include "core/RawEnum.hpp"
#include "core/ScanPhase.hpp"

namespace sorvane {

// Orders the steps of every scan: whether it may start, where a cancelled one returns to, and whether
// the model publishes the new result or puts the previous one back.
struct ScanMachine {
    struct State {
        ScanPhase phase = ScanPhase::idle;
        // The phase held when the running scan started; a cancelled scan returns to it.
        ScanPhase resume = ScanPhase::idle;
        bool cancelRequested = false;

        friend bool operator==(const State&, const State&) = default;
    };

    enum class Event { start, requestCancel, finished };

    enum class EffectKind {
        ignored,
        beginScan,
        signalCancel,
        commitResult,
        restorePrevious,
        showCancelledNotice
    };
    using Effect = MachineEffect<EffectKind>;
    using Reduction = MachineReduction<State, Effect>;

    [[nodiscard]] static Reduction reduce(const State& state, Event event);

    // Lines name the phase alone.
    [[nodiscard]] static std::string_view stateName(const State& state);
    [[nodiscard]] static std::string describe(Event event);
    [[nodiscard]] static std::string describe(const Effect& effect);

    // Documents the machine as a Mermaid state diagram; the programs never call it.
    [[nodiscard]] static std::string diagram();
};

template <> struct EnumTraits<ScanMachine::Event> {
    static constexpr std::array<std::string_view, 3> names{"start", "requestCancel", "finished"};
};

template <> struct EnumTraits<ScanMachine::EffectKind> {
    static constexpr std::array<std::string_view, 6> names{
        "ignored", "beginScan", "signalCancel", "commitResult", "restorePrevious", "showCancelledNotice",
    };
};

} // namespace sorvane
