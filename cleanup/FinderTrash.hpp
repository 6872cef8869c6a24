#pragma once

#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cleanup/ProcessRunning.hpp"
#include "cleanup/Trashing.hpp"

namespace sorvane {

// The Trash every clean-up uses: the desktop's shared Trash first and, when the system refuses that for lack
// of rights, the desktop's own trash tool ("gio trash"), which may reach what this process cannot.
class FinderTrash final : public Trashing {
public:
    using Primary = std::function<std::expected<void, TrashError>(const ValidatedPath& item)>;

    // How long to wait, after the tool reported success, for the item to leave its place.
    struct Settling {
        int checks = 100;
        std::chrono::milliseconds interval{100};
    };

    static constexpr std::string_view kFallbackTool = "/usr/bin/gio";
    // A tool that hangs (a stuck mount, a dialog nobody answers) must not hold every later clean-up.
    static constexpr std::chrono::seconds kFallbackTimeout{60};

    // The running user's FreedesktopTrash, and the fallback run with its time-out.
    FinderTrash();
    FinderTrash(Primary primary, std::shared_ptr<const ProcessRunning> runner);
    FinderTrash(Primary primary, std::shared_ptr<const ProcessRunning> runner, Settling settling);

    // The fallback tool is given the path, so it rests on the primary's check a moment before.
    [[nodiscard]] std::expected<void, TrashError> trash(const ValidatedPath& item) const override;

    // The path goes as an argument of its own after "--", never into a command text.
    static std::vector<std::string> fallbackArguments(const std::string& path);
    // What a failed fallback reports; the tool's own failure is not kept.
    static TrashError fallbackError();

private:
    Primary primary_;
    std::shared_ptr<const ProcessRunning> runner_;
    Settling settling_;
};

} // namespace sorvane
