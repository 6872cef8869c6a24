#pragma once

#include <concepts>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/TransitionLog.hpp"

namespace sorvane {

// A machine is a struct of types and static functions: State (its value-initialised form is the
// initial state), Event, Effect, Reduction {state, effects}, reduce, stateName and describe.
template <class Machine>
concept WorkflowMachine = requires(const typename Machine::State& state, const typename Machine::Event& event,
                                   const typename Machine::Effect& effect) {
    { Machine::reduce(state, event) } -> std::same_as<typename Machine::Reduction>;
    { Machine::stateName(state) } -> std::convertible_to<std::string_view>;
    { Machine::describe(event) } -> std::convertible_to<std::string>;
    { Machine::describe(effect) } -> std::convertible_to<std::string>;
};

// A machine's current state with the log of how it got there. A plain value owned by one model and
// changed on its thread only.
template <WorkflowMachine Machine> struct WorkflowRun {
    using State = typename Machine::State;
    using Event = typename Machine::Event;
    using Effect = typename Machine::Effect;

    State state{};
    TransitionLog log{runLogCapacity};

    // Reduces, stores the new state, records the line and hands the effects to the caller to carry out.
    std::vector<Effect> send(const Event& event, std::string_view label) {
        const State from = state;
        auto reduction = Machine::reduce(state, event);
        state = std::move(reduction.state);
        appendTransition(label, from, event, state, reduction.effects);
        return std::move(reduction.effects);
    }

    // For a model that reduces and stores the state itself.
    void appendTransition(std::string_view label, const State& from, const Event& event, const State& to,
                          const std::vector<Effect>& effects) {
        std::vector<std::string> effectTexts;
        effectTexts.reserve(effects.size());
        for (const Effect& effect : effects)
            effectTexts.push_back(Machine::describe(effect));
        log.record(label, Machine::stateName(from), Machine::describe(event), Machine::stateName(to),
                   effectTexts);
    }

    // The empty text before the first transition.
    [[nodiscard]] std::string lastTransition() const { return log.lastLine(); }

    friend bool operator==(const WorkflowRun&, const WorkflowRun&) = default;
};

} // namespace sorvane
