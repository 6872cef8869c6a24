/*
 * Decides the next state and effect for each event in a queue of clean-ups, without carrying out
 * any work itself. A start begins a run from idle or done, but during a run it only raises the
 * waiting count. Each finish passes the turn to a waiting caller or, when none is left, moves to
 * done, where the result stays until a dismissal or a new start.
 */
#include "core/CleanMachine.hpp"

#include "core/StateDiagram.hpp"

namespace sorvane {

using Kind = CleanMachine::Effect::Kind;

CleanMachine::Reduction CleanMachine::reduce(const State& state, Event event) {
    switch (state.phase) {
    case CleanPhase::idle:
    case CleanPhase::done:
        switch (event) {
        case Event::start:
            return {State{CleanPhase::working, 0}, {Effect{Kind::beginClean}}};
        case Event::finished:
            return {state, {Effect::ignored("no clean running")}};
        case Event::dismiss:
            // The one event that idle and done treat differently.
            if (state.phase == CleanPhase::idle)
                return {state, {Effect::ignored("no result to dismiss")}};
            return {State{CleanPhase::idle, state.waiting}, {Effect{Kind::clearResult}}};
        }
        break;
    case CleanPhase::working:
        switch (event) {
        case Event::start:
            return {State{CleanPhase::working, state.waiting + 1}, {Effect{Kind::waitForTurn}}};
        case Event::finished:
            if (state.waiting <= 0)
                return {State{CleanPhase::done, state.waiting}, {Effect{Kind::showResult}}};
            // The phase stays working between turns, so a start arriving then queues too. With two
            // waiting, three finishes give one, zero, then done.
            return {State{CleanPhase::working, state.waiting - 1}, {Effect{Kind::beginNext}}};
        case Event::dismiss:
            return {state, {Effect::ignored("clean still running")}};
        }
        break;
    }
    return {state, {}};
}

std::string_view CleanMachine::stateName(const State& state) {
    return toRaw(state.phase);
}

std::string CleanMachine::describe(Event event) {
    return std::string(toRaw(event));
}

std::string CleanMachine::describe(const Effect& effect) {
    return effect.describe();
}

std::string CleanMachine::diagram() {
    // Working is drawn as two nodes because a finish leads to done with nobody waiting, but back
    // to working otherwise.
    const auto diagramName = [](const State& state) {
        if (state.phase == CleanPhase::working && state.waiting >= 1)
            return std::string("working_waiting");
        return std::string(stateName(state));
    };
    const std::vector<std::pair<std::string, State>> samples{
        {"idle", State{CleanPhase::idle, 0}},
        {"working", State{CleanPhase::working, 0}},
        {"working_waiting", State{CleanPhase::working, 1}},
        {"done", State{CleanPhase::done, 0}},
    };
    const auto events = allCases<Event>();
    return stateDiagram("idle",
                        diagramEdges<CleanMachine>(samples, {events.begin(), events.end()}, diagramName,
                                                   [](Event event) { return describe(event); }));
}

} // namespace sorvane
