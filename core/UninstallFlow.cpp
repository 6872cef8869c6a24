/*
 * Decides what each uninstaller event does to the ticks, the open row and the running removal.
 * `reduce` changes nothing outside itself: it takes a state and an event and returns the next
 * state with the effects for the caller to carry out. A removal goes from ticks through
 * `startRemoval` and the `beginRemoval` effect to `removalFinished`, which clears the selection
 * and asks for a rescan. A refused event leaves the state as it was and gives an `ignored` effect
 * with the reason. The remaining functions turn events, effects and phases into text for logs and
 * the diagram.
 */
#include "core/UninstallFlow.hpp"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <utility>

#include "core/StateDiagram.hpp"

namespace sorvane {
namespace {

using EventKind = UninstallFlow::Event::Kind;
using Effect = UninstallFlow::Effect;
using AppSet = UninstallFlow::AppSet;

// The algorithm needs both inputs sorted, which `std::set` ensures. Results come in ascending
// order, so the hint at the end keeps each insertion cheap.
AppSet intersection(const AppSet& a, const AppSet& b) {
    AppSet common;
    std::ranges::set_intersection(a, b, std::inserter(common, common.end()));
    return common;
}

// A quoted text as the log shows it: quotes and backslashes escaped, and control characters too, so
// that a path can never break a log line in two.
std::string quotedText(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        switch (c) {
        case '"':
            out.append("\\\"");
            break;
        case '\\':
            out.append("\\\\");
            break;
        case '\n':
            out.append("\\n");
            break;
        case '\r':
            out.append("\\r");
            break;
        case '\t':
            out.append("\\t");
            break;
        case '\0':
            out.append("\\0");
            break;
        default:
            // The cast matters where `char` is signed: the bytes of a multi-byte UTF-8 character
            // would be negative, count as below 0x20 and be escaped one by one.
            if (const auto byte = static_cast<unsigned char>(c); byte < 0x20 || byte == 0x7F) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u{%x}", static_cast<unsigned>(byte));
                out.append(escaped);
            } else {
                out.push_back(c);
            }
        }
    }
    out.push_back('"');
    return out;
}

std::string printed(const AppSet& apps) {
    std::string out = "Set([";
    bool first = true;
    for (const std::string& app : apps) {
        if (!first)
            out.append(", ");
        first = false;
        out.append(quotedText(app));
    }
    out.append("])");
    return out;
}

} // namespace

UninstallFlow::Reduction UninstallFlow::reduce(const State& state, const Event& event) {
    const bool removing = state.phase == Phase::removing;
    const bool known = state.known.contains(event.app);
    State next = state;

    switch (event.kind) {
    case EventKind::listLoaded:
        next.known = event.apps;
        // A tick survives only while its application is listed: ticks {/A, /B} and a listing {/B,
        // /C} leave {/B}. With the `known` test before ticking, this keeps `checked` within
        // `known`. `removing` is not narrowed, so a listing that arrives during a removal does not
        // change what its result is matched against.
        next.checked = intersection(state.checked, event.apps);
        if (state.expanded && !event.apps.contains(*state.expanded))
            next.expanded.reset();
        return {std::move(next), {}};

    case EventKind::toggleChecked:
    case EventKind::check:
        if (removing)
            return {state, {Effect::ignored("removal running")}};
        if (!known)
            return {state, {Effect::ignored("unknown app")}};
        if (state.checked.contains(event.app)) {
            // `check` on a ticked application is a request already met, so it gives no effect, not
            // even `ignored`; only the toggle goes on to untick.
            if (event.kind == EventKind::check)
                return {state, {}};
            next.checked.erase(event.app);
            return {std::move(next), {}};
        }
        next.checked.insert(event.app);
        return {std::move(next), {Effect::loadLeftovers(event.app)}};

    case EventKind::toggleExpanded:
        if (!known)
            return {state, {Effect::ignored("unknown app")}};
        // An empty `expanded` equals no path, so with no open row this goes on to open one.
        if (state.expanded == event.app) {
            next.expanded.reset();
            return {std::move(next), {}};
        }
        next.expanded = event.app;
        return {std::move(next), {Effect::loadLeftovers(event.app)}};

    case EventKind::removalFinished: {
        if (!removing)
            return {state, {Effect::ignored("no removal running")}};
        // Read from the old state, because `next.removing` is cleared below. Reported names that
        // were not part of this removal drop out.
        AppSet failed = intersection(state.removing, event.apps);
        next.phase = Phase::browsing;
        next.checked.clear();
        next.expanded.reset();
        next.removing.clear();
        std::vector<Effect> effects;
        if (!failed.empty())
            effects.push_back(Effect::showFailure(std::move(failed)));
        // Follows any failure message and is sent even when nothing failed: `known` keeps the old
        // listing until the next `listLoaded`.
        effects.push_back(Effect::rescan());
        return {std::move(next), std::move(effects)};
    }

    case EventKind::close:
        next.expanded.reset();
        return {std::move(next), {}};

    case EventKind::startRemoval:
        if (removing)
            return {state, {Effect::ignored("removal already running")}};
        if (state.checked.empty())
            return {state, {Effect::ignored("nothing ticked")}};
        next.phase = Phase::removing;
        next.removing = state.checked;
        return {std::move(next), {Effect::beginRemoval(state.checked)}};
    }
    return {state, {}};
}

std::string_view UninstallFlow::stateName(const State& state) {
    return toRaw(state.phase);
}

std::string UninstallFlow::describe(const Event& event) {
    std::string text(toRaw(event.kind));
    switch (event.kind) {
    case EventKind::toggleChecked:
    case EventKind::check:
    case EventKind::toggleExpanded:
        return text + "(" + quotedText(event.app) + ")";
    case EventKind::listLoaded:
        return text + "(" + printed(event.apps) + ")";
    case EventKind::removalFinished:
        return text + "(failed: " + printed(event.apps) + ")";
    case EventKind::close:
    case EventKind::startRemoval:
        break;
    }
    return text;
}

std::string UninstallFlow::describe(const Effect& effect) {
    if (effect.kind == Effect::Kind::ignored)
        return "ignored: " + effect.message;
    return std::string(toRaw(effect.kind));
}

std::string UninstallFlow::diagram() {
    // `/B` is ticked so that `startRemoval` is accepted and reaches the second phase; `/A` is
    // listed but unticked, so the events below can tick it.
    State browsing = reduce(State{}, Event::listLoaded({"/A", "/B"})).state;
    browsing = reduce(browsing, Event::check("/B")).state;
    const State removingState = reduce(browsing, Event::startRemoval()).state;

    const std::vector<std::pair<std::string, State>> samples{{"browsing", browsing},
                                                             {"removing", removingState}};
    const std::vector<Event> events{
        Event::listLoaded({"/A"}),
        Event::toggleChecked("/A"),
        Event::check("/A"),
        Event::toggleExpanded("/A"),
        Event::close(),
        Event::startRemoval(),
        Event::removalFinished({"/A"}),
    };
    return stateDiagram("browsing",
                        diagramEdges<UninstallFlow>(
                            samples, events, [](const State& state) { return std::string(stateName(state)); },
                            [](const Event& event) { return std::string(toRaw(event.kind)); }));
}

} // namespace sorvane
