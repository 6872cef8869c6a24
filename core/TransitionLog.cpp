/*
 * Formats each transition as one line, sends it to the debug log and keeps it in a bounded queue.
 * The readers work on that queue alone, so they see no more than the newest lines within the
 * capacity.
 */
#include "core/TransitionLog.hpp"

#include <algorithm>
#include <cstddef>
#include <utility>

#include "core/Log.hpp"

namespace sorvane {

// Clamping matters because the capacity is later cast to an unsigned size, where -1 would become a
// huge limit.
TransitionLog::TransitionLog(int capacity) : capacity_(std::max(capacity, 0)) {}

void TransitionLog::record(std::string_view label, std::string_view from, std::string_view event,
                           std::string_view to, const std::vector<std::string>& effects) {
    std::string line;
    line.append(label).append(": ").append(from).append(" --").append(event).append("--> ").append(to);
    line.append(" [");
    for (std::size_t i = 0; i < effects.size(); ++i) {
        if (i > 0)
            line.append(", ");
        line.append(effects[i]);
    }
    line.append("]");
    logDebug("state", line);

    // The line is moved from here, so it has to be logged first.
    buffer_.push_back(std::move(line));
    const auto limit = static_cast<std::size_t>(capacity_);
    if (buffer_.size() > limit) {
        // With capacity 2 and a third line just added, the one oldest line goes; with capacity 0
        // the new line itself is dropped, though already logged.
        buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(buffer_.size() - limit));
    }
}

std::string TransitionLog::lastLine() const {
    return buffer_.empty() ? std::string() : buffer_.back();
}

std::string TransitionLog::text() const {
    std::string joined;
    for (std::size_t i = 0; i < buffer_.size(); ++i) {
        if (i > 0)
            joined.push_back('\n');
        joined.append(buffer_[i]);
    }
    return joined;
}

} // namespace sorvane
