#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "helper/Authorizing.hpp"
#include "helperprotocol/HelperRequest.hpp"

namespace sorvane::Approvals {

// Removing system files (rotated logs, startup items): asked every time.
inline constexpr std::string_view removeSystemFiles = "com.sorvane.Sorvane.helper.remove-system-files";
// Maintenance tasks and the memory purge: an approval may be kept for a few minutes.
inline constexpr std::string_view runTasks = "com.sorvane.Sorvane.helper.maintain";

// The longest path the prompt shows whole, in characters; longer ones lose their middle.
inline constexpr std::size_t shownPathLength = 120;

// What a task request needs approved; none for requests that change nothing and for removals, whose
// prompt is made from what they will remove.
std::optional<Approval> forTask(const HelperRequest& request);

// One thing a removal will take: a file, or a folder with every file it holds.
struct Target {
    std::string path;
    // For a folder, the files in it and in its folders, however deep.
    std::optional<std::int64_t> folderFiles;
    friend bool operator==(const Target&, const Target&) = default;
};

// The approval for removing `targets`, the first named: "count" and "first" for the rules of the
// administrator, and "removal" saying it in words, a folder as a folder with the files it holds.
Approval removal(const std::vector<Target>& targets);

// `path` as a prompt may show it: one line, every control, format, direction and invisible character
// (and every byte that is not UTF-8) written as an escape, the backslash doubled, and the middle of a
// long path left out, so that what the administrator reads is what the path is. `width` counts a character
// as one and an escape by its length.
std::string shownPath(std::string_view path, std::size_t width = shownPathLength);

} // namespace sorvane::Approvals
