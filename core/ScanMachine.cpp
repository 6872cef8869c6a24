/*
 * Pure transition function for a scan: a state and an event go in, the next state and a list of
 * effects come out, and nothing is carried out here. A start remembers the phase it left, a cancel
 * request only sets a flag, and the finish event decides between publishing and restoring. The
 * diagram is built by running the same function over sample states, so it follows any change to
 * the rules.
 */
#include "core/ScanMachine.hpp"

#include <utility>

#include "core/StateDiagram.hpp"

namespace sorvane {

using Kind = ScanMachine::Effect::Kind;

ScanMachine::Reduction ScanMachine::reduce(const State& state, Event event) {
    if (state.phase != ScanPhase::working) {
        switch (event) {
        case Event::start:
            // The phase being left becomes the resume phase: a start from done, then a cancel and
            // a finish, ends in done again, not in idle.
            return {State{ScanPhase::working, state.phase, false}, {Effect{Kind::beginScan}}};
        case Event::requestCancel:
            return {state, {Effect::ignored("no scan to cancel")}};
        case Event::finished:
            return {state, {Effect::ignored("no scan running")}};
        }
    }
    switch (event) {
    case Event::start:
        return {state, {Effect::ignored("scan already running")}};
    case Event::requestCancel:
        // The phase stays working until the finish event arrives, so no new scan can start while
        // the cancelled one winds down.
        return {State{state.phase, state.resume, true}, {Effect{Kind::signalCancel}}};
    case Event::finished:
        if (state.cancelRequested) {
            return {State{state.resume, state.resume, false},
                    {Effect{Kind::restorePrevious}, Effect{Kind::showCancelledNotice}}};
        }
        return {State{ScanPhase::done, state.resume, false}, {Effect{Kind::commitResult}}};
    }
    // Reached only by a value outside the enumerators, since each named event returns above.
    return {state, {}};
}

std::string_view ScanMachine::stateName(const State& state) {
    return toRaw(state.phase);
}

std::string ScanMachine::describe(Event event) {
    return std::string(toRaw(event));
}

std::string ScanMachine::describe(const Effect& effect) {
    return effect.describe();
}

std::string ScanMachine::diagram() {
    const auto diagramName = [](const State& state) {
        if (state.phase == ScanPhase::working && state.cancelRequested)
            return std::string("working_cancel");
        return std::string(stateName(state));
    };
    const std::vector<std::pair<std::string, State>> samples{
        {"idle", State{ScanPhase::idle, ScanPhase::idle, false}},
        {"working", State{ScanPhase::working, ScanPhase::idle, false}},
        {"working_cancel", State{ScanPhase::working, ScanPhase::idle, true}},
        {"done", State{ScanPhase::done, ScanPhase::idle, false}},
    };
    const auto events = allCases<Event>();
    return stateDiagram("idle",
                        diagramEdges<ScanMachine>(samples, {events.begin(), events.end()}, diagramName,
                                                  [](Event event) { return describe(event); }));
}

} // namespace sorvane
