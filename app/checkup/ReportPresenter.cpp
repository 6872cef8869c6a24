/*
 * Feeds the activity report screen by translating a cached report into strings and lists that QML
 * reads. Requests go to the cache, which signals when its report changes; that signal is passed on
 * as changed(), and the view then reads the properties again. Since nothing shown is stored here,
 * each getter works from the model and the cache as they are at that moment. The chosen period and
 * the period of the report on screen can differ while a new report is being built, so the title
 * and bar labels follow the latter.
 */
#include "app/checkup/ReportPresenter.hpp"

#include <chrono>
#include <ranges>

#include <QVariantMap>

#include "app/checkup/ReportContent.hpp"
#include "app/model/TextFormatting.hpp"

namespace sorvane {
namespace {

// How many log entries a request asks the cache to supply for the recent list.
constexpr std::size_t recentEntries = 5;

// Qt's date type is built from milliseconds since the epoch, so any finer part of the time point
// is cut off.
QDateTime dateOf(TimePoint time) {
    return QDateTime::fromMSecsSinceEpoch(
        std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count());
}

} // namespace

// The timer is only set up here; setModel() starts and stops it, so nothing is polled before there
// is a model.
ReportPresenter::ReportPresenter(QObject* parent) : QObject(parent) {
    connect(&cache_, &ActivityReportCache::reportChanged, this, &ReportPresenter::changed);
    // The Trash may be emptied by another program while the screen is shown.
    pollTimer_.setInterval(std::chrono::seconds(2));
    connect(&pollTimer_, &QTimer::timeout, this, &ReportPresenter::refresh);
}

ReportPresenter::~ReportPresenter() = default;

// An object that is not an AppModel casts to null and is handled like clearing the model. Setting
// the same model again does nothing, so its connections are never doubled.
void ReportPresenter::setModel(QObject* model) {
    auto* appModel = qobject_cast<AppModel*>(model);
    if (appModel == model_) return;
    // These connections have this object as their receiver and would outlive the switch, so they
    // are cut before the new model is stored; otherwise the old model would go on triggering
    // refreshes.
    for (const auto& connection : connections_) disconnect(connection);
    connections_.clear();
    model_ = appModel;
    // The cached report belongs to the previous model's files. Dropping it before the new request
    // keeps those figures from showing under the new model.
    cache_.reset();
    if (model_) {
        connections_.push_back(connect(model_, &AppModel::tChanged, this, &ReportPresenter::changed));
        // The score tile falls back on the checkup's own score.
        connections_.push_back(
            connect(model_->checkup(), &CheckupModel::checkupPhaseChanged, this, &ReportPresenter::changed));
        connections_.push_back(
            connect(model_->checkup(), &CheckupModel::scoreChanged, this, &ReportPresenter::changed));
        connections_.push_back(connect(model_, &AppModel::activityLogged, this, &ReportPresenter::refresh));
        cache_.refresh(request(), true);
        pollTimer_.start();
    } else {
        pollTimer_.stop();
    }
    emit modelChanged();
    emit changed();
}

QString ReportPresenter::period() const {
    return period_ == ActivityReport::Period::last30Days ? QStringLiteral("last30Days") : QStringLiteral("allTime");
}

void ReportPresenter::setPeriod(const QString& raw) {
    ActivityReport::Period value;
    if (raw == QLatin1StringView("last30Days"))
        value = ActivityReport::Period::last30Days;
    else if (raw == QLatin1StringView("allTime"))
        value = ActivityReport::Period::allTime;
    else
        return;
    // Without this test, writing the current period back, as a QML binding may do, would ask for
    // another build.
    if (value == period_) return;
    period_ = value;
    // Sent before the request so that period and ready are read again at once: ready turns false
    // while the cache still holds the other period, and the old report stays up under its own
    // title.
    emit changed();
    if (model_) cache_.refresh(request(), true);
}

void ReportPresenter::goBack() {
    if (model_) model_->setSection(AppSection::checkup);
}

QString ReportPresenter::title() const {
    if (!model_) return {};
    return model_->t().string(shownPeriod() == ActivityReport::Period::last30Days
                                  ? QStringLiteral("report.titleMonth")
                                  : QStringLiteral("report.titleAll"));
}

QString ReportPresenter::freedText() const {
    // Goes through t(), which copes with a missing model, and counts a missing report as 0 bytes,
    // so the figure always has a text.
    return formatFileBytes(t(), cache_.report() ? cache_.report()->freedBytes : 0);
}

QString ReportPresenter::cleanupsText() const {
    if (!model_ || !cache_.report()) return {};
    const std::int64_t cleanups = cache_.report()->cleanups;
    // Zero clean-ups get a text of their own, while a report not yet built gives an empty string;
    // the screen can therefore tell "nothing done" from "not known yet".
    if (cleanups == 0) return model_->t().string(QStringLiteral("report.empty"));
    return model_->t().plural(QStringLiteral("report.cleanups"), cleanups);
}

QString ReportPresenter::trashedText() const {
    if (!model_ || !cache_.report() || cache_.report()->trashedBytes <= 0) return {};
    const ActivityReport& report = *cache_.report();
    // Only what is still in the Trash is yet to be freed.
    if (report.inTrashBytes > 0)
        return t().format(QStringLiteral("report.trashedStill"),
                          {formatFileBytes(t(), report.trashedBytes), formatFileBytes(t(), report.inTrashBytes)});
    return t().format(QStringLiteral("report.trashed"), {formatFileBytes(t(), report.trashedBytes)});
}

QVariantList ReportPresenter::bars() const {
    QVariantList list;
    if (!model_ || !cache_.report()) return list;
    // One bar comes back per bucket, in the same order, so the index below is valid for both
    // lists. Filtering or sorting in ReportContent::bars() would pair bars with the wrong labels.
    const auto drawn = ReportContent::bars(cache_.report()->buckets);
    for (std::size_t i = 0; i < drawn.size(); ++i) {
        list.append(QVariantMap{
            {QStringLiteral("height"), drawn[i].height},
            {QStringLiteral("peak"), drawn[i].peak},
            {QStringLiteral("help"), formatFileBytes(t(), cache_.report()->buckets[i].freedBytes)},
            {QStringLiteral("label"),
             ReportContent::bucketLabel(cache_.report()->buckets[i], i, shownPeriod(), model_->t())},
        });
    }
    return list;
}

QVariantList ReportPresenter::tiles() const {
    QVariantList list;
    if (!model_) return list;
    const Localizer& t = model_->t();
    // Before the first report an empty one stands in, so the tiles keep their places. The score
    // tile can still show a figure then, taken from the checkup.
    const ActivityReport report = cache_.report().value_or(ActivityReport{});
    const auto tile = [&](const char* id, const char* key, const QString& value, const QString& note) {
        // "first" is worked out before the append takes effect, so it is true just for the tile
        // added to an empty list.
        list.append(QVariantMap{{QStringLiteral("id"), QString::fromLatin1(id)},
                                {QStringLiteral("title"), t.string(QString::fromLatin1(key))},
                                {QStringLiteral("value"), value},
                                {QStringLiteral("note"), note},
                                {QStringLiteral("first"), list.isEmpty()},
                                {QStringLiteral("warning"), false}});
    };
    tile("items", "report.items", formatCount(t, report.itemsCleaned), QString());
    tile("apps", "report.apps", formatCount(t, report.appsRemoved), QString());
    tile("startup", "report.startup", formatCount(t, report.startupItemsFixed), QString());
    const CheckupModel* checkup = model_->checkup();
    tile("score", "report.score", ReportContent::scoreText(report, checkup->isDone(), checkup->score()),
         ReportContent::trendText(report, t).value_or(QString()));
    return list;
}

QVariantList ReportPresenter::recent() const {
    QVariantList list;
    if (!model_ || !cache_.report()) return list;
    // The cache's list is walked backwards, which is what puts the newest entry at the top.
    for (const ActivityLog::Entry& entry : cache_.report()->recent | std::views::reverse) {
        list.append(QVariantMap{
            {QStringLiteral("symbol"), ReportContent::symbol(entry.kind)},
            {QStringLiteral("sentence"), ReportContent::sentence(entry, model_->t())},
            {QStringLiteral("date"), model_->relativeDate(dateOf(entry.date))},
            {QStringLiteral("bytes"), ReportContent::bytesText(entry, t())},
        });
    }
    return list;
}

// Reads the model without a null test, so callers must check model_ first. It uses the chosen
// period, not the one on screen, because it describes the report wanted next.
ActivityReportCache::Request ReportPresenter::request() const {
    return {model_->activityLog(), model_->scoreHistory(), period_, recentEntries};
}

void ReportPresenter::refresh() {
    // The timer and QML can both get here after the model was destroyed, when the QPointer has
    // become null.
    if (model_) cache_.refresh(request());
}

} // namespace sorvane
