#pragma once

#include <deque>
#include <functional>
#include <optional>

#include "core/CleanRun.hpp"

namespace sorvane {

// Lets one clean-up run at a time in the whole application: a turn that arrives while another runs waits,
// first come first served. Drives a CleanRun, so every step is in its transition log. Main thread only.
class CleanupQueue {
public:
    using Turn = std::function<void()>;

    // Called after every event, so observers of the run learn of each step.
    explicit CleanupQueue(std::function<void()> changed = {}) : changed_(std::move(changed)) {}

    // The turn back when it may start now; nothing when it was queued behind the running one.
    [[nodiscard]] std::optional<Turn> enqueue(Turn turn);
    // Ends the running turn: the next waiting turn, which the caller starts, or nothing, and the run is idle
    // again.
    [[nodiscard]] std::optional<Turn> finish();

    [[nodiscard]] const CleanRun& run() const { return run_; }
    [[nodiscard]] std::size_t waiting() const { return waiters_.size(); }

private:
    std::vector<CleanMachine::Effect> send(CleanMachine::Event event);

    std::function<void()> changed_;
    CleanRun run_;
    // As many as the run's waiting count: each start that had to wait adds one, each beginNext takes one.
    std::deque<Turn> waiters_;
};

} // namespace sorvane
