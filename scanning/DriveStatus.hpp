#pragma once

#include <array>
#include <string_view>

#include "core/RawEnum.hpp"

namespace sorvane {

// The verdict on a drive's health log. The raw texts are stored (the last seen start-up drive
// status), so they are a format. `unknown` covers a drive without a readable log and every volume
// other than the start-up volume.
enum class DriveStatus {
    healthy,
    issues,
    critical,
    unknown,
};

template <> struct EnumTraits<DriveStatus> {
    static constexpr std::array<std::string_view, 4> names{"healthy", "issues", "critical", "unknown"};
};

// Rank for "did it get worse": `unknown` ranks with `healthy`, so losing the log never warns.
constexpr int severity(DriveStatus status) {
    switch (status) {
    case DriveStatus::issues:
        return 1;
    case DriveStatus::critical:
        return 2;
    case DriveStatus::healthy:
    case DriveStatus::unknown:
        break;
    }
    return 0;
}

// One reason behind a drive's status; screens build their text keys from the raw texts.
// `smartFailing` belongs to the vocabulary although no assessment rule produces it.
enum class DriveIssue {
    spare,
    temperature,
    reliability,
    readOnly,
    worn,
    mediaErrors,
    smartFailing,
};

template <> struct EnumTraits<DriveIssue> {
    static constexpr std::array<std::string_view, 7> names{
        "spare", "temperature", "reliability", "readOnly", "worn", "mediaErrors", "smartFailing",
    };
};

} // namespace sorvane
