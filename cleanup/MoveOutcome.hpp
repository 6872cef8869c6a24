#pragma once

#include <string>
#include <utility>
#include <variant>

#include "cleanup/MoveSkipReason.hpp"

namespace sorvane {

// What became of one file of a move.
struct MoveOutcome {
    // The copy exists and was verified; the source is untouched and may go to the Trash.
    struct Moved {
        std::string newPath;
        friend bool operator==(const Moved&, const Moved&) = default;
    };
    struct Skipped {
        MoveSkipReason reason;
        friend bool operator==(const Skipped&, const Skipped&) = default;
    };
    // Copying was tried and went wrong; `message` is "no free name", "copy failed" or "size mismatch".
    struct Failed {
        std::string message;
        friend bool operator==(const Failed&, const Failed&) = default;
    };

    std::variant<Moved, Skipped, Failed> value;

    static MoveOutcome moved(std::string newPath) { return {Moved{std::move(newPath)}}; }
    static MoveOutcome skipped(MoveSkipReason reason) { return {Skipped{reason}}; }
    static MoveOutcome failed(std::string message) { return {Failed{std::move(message)}}; }

    [[nodiscard]] bool isMoved() const { return std::holds_alternative<Moved>(value); }

    friend bool operator==(const MoveOutcome&, const MoveOutcome&) = default;
};

} // namespace sorvane
