/*
 * Turns the figures of a built activity report into what its screen displays: bar heights and
 * labels, and the icon name, sentence and size text of a log entry. The functions keep no state
 * between calls and take their wording from the Localizer passed in, so a new language shows as
 * soon as they are called again. ReportPresenter calls them whenever one of its properties is
 * read. A missing score comes out as a dash or an empty optional, not as zero.
 */
#include "app/checkup/ReportContent.hpp"

#include <algorithm>
#include <array>
#include <string_view>

#include <QDateTime>
#include <QLocale>

#include "app/model/TextFormatting.hpp"

namespace sorvane::ReportContent {

std::vector<Bar> bars(std::span<const ActivityReport::Bucket> buckets) {
    std::int64_t largest = 0;
    for (const auto& bucket : buckets) largest = std::max(largest, bucket.freedBytes);
    // The divisor is at least 1, so a chart whose buckets are all 0 does not divide by zero; each
    // bar then gets the minimum height and none counts as the peak.
    const std::int64_t peak = largest < 2 ? 1 : largest;
    std::vector<Bar> result;
    for (const auto& bucket : buckets) {
        const double height = static_cast<double>(bucket.freedBytes) / static_cast<double>(peak) * 96.0;
        // Buckets of 100, 50 and 4 bytes give 96, 48 and 3.84, and the last is raised to 8 so that
        // a small or empty bucket still has a visible bar. Buckets that tie for the largest are
        // all marked as the peak.
        result.push_back({std::max(height, 8.0), bucket.freedBytes == peak});
    }
    return result;
}

QString bucketLabel(const ActivityReport::Bucket& bucket, std::size_t position, ActivityReport::Period period,
                    const Localizer& t) {
    if (period == ActivityReport::Period::last30Days)
        return t.format(QStringLiteral("report.week"), {static_cast<qint64>(position + 1)});
    const auto milliseconds =
        std::chrono::duration_cast<std::chrono::milliseconds>(bucket.start.time_since_epoch()).count();
    // The conversion gives local time, so the month is the one the bucket's start falls in on this
    // computer's clock, not in UTC.
    const QDate date = QDateTime::fromMSecsSinceEpoch(milliseconds).date();
    return t.locale().monthName(date.month(), QLocale::ShortFormat);
}

QString symbol(const std::string& kind) {
    if (kind == "junk") return QStringLiteral("trash");
    if (kind == "large-files") return QStringLiteral("doc");
    if (kind == "uninstall") return QStringLiteral("square.grid.2x2");
    if (kind == "startup") return QStringLiteral("power");
    if (kind == "photos" || kind == "duplicates") return QStringLiteral("photo.on.rectangle");
    if (kind == "privacy") return QStringLiteral("shield");
    return QStringLiteral("checkmark");
}

QString sentence(const ActivityLog::Entry& entry, const Localizer& t) {
    if (entry.kind == "junk") return t.string(QStringLiteral("report.did.junk"));
    if (entry.kind == "large-files") return t.plural(QStringLiteral("report.did.largeFiles"), entry.removedItems);
    if (entry.kind == "startup") return t.plural(QStringLiteral("report.did.startup"), 1);
    if (entry.kind == "uninstall") {
        const QString name =
            entry.detail ? QString::fromStdString(*entry.detail) : t.string(QStringLiteral("report.anApp"));
        // The applications are among the removed items; the rest (launchers, data) are their leftovers.
        const std::int64_t apps = std::max<std::int64_t>(entry.removedApps, 1);
        // With 4 removed items and 1 application, 3 leftovers are named. An entry that counts no
        // application is treated as having 1, and the lower bound of 0 keeps an entry with no
        // removed items from yielding -1.
        const std::int64_t leftovers = std::max<std::int64_t>(entry.removedItems - apps, 0);
        if (leftovers == 0) return t.format(QStringLiteral("report.did.uninstall"), {name});
        return t.format(leftovers == 1 ? QStringLiteral("report.did.uninstallLeftovers")
                                       : QStringLiteral("report.did.uninstallLeftovers.many"),
                        {name, static_cast<qint64>(leftovers)});
    }
    // Only a kind this program writes picks a key; any other word from the file is shown as it is.
    static const std::array<std::string_view, 4> named{"photos", "duplicates", "privacy", "space-map"};
    if (std::ranges::find(named, entry.kind) != named.end())
        return t.string(QStringLiteral("log.kind.") + QString::fromStdString(entry.kind));
    return QString::fromStdString(entry.kind);
}

QString bytesText(const ActivityLog::Entry& entry, const Localizer& t) {
    // The pair has to be tested first: either of the single tests below would also match such an
    // entry and drop the other amount.
    if (entry.freedBytes >= 1 && entry.trashedBytes >= 1)
        return t.format(QStringLiteral("report.deletedAndTrashed"),
                        {formatFileBytes(t, entry.freedBytes), formatFileBytes(t, entry.trashedBytes)});
    if (entry.freedBytes >= 1) return formatFileBytes(t, entry.freedBytes);
    if (entry.trashedBytes >= 1)
        return t.format(QStringLiteral("report.toTrash"), {formatFileBytes(t, entry.trashedBytes)});
    return QStringLiteral("—");
}

QString scoreText(const ActivityReport& report, bool checkupDone, int currentScore) {
    if (report.latestScore) return QString::number(report.latestScore->score);
    if (checkupDone) return QString::number(currentScore);
    return QStringLiteral("—");
}

std::optional<QString> trendText(const ActivityReport& report, const Localizer& t) {
    if (!report.firstScore || !report.latestScore) return std::nullopt;
    const std::int64_t first = report.firstScore->score;
    const std::int64_t latest = report.latestScore->score;
    // The text quotes the first score, not the difference: going from 70 to 82 picks the "up" text
    // with 70 in it.
    if (latest > first) return t.format(QStringLiteral("report.scoreUp"), {static_cast<qint64>(first)});
    if (latest < first) return t.format(QStringLiteral("report.scoreDown"), {static_cast<qint64>(first)});
    return t.string(QStringLiteral("report.scoreSame"));
}

} // namespace sorvane::ReportContent
