#pragma once

#include <array>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/RawEnum.hpp"

namespace sorvane {

// The uninstaller's ticks, open row and running removal. Applications are identified by their
// bundle path.
struct UninstallFlow {
    // Ordered so that printed sets and effects come out the same every time.
    using AppSet = std::set<std::string>;

    enum class Phase { browsing, removing };

    struct State {
        Phase phase = Phase::browsing;
        AppSet known;                        // the last listing
        AppSet checked;                      // ticked
        std::optional<std::string> expanded; // the row whose leftovers are shown
        AppSet removing;                     // the running removal; empty while browsing

        friend bool operator==(const State&, const State&) = default;
    };

    struct Event {
        enum class Kind {
            listLoaded,
            toggleChecked,
            check,
            toggleExpanded,
            removalFinished,
            close,
            startRemoval
        };

        Kind kind = Kind::close;
        std::string app; // toggleChecked, check, toggleExpanded
        AppSet apps;     // listLoaded: the listing; removalFinished: the applications that failed

        static Event listLoaded(AppSet apps) { return Event{Kind::listLoaded, {}, std::move(apps)}; }
        static Event toggleChecked(std::string app) { return Event{Kind::toggleChecked, std::move(app), {}}; }
        // Ticks without toggling, as the file manager's hand-off does.
        static Event check(std::string app) { return Event{Kind::check, std::move(app), {}}; }
        static Event toggleExpanded(std::string app) {
            return Event{Kind::toggleExpanded, std::move(app), {}};
        }
        static Event removalFinished(AppSet failed) {
            return Event{Kind::removalFinished, {}, std::move(failed)};
        }
        static Event close() { return Event{Kind::close, {}, {}}; }
        static Event startRemoval() { return Event{Kind::startRemoval, {}, {}}; }

        friend bool operator==(const Event&, const Event&) = default;
    };

    struct Effect {
        enum class Kind { loadLeftovers, beginRemoval, showFailure, ignored, rescan };

        Kind kind = Kind::rescan;
        std::string app;     // loadLeftovers
        AppSet apps;         // beginRemoval, showFailure
        std::string message; // ignored

        static Effect loadLeftovers(std::string app) {
            return Effect{Kind::loadLeftovers, std::move(app), {}, {}};
        }
        static Effect beginRemoval(AppSet apps) {
            return Effect{Kind::beginRemoval, {}, std::move(apps), {}};
        }
        static Effect showFailure(AppSet apps) { return Effect{Kind::showFailure, {}, std::move(apps), {}}; }
        static Effect ignored(std::string message) {
            return Effect{Kind::ignored, {}, {}, std::move(message)};
        }
        static Effect rescan() { return Effect{Kind::rescan, {}, {}, {}}; }

        friend bool operator==(const Effect&, const Effect&) = default;
    };

    struct Reduction {
        State state;
        std::vector<Effect> effects;
    };

    [[nodiscard]] static Reduction reduce(const State& state, const Event& event);

    [[nodiscard]] static std::string_view stateName(const State& state);
    // The case name with its value: check("/A.app"), listLoaded(Set(["/A", "/B"])),
    // removalFinished(failed: Set([])).
    [[nodiscard]] static std::string describe(const Event& event);
    // The case name alone, or "ignored: " and the message.
    [[nodiscard]] static std::string describe(const Effect& effect);

    // Documents the machine as a Mermaid state diagram; the programs never call it.
    [[nodiscard]] static std::string diagram();
};

template <> struct EnumTraits<UninstallFlow::Phase> {
    static constexpr std::array<std::string_view, 2> names{"browsing", "removing"};
};

template <> struct EnumTraits<UninstallFlow::Event::Kind> {
    static constexpr std::array<std::string_view, 7> names{
        "listLoaded", "toggleChecked", "check", "toggleExpanded", "removalFinished", "close", "startRemoval",
    };
};

template <> struct EnumTraits<UninstallFlow::Effect::Kind> {
    static constexpr std::array<std::string_view, 5> names{
        "loadLeftovers", "beginRemoval", "showFailure", "ignored", "rescan",
    };
};

} // namespace sorvane
