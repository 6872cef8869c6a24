/*
 * Checks the scan state machine at two levels. The table test calls the reducer directly, which
 * turns a state and an event into a new state and a list of effects without keeping anything
 * itself. The ScanRun tests send events in sequence, so each step starts from the state the last
 * one left, and every step adds a line to the run's log. Effects are compared only as values, and
 * no test here carries out a scan.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "core/ScanRun.hpp"

namespace sorvane {
namespace {

using State = ScanMachine::State;
using Event = ScanMachine::Event;
using Effect = ScanMachine::Effect;
using Kind = Effect::Kind;
using enum ScanPhase;

// States are written as phase, resume, cancelRequested. While a scan is working, resume holds the
// phase it goes back to if it is cancelled.
struct Row {
    State before;
    Event event;
    State after;
    std::vector<Effect> effects;
};

// Starting copies the old phase into resume, so {done, idle, false} becomes {working, done,
// false}. A cancel request only raises the flag. The phase stays working until finished arrives,
// and the flag then decides the ending: {working, done, true} restores done and clears the flag,
// while {working, idle, false} commits and moves to done with resume untouched. An ignored event
// must leave the whole state as it was, even a resume value that no longer matters, as in {idle,
// done, false}.
TEST(ScanMachine, TransitionTable) {
    const std::vector<Row> table{
        {{idle, idle, false}, Event::start, {working, idle, false}, {Effect(Kind::beginScan)}},
        {{done, idle, false}, Event::start, {working, done, false}, {Effect(Kind::beginScan)}},
        {{idle, done, false},
         Event::requestCancel,
         {idle, done, false},
         {Effect::ignored("no scan to cancel")}},
        {{done, done, false},
         Event::requestCancel,
         {done, done, false},
         {Effect::ignored("no scan to cancel")}},
        {{idle, idle, false}, Event::finished, {idle, idle, false}, {Effect::ignored("no scan running")}},
        {{done, idle, false}, Event::finished, {done, idle, false}, {Effect::ignored("no scan running")}},
        {{working, idle, false},
         Event::start,
         {working, idle, false},
         {Effect::ignored("scan already running")}},
        {{working, done, true},
         Event::start,
         {working, done, true},
         {Effect::ignored("scan already running")}},
        {{working, done, false}, Event::requestCancel, {working, done, true}, {Effect(Kind::signalCancel)}},
        {{working, done, true}, Event::requestCancel, {working, done, true}, {Effect(Kind::signalCancel)}},
        {{working, idle, true},
         Event::finished,
         {idle, idle, false},
         {Effect(Kind::restorePrevious), Effect(Kind::showCancelledNotice)}},
        {{working, done, true},
         Event::finished,
         {done, done, false},
         {Effect(Kind::restorePrevious), Effect(Kind::showCancelledNotice)}},
        {{working, idle, false}, Event::finished, {done, idle, false}, {Effect(Kind::commitResult)}},
        {{working, done, false}, Event::finished, {done, done, false}, {Effect(Kind::commitResult)}},
    };
    for (const Row& row : table) {
        const auto result = ScanMachine::reduce(row.before, row.event);
        // Rows have no name, so the label is built from the starting state and the event. EXPECT
        // rather than ASSERT lets the loop go on, so one bad row does not hide the others.
        const std::string where =
            std::string(toRaw(row.before.phase)) + "/" + std::string(toRaw(row.before.resume)) +
            (row.before.cancelRequested ? "/cancel " : " ") + std::string(toRaw(row.event));
        EXPECT_EQ(result.state, row.after) << where;
        EXPECT_EQ(result.effects, row.effects) << where;
    }
}

TEST(ScanRun, CancelledScanRestoresThePreviousPhaseAndLogsEveryStep) {
    ScanRun run;
    EXPECT_EQ(run.state, State{});
    // With nothing recorded yet, the last transition is an empty string.
    EXPECT_EQ(run.lastTransition(), "");

    // An ignored event leaves the state alone but is still logged, with the reason in place of
    // effect names.
    EXPECT_EQ(run.send(Event::finished, "junk"), std::vector{Effect::ignored("no scan running")});
    EXPECT_EQ(run.state, State{});
    EXPECT_EQ(run.lastTransition(), "junk: idle --finished--> idle [ignored: no scan running]");

    EXPECT_EQ(run.send(Event::start, "junk"), std::vector{Effect(Kind::beginScan)});
    EXPECT_EQ(run.send(Event::requestCancel, "junk"), std::vector{Effect(Kind::signalCancel)});
    // The extra parentheses keep the preprocessor from splitting the macro argument at the comma
    // inside the braces.
    EXPECT_EQ(run.send(Event::finished, "junk"),
              (std::vector{Effect(Kind::restorePrevious), Effect(Kind::showCancelledNotice)}));
    EXPECT_EQ(run.state.phase, idle);
    // Lines are joined oldest first, with no newline after the last one.
    EXPECT_EQ(run.log.text(), "junk: idle --finished--> idle [ignored: no scan running]\n"
                              "junk: idle --start--> working [beginScan]\n"
                              "junk: working --requestCancel--> working [signalCancel]\n"
                              "junk: working --finished--> idle [restorePrevious, showCancelledNotice]");
}

// The first scan commits and reaches done. The second starts from there, so resume is done and
// cancelling leads back to done, not idle.
TEST(ScanRun, ScanStartedFromDoneEndsInDoneEitherWay) {
    ScanRun run;
    run.send(Event::start, "photos");
    EXPECT_EQ(run.send(Event::finished, "photos"), std::vector{Effect(Kind::commitResult)});
    run.send(Event::start, "photos");
    run.send(Event::requestCancel, "photos");
    run.send(Event::finished, "photos");
    // Finishing clears the cancel flag but leaves resume at done.
    EXPECT_EQ(run.state, (State{done, done, false}));
    // The phases read the same as for a committed scan, so only the effects show that this one was
    // cancelled.
    EXPECT_EQ(run.lastTransition(),
              "photos: working --finished--> done [restorePrevious, showCancelledNotice]");
}

TEST(ScanRun, ModelsCanReduceAndRecordThemselves) {
    ScanRun run;
    // Copied before run.state is overwritten, because the log line needs both the old and the new
    // state.
    const State from = run.state;
    const auto reduction = ScanMachine::reduce(from, Event::start);
    run.state = reduction.state;
    run.appendTransition("spaceMap", from, Event::start, run.state, reduction.effects);
    EXPECT_EQ(run.lastTransition(), "spaceMap: idle --start--> working [beginScan]");
}

// The cancel flag is drawn as a separate node, working_cancel, but resume is not drawn. The edge
// from working_cancel to idle therefore shows only the case of a scan started from idle; one
// started from done returns to done.
TEST(ScanMachine, Diagram) {
    EXPECT_EQ(ScanMachine::diagram(),
              "stateDiagram-v2\n"
              "    [*] --> idle\n"
              "    idle --> working: start [beginScan]\n"
              "    idle --> idle: requestCancel [ignored: no scan to cancel]\n"
              "    idle --> idle: finished [ignored: no scan running]\n"
              "    working --> working: start [ignored: scan already running]\n"
              "    working --> working_cancel: requestCancel [signalCancel]\n"
              "    working --> done: finished [commitResult]\n"
              "    working_cancel --> working_cancel: start [ignored: scan already running]\n"
              "    working_cancel --> working_cancel: requestCancel [signalCancel]\n"
              "    working_cancel --> idle: finished [restorePrevious, showCancelledNotice]\n"
              "    done --> working: start [beginScan]\n"
              "    done --> done: requestCancel [ignored: no scan to cancel]\n"
              "    done --> done: finished [ignored: no scan running]");
}

} // namespace
} // namespace sorvane
