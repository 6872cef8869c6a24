#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/RawEnum.hpp"

namespace sorvane {

// What one guarded deletion removed, freed and left in place.
struct DeleteReport {
    struct SkipReason {
        enum class Kind {
            error,            // errorNumber: a system call failed
            changedSinceScan, // the entry is gone or no longer the file that was checked
            crossDevice,      // another file system or mount than the validated root's
            sipProtected,     // the system-restricted flag (never set on Linux)
            immutable,        // immutable or append-only
            tooDeep,          // deeper than the depth limit
            cancelled,        // cancellation was asked on entering the folder
        };
        Kind kind = Kind::error;
        std::int32_t errorNumber = 0; // for `error` only

        SkipReason() = default;
        // Implicit, so a case without payload reads as its name.
        SkipReason(Kind kind, std::int32_t errorNumber = 0) : kind(kind), errorNumber(errorNumber) {}

        static SkipReason error(int number) { return {Kind::error, static_cast<std::int32_t>(number)}; }

        // The case name, or "error(13)".
        [[nodiscard]] std::string description() const;

        friend bool operator==(const SkipReason&, const SkipReason&) = default;
    };

    struct Skip {
        // For showing, not for finding again: a name that is not UTF-8 appears repaired.
        std::string path;
        SkipReason reason;

        friend bool operator==(const Skip&, const Skip&) = default;
    };

    // Files, links, other entries and folders removed, or that a dry run would remove.
    std::int64_t removedEntries = 0;
    // Allocated bytes of removed regular files whose last link went with them.
    std::int64_t freedBytes = 0;
    std::vector<Skip> skipped;

    [[nodiscard]] bool isComplete() const { return skipped.empty(); }

    friend bool operator==(const DeleteReport&, const DeleteReport&) = default;
};

template <> struct EnumTraits<DeleteReport::SkipReason::Kind> {
    static constexpr std::array<std::string_view, 7> names{
        "error", "changedSinceScan", "crossDevice", "sipProtected", "immutable", "tooDeep", "cancelled",
    };
};

} // namespace sorvane
