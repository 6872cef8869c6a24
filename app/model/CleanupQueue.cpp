#include "app/model/CleanupQueue.hpp"

#include <algorithm>

namespace sorvane {
namespace {

bool contains(const std::vector<CleanMachine::Effect>& effects, CleanMachine::Effect::Kind kind) {
    return std::ranges::any_of(effects,
                               [kind](const CleanMachine::Effect& effect) { return effect.kind == kind; });
}

} // namespace

std::optional<CleanupQueue::Turn> CleanupQueue::enqueue(Turn turn) {
    if (contains(send(CleanMachine::Event::start), CleanMachine::Effect::Kind::waitForTurn)) {
        waiters_.push_back(std::move(turn));
        return std::nullopt;
    }
    return turn;
}

std::optional<CleanupQueue::Turn> CleanupQueue::finish() {
    std::optional<Turn> next;
    if (contains(send(CleanMachine::Event::finished), CleanMachine::Effect::Kind::beginNext) &&
        !waiters_.empty()) {
        next = std::move(waiters_.front());
        waiters_.pop_front();
    }
    // Done only for the instant between the last clean-up and its dismissal.
    if (run_.state.phase == CleanPhase::done) send(CleanMachine::Event::dismiss);
    return next;
}

std::vector<CleanMachine::Effect> CleanupQueue::send(CleanMachine::Event event) {
    // The run's log writes each transition to the "state" category.
    auto effects = run_.send(event, "clean");
    if (changed_) changed_();
    return effects;
}

} // namespace sorvane
