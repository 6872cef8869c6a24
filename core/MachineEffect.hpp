#pragma once

#include <string>
#include <utility>
#include <vector>

#include "core/RawEnum.hpp"

namespace sorvane {

// What a state machine whose effects carry no data asks its model to do: a kind, and for an ignored
// event the reason, which the transition log shows.
template <class K> struct MachineEffect {
    using Kind = K;

    Kind kind = Kind::ignored;
    std::string message; // why the event was ignored; empty for the other kinds

    explicit MachineEffect(Kind kind, std::string message = {}) : kind(kind), message(std::move(message)) {}
    static MachineEffect ignored(std::string message) { return MachineEffect{Kind::ignored, std::move(message)}; }

    [[nodiscard]] std::string describe() const {
        if (kind == Kind::ignored) return "ignored: " + message;
        return std::string(toRaw(kind));
    }

    friend bool operator==(const MachineEffect&, const MachineEffect&) = default;
};

template <class State, class Effect> struct MachineReduction {
    State state;
    std::vector<Effect> effects;
};

} // namespace sorvane
