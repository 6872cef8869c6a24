/*
 * Checks a state machine that lets one clean run at a time while further ones wait for their turn.
 * CleanMachine::reduce() takes a state, made of a phase and a waiting count, and an event, and
 * returns the next state with the effects to carry out. CleanRun keeps such a state between calls
 * to send() and logs each transition under the name its caller passes. The diagram test pins the
 * same transitions as Mermaid text.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "core/CleanRun.hpp"

namespace sorvane {
namespace {

using State = CleanMachine::State;
using Event = CleanMachine::Event;
using Effect = CleanMachine::Effect;
using Kind = Effect::Kind;
using enum CleanPhase;

TEST(CleanMachine, TransitionTable) {
    struct Row {
        State before;
        Event event;
        State after;
        std::vector<Effect> effects;
    };
    // The count leaves out the clean that is running, so {working, 1} goes to {working, 0} on
    // finished, and only a count of zero or less leads to done. Events sent from {idle, 0} never
    // reach -1 or {done, 2}; those rows pin that start resets the count while dismiss keeps it.
    const std::vector<Row> table{
        {{idle, 0}, Event::start, {working, 0}, {Effect(Kind::beginClean)}},
        {{idle, 0}, Event::finished, {idle, 0}, {Effect::ignored("no clean running")}},
        {{idle, 0}, Event::dismiss, {idle, 0}, {Effect::ignored("no result to dismiss")}},
        {{working, 0}, Event::start, {working, 1}, {Effect(Kind::waitForTurn)}},
        {{working, 2}, Event::start, {working, 3}, {Effect(Kind::waitForTurn)}},
        {{working, 0}, Event::finished, {done, 0}, {Effect(Kind::showResult)}},
        {{working, -1}, Event::finished, {done, -1}, {Effect(Kind::showResult)}},
        {{working, 1}, Event::finished, {working, 0}, {Effect(Kind::beginNext)}},
        {{working, 3}, Event::finished, {working, 2}, {Effect(Kind::beginNext)}},
        {{working, 1}, Event::dismiss, {working, 1}, {Effect::ignored("clean still running")}},
        {{done, 0}, Event::start, {working, 0}, {Effect(Kind::beginClean)}},
        {{done, 2}, Event::start, {working, 0}, {Effect(Kind::beginClean)}},
        {{done, 0}, Event::finished, {done, 0}, {Effect::ignored("no clean running")}},
        {{done, 2}, Event::dismiss, {idle, 2}, {Effect(Kind::clearResult)}},
    };
    for (const Row& row : table) {
        const auto result = CleanMachine::reduce(row.before, row.event);
        // Names the failing row by its input, such as "working/2 start".
        const std::string where = std::string(toRaw(row.before.phase)) + "/" +
                                  std::to_string(row.before.waiting) + " " + std::string(toRaw(row.event));
        EXPECT_EQ(result.state, row.after) << where;
        EXPECT_EQ(result.effects, row.effects) << where;
    }
}

TEST(CleanRun, LetsQueuedCleanupsThroughOneByOne) {
    CleanRun run;
    EXPECT_EQ(run.state, (State{idle, 0}));
    std::vector<Effect> effects;
    // The count goes 0, 1, 2 with the three starts and 1, 0 with the first two finishes; the third
    // finds nobody waiting and shows the result.
    for (const Event event :
         {Event::start, Event::start, Event::start, Event::finished, Event::finished, Event::finished}) {
        for (const Effect& effect : run.send(event, "clean"))
            effects.push_back(effect);
    }
    EXPECT_EQ(effects,
              (std::vector{Effect(Kind::beginClean), Effect(Kind::waitForTurn), Effect(Kind::waitForTurn),
                           Effect(Kind::beginNext), Effect(Kind::beginNext), Effect(Kind::showResult)}));
    EXPECT_EQ(run.state, (State{done, 0}));
    // Index 1 is the second start. The log names phases only, so the count's step from 0 to 1
    // shows just in the effect.
    EXPECT_EQ(run.log.lines()[1], "clean: working --start--> working [waitForTurn]");
    EXPECT_EQ(run.lastTransition(), "clean: working --finished--> done [showResult]");

    run.send(Event::dismiss, "junkClean");
    EXPECT_EQ(run.lastTransition(), "junkClean: done --dismiss--> idle [clearResult]");
    // An ignored event leaves the state alone but is still logged, with its reason.
    run.send(Event::dismiss, "junkClean");
    EXPECT_EQ(run.lastTransition(), "junkClean: idle --dismiss--> idle [ignored: no result to dismiss]");
}

TEST(CleanMachine, Diagram) {
    // working_waiting stands for working with a count above zero. Its finished edge shows the step
    // from a count of 1; from 3 the machine would still have two waiting. The text is compared
    // whole, so a changed reason or edge order must be changed here too.
    EXPECT_EQ(CleanMachine::diagram(),
              "stateDiagram-v2\n"
              "    [*] --> idle\n"
              "    idle --> working: start [beginClean]\n"
              "    idle --> idle: finished [ignored: no clean running]\n"
              "    idle --> idle: dismiss [ignored: no result to dismiss]\n"
              "    working --> working_waiting: start [waitForTurn]\n"
              "    working --> done: finished [showResult]\n"
              "    working --> working: dismiss [ignored: clean still running]\n"
              "    working_waiting --> working_waiting: start [waitForTurn]\n"
              "    working_waiting --> working: finished [beginNext]\n"
              "    working_waiting --> working_waiting: dismiss [ignored: clean still running]\n"
              "    done --> working: start [beginClean]\n"
              "    done --> done: finished [ignored: no clean running]\n"
              "    done --> idle: dismiss [clearResult]");
}

} // namespace
} // namespace sorvane
