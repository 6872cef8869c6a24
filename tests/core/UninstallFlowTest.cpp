/*
 * Checks the state machine behind choosing apps and removing them. The reducer is tested on its
 * own with a table of before and after states, then UninstallFlowRun is taken through a whole
 * removal, from loading the list to the finished event, with its log checked along the way. The
 * remaining tests pin the texts that the log lines and the diagram are made of. A removal works on
 * its own set of apps, apart from the ticks, and that set is what reported failures are measured
 * against.
 */
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

#include "core/UninstallFlowRun.hpp"

namespace sorvane {
namespace {

using State = UninstallFlow::State;
using Event = UninstallFlow::Event;
using Effect = UninstallFlow::Effect;
using Apps = UninstallFlow::AppSet;
using enum UninstallFlow::Phase;

// Leaves the removal set empty, as the table expects in every browsing state.
State browsingWith(Apps known, Apps checked = {}, std::optional<std::string> expanded = {}) {
    return State{browsing, std::move(known), std::move(checked), std::move(expanded), {}};
}

// Takes the removal set separately from the ticks, because a list loaded during a removal can
// change one and not the other.
State removingWith(Apps known, Apps checked, std::optional<std::string> expanded, Apps removal) {
    return State{removing, std::move(known), std::move(checked), std::move(expanded), std::move(removal)};
}

// The order of the reducer's checks shows in the reasons it gives. Ticking /Z during a removal
// reports the running removal, not the unknown app, and starting again with nothing ticked reports
// that a removal is already running.
TEST(UninstallFlow, TransitionTable) {
    struct Row {
        const char* name;
        State before;
        Event event;
        State after;
        std::vector<Effect> effects;
    };
    const State ab = browsingWith({"/A", "/B"});
    const State abTickedA = browsingWith({"/A", "/B"}, {"/A"});
    // The state that starting a removal must produce from /A ticked and /B open: the ticks are
    // copied into the removal set, and both they and the open row stay.
    const State running = removingWith({"/A", "/B"}, {"/A"}, "/B", {"/A"});
    // A new list cuts the ticks down to listed apps: /A and /B ticked, with /B and /C loaded,
    // leaves /B. The removal set is not cut, so it still holds /A when /A is gone from the list.
    // When a removal finishes, reported failures are cut down to that set: /B and /C reported for
    // a removal of /A and /B shows only /B. With none left, showFailure is dropped but rescan
    // still follows, and ticks, open row and removal set are all cleared. Rows can be opened and
    // closed during a removal, unlike ticks, and leftovers are loaded only when a row is newly
    // ticked or opened.
    const std::vector<Row> table{
        {"listLoaded drops gone ticks and the gone open row",
         browsingWith({"/A", "/B"}, {"/A", "/B"}, "/A"),
         Event::listLoaded({"/B", "/C"}),
         browsingWith({"/B", "/C"}, {"/B"}),
         {}},
        {"listLoaded keeps a listed open row and never touches the removal",
         running,
         Event::listLoaded({"/B"}),
         removingWith({"/B"}, {}, "/B", {"/A"}),
         {}},
        {"toggleChecked while removing",
         running,
         Event::toggleChecked("/Z"),
         running,
         {Effect::ignored("removal running")}},
        {"toggleChecked unknown", ab, Event::toggleChecked("/Z"), ab, {Effect::ignored("unknown app")}},
        {"toggleChecked unticks", abTickedA, Event::toggleChecked("/A"), ab, {}},
        {"toggleChecked ticks", ab, Event::toggleChecked("/A"), abTickedA, {Effect::loadLeftovers("/A")}},
        {"check while removing", running, Event::check("/B"), running, {Effect::ignored("removal running")}},
        {"check unknown", ab, Event::check("/Z"), ab, {Effect::ignored("unknown app")}},
        {"check ticked", abTickedA, Event::check("/A"), abTickedA, {}},
        {"check ticks", ab, Event::check("/A"), abTickedA, {Effect::loadLeftovers("/A")}},
        {"toggleExpanded unknown",
         running,
         Event::toggleExpanded("/Z"),
         running,
         {Effect::ignored("unknown app")}},
        {"toggleExpanded closes the open row",
         running,
         Event::toggleExpanded("/B"),
         removingWith({"/A", "/B"}, {"/A"}, {}, {"/A"}),
         {}},
        {"toggleExpanded opens while removing",
         running,
         Event::toggleExpanded("/A"),
         removingWith({"/A", "/B"}, {"/A"}, "/A", {"/A"}),
         {Effect::loadLeftovers("/A")}},
        {"toggleExpanded opens",
         ab,
         Event::toggleExpanded("/B"),
         browsingWith({"/A", "/B"}, {}, "/B"),
         {Effect::loadLeftovers("/B")}},
        {"removalFinished while browsing",
         abTickedA,
         Event::removalFinished({"/A"}),
         abTickedA,
         {Effect::ignored("no removal running")}},
        {"removalFinished with failures",
         removingWith({"/A", "/B"}, {"/A", "/B"}, "/A", {"/A", "/B"}),
         Event::removalFinished({"/B", "/C"}),
         ab,
         {Effect::showFailure({"/B"}), Effect::rescan()}},
        {"removalFinished without failures of its own",
         running,
         Event::removalFinished({"/C"}),
         ab,
         {Effect::rescan()}},
        {"close while browsing",
         browsingWith({"/A"}, {"/A"}, "/A"),
         Event::close(),
         browsingWith({"/A"}, {"/A"}),
         {}},
        {"close while removing", running, Event::close(), removingWith({"/A", "/B"}, {"/A"}, {}, {"/A"}), {}},
        {"startRemoval while removing",
         removingWith({"/A"}, {}, {}, {"/A"}),
         Event::startRemoval(),
         removingWith({"/A"}, {}, {}, {"/A"}),
         {Effect::ignored("removal already running")}},
        {"startRemoval with nothing ticked",
         ab,
         Event::startRemoval(),
         ab,
         {Effect::ignored("nothing ticked")}},
        {"startRemoval",
         browsingWith({"/A", "/B"}, {"/A"}, "/B"),
         Event::startRemoval(),
         running,
         {Effect::beginRemoval({"/A"})}},
    };
    for (const Row& row : table) {
        const auto result = UninstallFlow::reduce(row.before, row.event);
        EXPECT_EQ(result.state, row.after) << row.name;
        EXPECT_EQ(result.effects, row.effects) << row.name;
    }
}

// Paths are quoted, with quotes, backslashes and control characters escaped, so a path holding a
// newline still gives a single log line. Letters such as é stay as they are. Sets print in sorted
// order, so /B, /A comes out as /A, /B and the text does not depend on how the set was written.
// Events without data are just their name.
TEST(UninstallFlow, EventTexts) {
    const std::vector<std::pair<Event, std::string>> cases{
        {Event::check("/Applications/A.app"), R"(check("/Applications/A.app"))"},
        {Event::toggleChecked(R"(/x"y\z)"), R"(toggleChecked("/x\"y\\z"))"},
        {Event::toggleExpanded("/a\nb\x01"), R"(toggleExpanded("/a\nb\u{1}"))"},
        {Event::toggleExpanded("/Café"), R"(toggleExpanded("/Café"))"},
        {Event::listLoaded({"/B", "/A"}), R"(listLoaded(Set(["/A", "/B"])))"},
        {Event::listLoaded({}), "listLoaded(Set([]))"},
        {Event::removalFinished({"/B"}), R"(removalFinished(failed: Set(["/B"])))"},
        {Event::close(), "close"},
        {Event::startRemoval(), "startRemoval"},
    };
    for (const auto& [event, text] : cases)
        EXPECT_EQ(UninstallFlow::describe(event), text);
    // Effects print without their data, except that ignored gives its reason.
    EXPECT_EQ(UninstallFlow::describe(Effect::beginRemoval({"/A"})), "beginRemoval");
    EXPECT_EQ(UninstallFlow::describe(Effect::ignored("unknown app")), "ignored: unknown app");
}

TEST(UninstallFlowRun, RemovalRoundTrip) {
    UninstallFlowRun run;
    EXPECT_EQ(run.state, State{});
    // No list has been loaded, so no app is known yet and even a valid path is refused.
    EXPECT_EQ(run.send(Event::check("/A"), "uninstallFlow"), std::vector{Effect::ignored("unknown app")});
    run.send(Event::listLoaded({"/A", "/B"}), "uninstallFlow");
    EXPECT_EQ(run.send(Event::toggleChecked("/A"), "uninstallFlow"),
              std::vector{Effect::loadLeftovers("/A")});
    // The second toggle takes the tick away again and has nothing to load.
    EXPECT_TRUE(run.send(Event::toggleChecked("/A"), "uninstallFlow").empty());
    EXPECT_TRUE(run.state.checked.empty());

    run.send(Event::check("/A"), "uninstallFlow");
    run.send(Event::check("/B"), "uninstallFlow");
    EXPECT_EQ(run.send(Event::startRemoval(), "uninstallFlow"),
              std::vector{Effect::beginRemoval({"/A", "/B"})});
    EXPECT_EQ(run.lastTransition(), "uninstallFlow: browsing --startRemoval--> removing [beginRemoval]");
    EXPECT_EQ(run.send(Event::toggleChecked("/A"), "uninstallFlow"),
              std::vector{Effect::ignored("removal running")});
    // /C was not part of this removal, so it is left out of the failure shown.
    EXPECT_EQ(run.send(Event::removalFinished({"/B", "/C"}), "uninstallFlow"),
              (std::vector{Effect::showFailure({"/B"}), Effect::rescan()}));
    // The log keeps the event as it was sent, so /C appears here although the effect dropped it.
    EXPECT_EQ(
        run.lastTransition(),
        R"(uninstallFlow: removing --removalFinished(failed: Set(["/B", "/C"]))--> browsing [showFailure, rescan])");
    // The known apps stay as they were, /A included, until another list is loaded; the effect only
    // asks for the rescan.
    EXPECT_EQ(run.state, browsingWith({"/A", "/B"}));

    // Closing with no open row changes nothing, yet it counts as handled: the log shows an empty
    // effect list, not an ignored reason.
    run.send(Event::close(), "uninstallFlow");
    EXPECT_EQ(run.lastTransition(), "uninstallFlow: browsing --close--> browsing []");
    EXPECT_EQ(run.log.lines().front(),
              R"(uninstallFlow: browsing --check("/A")--> browsing [ignored: unknown app])");
}

// Each phase and event pair gets one edge, so outcomes that depend on the data are not all drawn.
// Toggling shows loadLeftovers although unticking or closing a row has no effect, and
// removalFinished shows rescan without the showFailure that comes before it when apps failed. A
// change to such a case can leave this text the same, so the table has to cover it.
TEST(UninstallFlow, Diagram) {
    EXPECT_EQ(UninstallFlow::diagram(),
              "stateDiagram-v2\n"
              "    [*] --> browsing\n"
              "    browsing --> browsing: listLoaded []\n"
              "    browsing --> browsing: toggleChecked [loadLeftovers]\n"
              "    browsing --> browsing: check [loadLeftovers]\n"
              "    browsing --> browsing: toggleExpanded [loadLeftovers]\n"
              "    browsing --> browsing: close []\n"
              "    browsing --> removing: startRemoval [beginRemoval]\n"
              "    browsing --> browsing: removalFinished [ignored: no removal running]\n"
              "    removing --> removing: listLoaded []\n"
              "    removing --> removing: toggleChecked [ignored: removal running]\n"
              "    removing --> removing: check [ignored: removal running]\n"
              "    removing --> removing: toggleExpanded [loadLeftovers]\n"
              "    removing --> removing: close []\n"
              "    removing --> removing: startRemoval [ignored: removal already running]\n"
              "    removing --> browsing: removalFinished [rescan]");
}

} // namespace
} // namespace sorvane
