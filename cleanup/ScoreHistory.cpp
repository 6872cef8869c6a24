/*
 * Keeps a bounded list of dated scores in one JSON file, oldest first in the order they were
 * appended. Both load and append go through decode, which accepts the whole array or nothing.
 * Where load answers an empty list for a damaged file, append notes the damage, so it can keep
 * that file aside before writing the new one.
 */
#include "cleanup/ScoreHistory.hpp"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "cleanup/DamagedFile.hpp"
#include "core/AtomicFile.hpp"
#include "core/BoundedJson.hpp"
#include "core/FileContents.hpp"
#include "core/JsonText.hpp"

namespace sorvane {

std::optional<std::vector<ScoreHistory::Point>> ScoreHistory::decode(std::string_view bytes) {
    const auto json = parseBoundedJson(bytes);
    if (!json || !json->is_array())
        return std::nullopt;
    std::vector<Point> points;
    points.reserve(json->size());
    for (const auto& element : *json) {
        if (!element.is_object())
            return std::nullopt;
        const auto date = element.find("date");
        const auto score = element.find("score");
        // Both iterators are checked before the date is used, since reading through an end
        // iterator is undefined.
        if (date == element.end() || score == element.end() || !date->is_string())
            return std::nullopt;
        const auto parsedDate = parseIsoDate(date->get_ref<const std::string&>());
        if (!parsedDate)
            return std::nullopt;
        const auto parsedScore = jsonWholeNumber(*score);
        if (!parsedScore)
            return std::nullopt;
        points.push_back(Point{*parsedDate, *parsedScore});
    }
    return points;
}

std::vector<ScoreHistory::Point> ScoreHistory::load() const {
    const auto bytes = readWholeFile(file);
    if (!bytes)
        return {};
    return decode(*bytes).value_or(std::vector<Point>{});
}

std::expected<void, StoreError> ScoreHistory::append(const Point& point) const {
    const auto bytes = readWholeFile(file);
    const bool missing = !bytes && bytes.error().kind == FileSystemError::Kind::notFound;
    std::optional<std::vector<Point>> stored = bytes ? decode(*bytes) : std::nullopt;
    // True for a file that could not be read as well as for one that could not be decoded; a
    // missing file is simply a first use.
    const bool damaged = !stored && !missing;

    std::vector<Point> points = stored.value_or(std::vector<Point>{});
    points.push_back(point);
    // A negative limit counts as 0, which would otherwise become a huge unsigned number and keep
    // everything.
    const auto keep = static_cast<std::size_t>(std::max<std::int64_t>(limit, 0));
    // Drops from the front, the oldest end: with a limit of 3 and three stored points, the fourth
    // pushes out the first.
    if (points.size() > keep)
        points.erase(points.begin(), points.end() - static_cast<std::ptrdiff_t>(keep));

    if (auto created = createDirectories(file.parent_path()); !created)
        return std::unexpected(created.error());

    // The ordered variant keeps "date" before "score"; the plain one would sort the keys by name.
    nlohmann::ordered_json array = nlohmann::ordered_json::array();
    for (const auto& kept : points) {
        array.push_back(nlohmann::ordered_json{{"date", formatIsoDate(kept.date)}, {"score", kept.score}});
    }
    const auto text = compactJsonText(array);
    if (!text)
        return std::unexpected(EncodingError{text.error()});

    // Set aside only once the new text is ready, and a failure here stops the write, so the
    // damaged file is not lost.
    if (damaged) {
        if (auto kept = keepDamagedFileAside(file); !kept)
            return std::unexpected(kept.error());
    }
    if (auto written = writeFileAtomically(file, *text); !written)
        return std::unexpected(written.error());
    return {};
}

} // namespace sorvane
