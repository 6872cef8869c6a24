#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "cleanup/StoreError.hpp"
#include "core/IsoDate.hpp"

namespace sorvane {

// The health scores of past checkups in "scores.json" of the data folder: one compact JSON array of
// points in the order they were appended, kept to the `limit` most recent. Holds no points; every call
// goes to the file.
struct ScoreHistory {
    struct Point {
        TimePoint date;
        std::int64_t score = 0;

        friend bool operator==(const Point&, const Point&) = default;
    };

    std::filesystem::path file;
    std::int64_t limit = 0; // a negative limit keeps nothing, as zero does

    ScoreHistory(const std::filesystem::path& folder, std::int64_t limit)
        : file(folder / "scores.json"), limit(limit) {}

    // A missing, unreadable or malformed file (one bad point included) is empty.
    [[nodiscard]] std::vector<Point> load() const;

    // Adds the point last, drops the earliest appended beyond `limit`, creates the data folder when
    // missing and replaces the file atomically. A file that cannot be read or decoded is kept aside
    // first (see keepDamagedFileAside) rather than overwritten.
    [[nodiscard]] std::expected<void, StoreError> append(const Point& point) const;

    // The file's points, or nothing when the bytes do not decode.
    static std::optional<std::vector<Point>> decode(std::string_view bytes);

    friend bool operator==(const ScoreHistory&, const ScoreHistory&) = default;
};

} // namespace sorvane
