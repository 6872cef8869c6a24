#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cleanup/MoveOutcome.hpp"

namespace sorvane {

struct MoveResult {
    struct Record {
        std::string path;
        MoveOutcome outcome;
        friend bool operator==(const Record&, const Record&) = default;
    };

    // One per item, in item order.
    std::vector<Record> records;
    std::int64_t movedBytes = 0;
    // Sources whose copy was verified, in item order: only these may go to the Trash.
    std::vector<std::string> safeToTrash;

    friend bool operator==(const MoveResult&, const MoveResult&) = default;
};

} // namespace sorvane
