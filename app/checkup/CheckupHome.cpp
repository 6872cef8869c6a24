/*
 * Turns checkup results and system readings into what the home page displays, without keeping
 * state between calls. lists sorts the findings into groups first; header and fixAllEnabled then
 * read those groups, so they rely on its rules. glanceCards works separately from the drive,
 * memory and junk readings. Texts are looked up through the Localizer that the caller passes in.
 */
#include "app/checkup/CheckupHome.hpp"

#include <algorithm>

#include "app/checkup/DiskHealthContent.hpp"
#include "app/model/TextFormatting.hpp"
#include "core/RawEnum.hpp"
#include "scanning/CheckupFixing.hpp"
#include "scanning/CheckupWeights.hpp"

namespace sorvane::CheckupHome {
namespace {

// Works beside the ten percent limit in glanceCards; either one is enough for a warning. With 40
// GB free of 500 GB the share is 8%, so it warns; with 9 GB free of 64 GB the share is 14%, but
// the amount is below this limit, so it warns too.
constexpr std::int64_t lowDiskBytes = 10'000'000'000;

bool contains(const std::vector<CheckupFinding>& list, CheckupFinding finding) {
    return std::ranges::find(list, finding) != list.end();
}

QString usedBadge(const Localizer& t, double fraction) {
    return t.format(QStringLiteral("common.percentUsed"), {formatPercent(t, fraction)});
}

} // namespace

// Each limit belongs to the later greeting: 11 is morning, 12 afternoon, 18 evening. The hours
// after midnight count as morning.
QString greetingKey(int hour) {
    if (hour < 12) return QStringLiteral("home.morning");
    if (hour < 18) return QStringLiteral("home.afternoon");
    return QStringLiteral("home.evening");
}

int percent(double progress) {
    // Written as a negation so that NaN, which fails every comparison, also gives 0 instead of
    // reaching the integer cast.
    if (!(progress > 0)) return 0;
    // The cast drops the fraction, so 0.999 shows 99 and 100 appears only once progress reaches 1.
    return static_cast<int>(std::min(progress, 1.0) * 100);
}

std::array<Chip, 4> chips(double progress) {
    // The order must match CheckupWeights::stepEnds, since a chip is done when progress reaches
    // the end at the same index.
    static const std::array<QString, 4> keys{QStringLiteral("chip.junk"), QStringLiteral("chip.apps"),
                                             QStringLiteral("chip.startup"), QStringLiteral("chip.memory")};
    std::array<Chip, 4> result;
    for (std::size_t i = 0; i < result.size(); ++i)
        result[i] = {keys[i], progress >= CheckupWeights::stepEnds[i]};
    return result;
}

// Keeps the order of findings in every group. Ignoring wins over fixing: a finding in both sets
// lands in dismissed alone.
Lists lists(const std::vector<CheckupFinding>& findings, const CheckupFindingSet& fixed,
            const CheckupFindingSet& ignored, const CheckupFindingSet& skipped) {
    Lists l;
    for (const CheckupFinding finding : findings) {
        const bool dismissed = ignored.contains(finding);
        if (dismissed) l.dismissed.push_back(finding);
        if (!dismissed && fixed.contains(finding)) l.fixed.push_back(finding);
        if (dismissed || fixed.contains(finding)) continue;
        l.open.push_back(finding);
        // Full disk access stays open but is not listed, so it does not count in the header. With
        // junk and full disk access both unresolved, open holds two findings and listed one.
        if (finding != CheckupFinding::fullDiskAccess) l.listed.push_back(finding);
        if (CheckupFixing::autoFixable().contains(finding)) {
            l.fixable.push_back(finding);
            if (!skipped.contains(finding)) l.ticked.push_back(finding);
        }
    }
    return l;
}

// Ticked findings are a subset of the fixable ones, so skipping all of them disables the button
// even though fixable has entries.
bool fixAllEnabled(const Lists& lists, bool junkCleaning, bool fixing) {
    return !lists.fixable.empty() && !junkCleaning && !lists.ticked.empty() && !fixing;
}

Header header(const Lists& lists, const Localizer& t) {
    Header h;
    // Tests listed rather than open, so missing full disk access alone still gives the done
    // moment. The title depends on whether anything was fixed, the detail on whether junk was
    // among it.
    if (lists.listed.empty()) {
        h.doneMoment = true;
        h.title = t.string(lists.fixed.empty() ? QStringLiteral("checkup.great") : QStringLiteral("home.done.title"));
        h.detail = t.string(contains(lists.fixed, CheckupFinding::junk) ? QStringLiteral("home.done.detail")
                                                                        : QStringLiteral("checkup.greatDetail"));
        return h;
    }
    const auto count = static_cast<qint64>(lists.listed.size());
    if (contains(lists.listed, CheckupFinding::junk)) {
        h.junkFigure = true;
        // Junk is announced by its figure, so the title counts only the rest: three listed
        // findings including junk give a plural for 2.
        const qint64 others = count - 1;
        h.title = others > 0 ? t.plural(QStringLiteral("home.result.more"), others)
                             : t.string(QStringLiteral("home.result.free"));
        return h;
    }
    h.title = t.format(count == 1 ? QStringLiteral("checkup.oneThing") : QStringLiteral("checkup.things"), {count});
    return h;
}

// Cards come in a fixed order: storage, memory, junk, disk health. Without a drive the first and
// last are left out.
std::vector<GlanceCard> glanceCards(const GlanceInputs& inputs, const Localizer& t) {
    std::vector<GlanceCard> cards;
    if (const auto& drive = inputs.drive) {
        const std::int64_t capacity = drive->capacity.bytes;
        const std::int64_t available = drive->available.bytes;
        // A capacity of zero would divide by zero; the share becomes 0 and used gets its own
        // guard, as 1 minus that share would otherwise show a full disk.
        const double freeShare =
            capacity > 0 ? static_cast<double>(available) / static_cast<double>(capacity) : 0.0;
        const double used = capacity > 0 ? 1.0 - freeShare : 0.0;
        cards.push_back({
            .id = QStringLiteral("storage"),
            .title = t.string(QStringLiteral("home.storage")),
            .value = formatFileBytes(t, available),
            .unit = t.string(QStringLiteral("home.free")),
            .badge = usedBadge(t, used),
            .meter = used,
            .warning = capacity > 0 && (freeShare < 0.1 || available < lowDiskBytes),
            .target = AppSection::spaceMap,
        });
    }
    const MemorySnapshot& memory = inputs.memory;
    const std::int64_t inUse = memory.used().bytes;
    // Keeps the division valid when the total is zero or missing.
    const double total = memory.total.bytes < 2 ? 1.0 : static_cast<double>(memory.total.bytes);
    // Feeds the badge and meter only. The card's warning and caution follow the reported memory
    // pressure, so a high share alone raises neither.
    const double fraction = static_cast<double>(inUse) / total;
    cards.push_back({
        .id = QStringLiteral("memory"),
        .title = t.string(QStringLiteral("nav.memory")),
        .value = formatMemoryBytes(t, inUse),
        .unit = QStringLiteral("/ ") + formatMemoryBytes(t, memory.total.bytes),
        .badge = usedBadge(t, fraction),
        .meter = fraction,
        .warning = memory.pressure == MemorySnapshot::Pressure::critical,
        .caution = memory.pressure == MemorySnapshot::Pressure::warning,
        .target = AppSection::memory,
    });
    cards.push_back({
        .id = QStringLiteral("junk"),
        .title = t.string(QStringLiteral("nav.junk")),
        .value = inputs.hasJunkReport ? formatFileBytes(t, inputs.junkSelectedBytes) : QStringLiteral("—"),
        .action = t.string(inputs.hasJunkReport ? QStringLiteral("home.junk.clean") : QStringLiteral("home.junk.find")),
        .target = AppSection::junk,
    });
    if (const auto& drive = inputs.drive) {
        // The status's raw name completes the translation key below, so a new or renamed status
        // needs a matching text. The view's size is passed along because a string_view need not
        // end in a null.
        const std::string_view raw = toRaw(drive->status);
        const QString dot = DiskHealthContent::statusDot(drive->status);
        // Stays empty when the drive gives no SMART data, so no made-up temperature or wear is
        // shown.
        std::optional<QString> caption;
        if (drive->smart)
            caption = t.format(QStringLiteral("home.diskCaption"),
                               {static_cast<qint64>(drive->smart->temperatureCelsius),
                                static_cast<qint64>(drive->smart->percentageUsed)});
        cards.push_back({
            .id = QStringLiteral("diskHealth"),
            .title = t.string(QStringLiteral("home.diskHealth")),
            .value = t.string(QStringLiteral("disk.status.") +
                              QString::fromUtf8(raw.data(), static_cast<qsizetype>(raw.size()))),
            .dot = dot,
            .caption = caption,
            .target = AppSection::diskHealth,
        });
    }
    return cards;
}

} // namespace sorvane::CheckupHome
