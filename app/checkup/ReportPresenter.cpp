#include "app/checkup/ReportPresenter.hpp"

#include <ranges>

#include <sys/stat.h>

#include <QVariantMap>

#include "app/checkup/ReportContent.hpp"
#include "app/model/TextFormatting.hpp"
#include "core/IcuCalendar.hpp"

namespace sorvane {
namespace {

constexpr std::size_t recentEntries = 5;

QDateTime dateOf(TimePoint time) {
    return QDateTime::fromMSecsSinceEpoch(
        std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count());
}

QString bytesOrDash(std::int64_t bytes) {
    return bytes >= 1 ? formatFileBytes(bytes) : QStringLiteral("—");
}

} // namespace

ReportPresenter::ReportPresenter(QObject* parent) : QObject(parent) {
    workers_.setMaxThreadCount(1);
    pollTimer_.setInterval(std::chrono::seconds(2));
    connect(&pollTimer_, &QTimer::timeout, this, &ReportPresenter::poll);
}

ReportPresenter::~ReportPresenter() {
    workers_.waitForDone();
}

void ReportPresenter::setModel(QObject* model) {
    auto* appModel = qobject_cast<AppModel*>(model);
    if (appModel == model_) return;
    for (const auto& connection : connections_) disconnect(connection);
    connections_.clear();
    model_ = appModel;
    // A report still being built for the previous model is dropped when it arrives.
    ++generation_;
    building_ = false;
    buildAgain_ = false;
    report_.reset();
    builtStamps_.reset();
    if (model_) {
        connections_.push_back(connect(model_, &AppModel::tChanged, this, &ReportPresenter::changed));
        // The score tile falls back on the checkup's own score.
        connections_.push_back(
            connect(model_->checkup(), &CheckupModel::checkupPhaseChanged, this, &ReportPresenter::changed));
        connections_.push_back(
            connect(model_->checkup(), &CheckupModel::scoreChanged, this, &ReportPresenter::changed));
        pollTimer_.start();
        build();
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
    if (value == period_) return;
    period_ = value;
    // The figures of the other period are not shown while the new ones are built.
    ++generation_;
    building_ = false;
    report_.reset();
    emit changed();
    build();
}

void ReportPresenter::setPollInterval(std::chrono::milliseconds interval) {
    pollTimer_.setInterval(interval);
}

void ReportPresenter::goBack() {
    if (model_) model_->setSection(AppSection::checkup);
}

QString ReportPresenter::title() const {
    if (!model_) return {};
    return model_->t().string(period_ == ActivityReport::Period::last30Days ? QStringLiteral("report.titleMonth")
                                                                           : QStringLiteral("report.titleAll"));
}

QString ReportPresenter::freedText() const {
    return formatFileBytes(report_ ? report_->freedBytes : 0);
}

QString ReportPresenter::cleanupsText() const {
    if (!model_) return {};
    const std::int64_t cleanups = report_ ? report_->cleanups : 0;
    if (cleanups == 0) return model_->t().string(QStringLiteral("report.empty"));
    return model_->t().plural(QStringLiteral("report.cleanups"), cleanups);
}

QVariantList ReportPresenter::bars() const {
    QVariantList list;
    if (!model_ || !report_) return list;
    const auto drawn = ReportContent::bars(report_->buckets);
    for (std::size_t i = 0; i < drawn.size(); ++i) {
        list.append(QVariantMap{
            {QStringLiteral("height"), drawn[i].height},
            {QStringLiteral("peak"), drawn[i].peak},
            {QStringLiteral("help"), formatFileBytes(report_->buckets[i].freedBytes)},
            {QStringLiteral("label"), ReportContent::bucketLabel(report_->buckets[i], i, period_, model_->t())},
        });
    }
    return list;
}

QVariantList ReportPresenter::tiles() const {
    QVariantList list;
    if (!model_) return list;
    const Localizer& t = model_->t();
    const ActivityReport report = report_.value_or(ActivityReport{});
    const auto tile = [&](const char* id, const char* key, const QString& value, const QString& note) {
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
    if (!model_ || !report_) return list;
    for (const ActivityLog::Entry& entry : report_->recent | std::views::reverse) {
        list.append(QVariantMap{
            {QStringLiteral("symbol"), ReportContent::symbol(entry.kind)},
            {QStringLiteral("sentence"), ReportContent::sentence(entry, model_->t())},
            {QStringLiteral("date"), model_->relativeDate(dateOf(entry.date))},
            {QStringLiteral("bytes"), bytesOrDash(entry.freedBytes)},
        });
    }
    return list;
}

std::optional<ReportPresenter::FileStamp> ReportPresenter::stampOf(const std::filesystem::path& file) {
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) return std::nullopt;
    return FileStamp{static_cast<std::int64_t>(info.st_ino), static_cast<std::int64_t>(info.st_size),
                     static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec};
}

ReportPresenter::Stamps ReportPresenter::currentStamps() const {
    return {stampOf(model_->activityLog().file), stampOf(model_->scoreHistory().file)};
}

void ReportPresenter::poll() {
    if (model_ && builtStamps_ != currentStamps()) build();
}

void ReportPresenter::build() {
    if (!model_) return;
    if (building_) {
        buildAgain_ = true;
        return;
    }
    building_ = true;
    buildAgain_ = false;
    // Taken before reading, so that a write during the read is seen by the next poll.
    builtStamps_ = currentStamps();
    QPointer<ReportPresenter> self(this);
    workers_.start([this, self, generation = generation_, period = period_, log = model_->activityLog(),
                    history = model_->scoreHistory()] {
        const auto entries = log.entries();
        const auto scores = history.load();
        ActivityReport report = ActivityReport::build(entries, scores, period, std::chrono::system_clock::now(),
                                                      IcuCalendar::current(), recentEntries);
        QMetaObject::invokeMethod(
            this,
            [self, generation, report = std::move(report)]() mutable {
                if (!self || generation != self->generation_) return;
                self->building_ = false;
                if (self->report_ != report) {
                    self->report_ = std::move(report);
                    emit self->changed();
                }
                if (self->buildAgain_) self->build();
            },
            Qt::QueuedConnection);
    });
}

} // namespace sorvane
