/*
 * Turns a cached activity report into the texts and bar heights of a small card. Setting a model
 * starts a timer, two seconds by default; each tick passes the cache a fresh request and whether
 * ten minutes have gone by since the last build. The cache's reportChanged is passed on as
 * figuresChanged, upon which bound properties read the getters again, and these compute from the
 * report the cache holds at that moment. Without a report the figures fall back to zero.
 */
#include "app/shell/MonthCardPresenter.hpp"

#include <algorithm>

#include "app/model/TextFormatting.hpp"

namespace sorvane {
namespace {

constexpr auto slideInterval = std::chrono::minutes(10);
constexpr double barHeight = 16;
constexpr double minimumBarHeight = 3;
constexpr std::size_t recentEntries = 5;

} // namespace

MonthCardBars monthCardBars(std::span<const ActivityReport::Bucket> buckets) {
    MonthCardBars bars;
    std::int64_t largest = 0;
    for (const auto& bucket : buckets) largest = std::max(largest, bucket.freedBytes);
    // At least 1, so the division below never meets zero.
    bars.maxFreed = largest < 2 ? 1 : static_cast<double>(largest);
    for (const auto& bucket : buckets) {
        // Freed bytes of 0, 50 and 200 give heights 3, 4 and 16: the first is lifted to the
        // minimum, so an empty bucket still shows.
        bars.heights.push_back(
            std::max(minimumBarHeight, static_cast<double>(bucket.freedBytes) * barHeight / bars.maxFreed));
    }
    return bars;
}

MonthCardPresenter::MonthCardPresenter(QObject* parent) : QObject(parent) {
    pollTimer_.setInterval(std::chrono::seconds(2));
    connect(&pollTimer_, &QTimer::timeout, this, &MonthCardPresenter::poll);
    connect(&cache_, &ActivityReportCache::reportChanged, this, &MonthCardPresenter::figuresChanged);
}

MonthCardPresenter::~MonthCardPresenter() = default;

void MonthCardPresenter::setModel(QObject* model) {
    auto* appModel = qobject_cast<AppModel*>(model);
    // An object of another type casts to null and so counts as no model.
    if (appModel == model_) return;
    disconnect(textConnection_);
    model_ = appModel;
    cache_.reset();
    if (model_) {
        // The texts come from the model's localizer, so they must be read again when it changes,
        // though the numbers stay.
        textConnection_ = connect(model_, &AppModel::tChanged, this, &MonthCardPresenter::figuresChanged);
        pollTimer_.start();
        builtAt_ = std::chrono::steady_clock::now();
        cache_.refresh(request(), true);
    } else {
        pollTimer_.stop();
    }
    emit modelChanged();
    emit figuresChanged();
}

void MonthCardPresenter::setPollInterval(std::chrono::milliseconds interval) {
    pollTimer_.setInterval(interval);
}

namespace {

// The card is narrow and its text wraps: a figure never parts from its unit.
QString figure(const Localizer& t, std::int64_t bytes) {
    return formatFileBytes(t, bytes).replace(QLatin1Char(' '), QChar(0x00A0));
}

} // namespace

QString MonthCardPresenter::freedText() const {
    if (!model_) return {};
    const Localizer& t = model_->t();
    const std::int64_t freed = cache_.report() ? cache_.report()->freedBytes : 0;
    // What the Trash still holds of the period's moves, measured now: what was emptied since is in the
    // freed figure (emptied here) or nowhere (emptied elsewhere), never in both.
    const std::int64_t trashed = cache_.report() ? cache_.report()->inTrashBytes : 0;
    if (trashed > 0 && freed > 0)
        return t.format(QStringLiteral("month.freedAndTrashed"), {figure(t, freed), figure(t, trashed)});
    if (trashed > 0) return t.format(QStringLiteral("month.trashed"), {figure(t, trashed)});
    return t.format(QStringLiteral("month.freed"), {figure(t, freed)});
}

QString MonthCardPresenter::cleanupsText() const {
    if (!model_) return {};
    return model_->t().plural(QStringLiteral("month.cleanups"), cleanups());
}

QVariantList MonthCardPresenter::bars() const {
    QVariantList list;
    const std::vector<ActivityReport::Bucket> none;
    for (const double height : monthCardBars(cache_.report() ? cache_.report()->buckets : none).heights) list.append(height);
    return list;
}

void MonthCardPresenter::open() {
    if (model_) model_->setSection(AppSection::report);
}

ActivityReportCache::Request MonthCardPresenter::request() const {
    // The card shows none of the report's scores, so the score history is not read.
    return {model_->activityLog(), std::nullopt, ActivityReport::Period::last30Days, recentEntries};
}

void MonthCardPresenter::poll() {
    if (!model_) return;
    const auto now = std::chrono::steady_clock::now();
    // The ten minutes start over when refresh returns true; otherwise builtAt_ stays, and a due
    // refresh is asked for again on the next tick.
    if (cache_.refresh(request(), now - builtAt_ >= slideInterval)) builtAt_ = now;
}

} // namespace sorvane
