/*
 * Presents the activity log as list rows with localized date, kind and summary. reload() takes a
 * fresh copy of the entries and reverses it, and data() formats a text only when a view asks for
 * that role. logRowTexts() builds on the same helpers as data(), so both give the same texts for
 * the same entry and time zone.
 */
#include "app/settings/ActivityLogListModel.hpp"

#include <algorithm>
#include <memory>

#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include "app/model/TextFormatting.hpp"

namespace sorvane {

QString formatDateTime(const Localizer& t, const QDateTime& date) {
    const icu::Locale locale(t.localeIdentifier().toLatin1().constData());
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(locale, status));
    // Without a pattern generator there is nothing to format with, so the date falls back to ISO
    // form instead of an empty text.
    if (U_FAILURE(status)) return date.toString(Qt::ISODate);
    // Numeric date with the year in full, hours and minutes in the locale's clock.
    const icu::UnicodeString pattern = generator->getBestPattern(icu::UnicodeString(u"yMdjmm"), status);
    // ICU calls do nothing once the status holds a failure, so the single check below covers both
    // the pattern lookup and this constructor.
    icu::SimpleDateFormat formatter(pattern, locale, status);
    if (U_FAILURE(status)) return date.toString(Qt::ISODate);
    const QByteArray zone = date.timeZone().id();
    // The formatter would otherwise use the default time zone rather than the date's own. It takes
    // ownership of the zone object, which must not be deleted here.
    formatter.adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zone.constData())));
    icu::UnicodeString text;
    formatter.format(static_cast<UDate>(date.toMSecsSinceEpoch()), text);
    // Both string types hold UTF-16, so the units are copied as they are. The length is passed
    // because ICU's buffer need not end in a null.
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

namespace {

QString dateText(const Localizer& t, const ActivityLog::Entry& entry, const QTimeZone& zone) {
    // Anything finer than a millisecond is cut off, which a display in minutes never shows.
    const auto milliseconds =
        std::chrono::duration_cast<std::chrono::milliseconds>(entry.date.time_since_epoch()).count();
    return formatDateTime(t, QDateTime::fromMSecsSinceEpoch(milliseconds, zone));
}

QString kindText(const Localizer& t, const ActivityLog::Entry& entry) {
    // The key is built from the stored kind, so each kind written to the log needs a matching
    // "log.kind." text.
    return t.string(QStringLiteral("log.kind.") + QString::fromStdString(entry.kind));
}

QString summaryText(const Localizer& t, const ActivityLog::Entry& entry) {
    // The longer sentence with the Trash size is used only when something went there. Its
    // arguments are positional, and the skipped count comes last in both forms.
    if (entry.trashedBytes > 0)
        return t.format(QStringLiteral("log.summaryTrash"),
                        {formatCount(t, entry.removedItems), formatFileBytes(t, entry.freedBytes),
                         formatFileBytes(t, entry.trashedBytes), formatCount(t, entry.skippedItems)});
    return t.format(QStringLiteral("log.summary"),
                    {formatCount(t, entry.removedItems), formatFileBytes(t, entry.freedBytes),
                     formatCount(t, entry.skippedItems)});
}

} // namespace

LogRowTexts logRowTexts(const Localizer& t, const ActivityLog::Entry& entry, const QTimeZone& zone) {
    return LogRowTexts{
        .date = dateText(t, entry, zone),
        .kind = kindText(t, entry),
        .summary = summaryText(t, entry),
        .dryRun = entry.dryRun,
    };
}

void ActivityLogListModel::setModel(AppModel* model) {
    if (model_ == model) return;
    disconnect(tConnection_);
    model_ = model;
    if (model_) tConnection_ = connect(model_, &AppModel::tChanged, this, &ActivityLogListModel::reload);
    // Runs before modelChanged, so a listener to that signal already finds the new model's rows.
    reload();
    emit modelChanged();
}

void ActivityLogListModel::reload() {
    // Taken before the entries are replaced, so emptyChanged is emitted only when the list really
    // turns empty or stops being so.
    const bool wasEmpty = empty();
    beginResetModel();
    entries_ = model_ ? model_->activityLog().entries() : std::vector<ActivityLog::Entry>();
    // Reverses the order the log returns: entries a, b, c become rows c, b, a.
    std::reverse(entries_.begin(), entries_.end());
    endResetModel();
    if (empty() != wasEmpty) emit emptyChanged();
}

int ActivityLogListModel::rowCount(const QModelIndex& parent) const {
    // A flat list has no children, so a valid parent must report zero rows.
    return parent.isValid() ? 0 : static_cast<int>(entries_.size());
}

QVariant ActivityLogListModel::data(const QModelIndex& index, int role) const {
    // The model pointer clears itself when the model is destroyed, while the entries stay until
    // the next reload; rows asked for in between give an empty value.
    if (!model_ || !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return {};
    }
    const ActivityLog::Entry& entry = entries_[static_cast<std::size_t>(index.row())];
    const Localizer& t = model_->t();
    switch (role) {
    case DryRunRole: return entry.dryRun;
    case DateRole: return dateText(t, entry, QTimeZone::systemTimeZone());
    case KindRole: return kindText(t, entry);
    case SummaryRole: return summaryText(t, entry);
    default: return {};
    }
}

QHash<int, QByteArray> ActivityLogListModel::roleNames() const {
    return {{DateRole, "dateText"}, {KindRole, "kindText"}, {SummaryRole, "summary"}, {DryRunRole, "dryRun"}};
}

} // namespace sorvane
