#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cleanup/StoreError.hpp"
#include "cleanup/TrashedItem.hpp"
#include "core/IsoDate.hpp"

namespace sorvane {

// The history of clean-ups in "activity.log" of the data folder: one JSON object per line, oldest
// first, with one rotated predecessor "activity.log.1" that nothing reads. Holds no entries; every call
// goes to the file.
struct ActivityLog {
    // One finished clean-up. The kind is the writer's word ("junk", "uninstall", …); the log accepts any.
    struct Entry {
        TimePoint date;
        std::string kind;
        std::int64_t removedItems = 0; // or would be removed, in a dry run
        std::int64_t freedBytes = 0;
        std::int64_t skippedItems = 0;
        bool dryRun = false;
        std::optional<std::string> detail;
        // Of `removedItems`, the applications an uninstall removed (the rest went with them); written only
        // when above zero, so a line without it reads as before.
        std::int64_t removedApps = 0;
        // Moved to the Trash rather than freed; written only when above zero, as older lines lack it.
        std::int64_t trashedBytes = 0;
        // Of the skipped items, those kept because they were no longer what was listed ("changed").
        std::int64_t changedItems = 0;
        // The items that went to the Trash, where they lie; older lines have none, and what they moved can
        // no longer be found there.
        std::vector<TrashedItem> trashed{};

        friend bool operator==(const Entry&, const Entry&) = default;
    };

    std::filesystem::path file;
    std::int64_t maxBytes = 0; // a larger file is rotated before the next append

    ActivityLog(const std::filesystem::path& folder, std::int64_t maxBytes)
        : file(folder / "activity.log"), maxBytes(maxBytes) {}

    [[nodiscard]] std::filesystem::path rotatedFile() const;

    // Appends one line, creating the data folder and rotating first when the file is larger than
    // `maxBytes`. The date is written in whole seconds. Appends from several processes never overwrite
    // one another, and a line is never joined to an earlier line that lacks its line feed.
    [[nodiscard]] std::expected<void, StoreError> append(const Entry& entry) const;

    // The entries of the current file in file order; a missing or unreadable file is empty, and a line
    // that does not decode is skipped.
    [[nodiscard]] std::vector<Entry> entries() const;

    // One line's entry (without its line feed), or nothing when it does not decode.
    static std::optional<Entry> decodeLine(std::string_view line);
    // One line's text, without its line feed.
    static std::expected<std::string, EncodingError> encodeLine(const Entry& entry);

    friend bool operator==(const ActivityLog&, const ActivityLog&) = default;
};

} // namespace sorvane
