#pragma once

#include <atomic>

namespace sorvane {

// Shared by a running scan or move, which polls it, and the control that stops it; hold it through a
// std::shared_ptr. Safe from any thread.
class CancelFlag final {
public:
    CancelFlag() = default;
    CancelFlag(const CancelFlag&) = delete;
    CancelFlag& operator=(const CancelFlag&) = delete;

    void cancel() noexcept { cancelled_.store(true, std::memory_order_release); }
    // For a model that reuses one flag for successive runs.
    void reset() noexcept { cancelled_.store(false, std::memory_order_release); }
    [[nodiscard]] bool isCancelled() const noexcept { return cancelled_.load(std::memory_order_acquire); }

private:
    std::atomic<bool> cancelled_{false};
};

} // namespace sorvane
