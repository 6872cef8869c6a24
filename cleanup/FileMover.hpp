#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cleanup/FileCopier.hpp"
#include "cleanup/MoveItem.hpp"
#include "cleanup/MoveResult.hpp"
#include "core/FileSystem.hpp"

namespace sorvane {

// Copies picked files into a chosen folder and verifies each copy. It never removes a source: the caller
// sends `safeToTrash` through the ordinary clean-up, so a move can always be undone from the Trash.
struct FileMover {
    std::string home;
    std::shared_ptr<const FileSystem> fileSystem;
    std::shared_ptr<const FileCopier> copier;
    std::function<std::optional<std::int64_t>(const std::string&)> freeBytes;

    // One file after the other; every item gets a record, nothing is thrown. `isCancelled` is asked before
    // each file and between the chunks of one.
    [[nodiscard]] MoveResult move(const std::vector<MoveItem>& items, const std::string& destination,
                                  const std::function<bool()>& isCancelled) const;
};

// Room the move leaves on the target volume beyond the file itself.
inline constexpr std::int64_t kMoveSpaceMargin = 100'000'000;
// Candidates tried for a free name: the name itself, then "name 2.ext" up to "name 100.ext".
inline constexpr int kMoveNameCandidates = 100;

// The candidate name `number` (from 1) for `name`.
[[nodiscard]] std::string moveCandidateName(const std::string& name, int number);

} // namespace sorvane
