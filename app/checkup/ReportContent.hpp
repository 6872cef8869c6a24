#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include <QString>

#include "cleanup/ActivityLog.hpp"
#include "cleanup/ActivityReport.hpp"
#include "localization/Localizer.hpp"

// What the activity report screen shows of a built report, as pure functions.
namespace sorvane::ReportContent {

// One bar of the chart: 8 to 96 pt high against the fullest bucket, lime where it is the fullest.
struct Bar {
    double height = 8;
    bool peak = false;
    friend bool operator==(const Bar&, const Bar&) = default;
};
[[nodiscard]] std::vector<Bar> bars(std::span<const ActivityReport::Bucket> buckets);

// "Week 1" to "Week 4" for the last 30 days; the abbreviated month of the bucket's start, in the
// interface language, for all time.
[[nodiscard]] QString bucketLabel(const ActivityReport::Bucket& bucket, std::size_t position,
                                  ActivityReport::Period period, const Localizer& t);

// The symbol of a log entry's kind; a kind no table names gets the check mark.
[[nodiscard]] QString symbol(const std::string& kind);
// The sentence telling what an entry did. The kind and the detail are only ever format arguments or
// one of the known kinds' keys.
[[nodiscard]] QString sentence(const ActivityLog::Entry& entry, const Localizer& t);

// What an entry deleted and what it moved to the Trash, each named as such when both happened; "—" when
// neither did.
[[nodiscard]] QString bytesText(const ActivityLog::Entry& entry, const Localizer& t);

// The latest score of the period; failing that the checkup's own once one has finished; else "—".
[[nodiscard]] QString scoreText(const ActivityReport& report, bool checkupDone, int currentScore);
// Up, down or the same since the first score of the period; none without two scores.
[[nodiscard]] std::optional<QString> trendText(const ActivityReport& report, const Localizer& t);

} // namespace sorvane::ReportContent
