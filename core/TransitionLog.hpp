#pragma once

#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace sorvane {

// The newest transitions of one workflow run, one line each, oldest first.
class TransitionLog {
public:
    // A negative capacity keeps nothing, like 0.
    explicit TransitionLog(int capacity);

    // Appends "label: from --event--> to [effect, effect]", drops the oldest lines beyond the capacity
    // and writes the line to the log sink at debug level under the category "state".
    void record(std::string_view label, std::string_view from, std::string_view event, std::string_view to,
                const std::vector<std::string>& effects);

    [[nodiscard]] const std::deque<std::string>& lines() const { return buffer_; }
    [[nodiscard]] int capacity() const { return capacity_; }
    // The empty text when nothing is recorded.
    [[nodiscard]] std::string lastLine() const;
    // The lines joined by line feeds, without a final one.
    [[nodiscard]] std::string text() const;

    friend bool operator==(const TransitionLog&, const TransitionLog&) = default;

private:
    std::deque<std::string> buffer_;
    int capacity_;
};

// Every run keeps this many transitions.
inline constexpr int runLogCapacity = 200;

} // namespace sorvane
