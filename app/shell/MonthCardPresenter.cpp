#include "app/shell/MonthCardPresenter.hpp"

#include <algorithm>

#include <sys/stat.h>

#include "app/model/TextFormatting.hpp"
#include "core/IcuCalendar.hpp"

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
    bars.maxFreed = largest < 2 ? 1 : static_cast<double>(largest);
    for (const auto& bucket : buckets) {
        bars.heights.push_back(
            std::max(minimumBarHeight, static_cast<double>(bucket.freedBytes) * barHeight / bars.maxFreed));
    }
    return bars;
}

MonthCardPresenter::MonthCardPresenter(QObject* parent) : QObject(parent) {
    workers_.setMaxThreadCount(1);
    pollTimer_.setInterval(std::chrono::seconds(2));
    connect(&pollTimer_, &QTimer::timeout, this, &MonthCardPresenter::poll);
}

MonthCardPresenter::~MonthCardPresenter() {
    workers_.waitForDone();
}

void MonthCardPresenter::setModel(QObject* model) {
    auto* appModel = qobject_cast<AppModel*>(model);
    if (appModel == model_) return;
    disconnect(textConnection_);
    model_ = appModel;
    // A report still being built for the previous model is dropped when it arrives.
    ++generation_;
    building_ = false;
    buildAgain_ = false;
    report_.reset();
    builtStamp_.reset();
    if (model_) {
        textConnection_ = connect(model_, &AppModel::tChanged, this, &MonthCardPresenter::figuresChanged);
        pollTimer_.start();
        poll();
    } else {
        pollTimer_.stop();
    }
    emit modelChanged();
    emit figuresChanged();
}

void MonthCardPresenter::setPollInterval(std::chrono::milliseconds interval) {
    pollTimer_.setInterval(interval);
}

QString MonthCardPresenter::freedText() const {
    if (!model_) return {};
    const std::int64_t freed = report_ ? report_->freedBytes : 0;
    return model_->t().format(QStringLiteral("month.freed"), {formatFileBytes(freed)});
}

QString MonthCardPresenter::cleanupsText() const {
    if (!model_) return {};
    return model_->t().plural(QStringLiteral("month.cleanups"), cleanups());
}

QVariantList MonthCardPresenter::bars() const {
    QVariantList list;
    const std::vector<ActivityReport::Bucket> none;
    for (const double height : monthCardBars(report_ ? report_->buckets : none).heights) list.append(height);
    return list;
}

void MonthCardPresenter::open() {
    if (model_) model_->setSection(AppSection::report);
}

std::optional<MonthCardPresenter::FileStamp> MonthCardPresenter::stampOf(const std::filesystem::path& file) {
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) return std::nullopt;
    return FileStamp{static_cast<std::int64_t>(info.st_ino), static_cast<std::int64_t>(info.st_size),
                     static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec};
}

void MonthCardPresenter::poll() {
    if (!model_) return;
    const bool changed = !builtStamp_ || *builtStamp_ != stampOf(model_->activityLog().file);
    if (changed || std::chrono::steady_clock::now() - builtAt_ >= slideInterval) build();
}

void MonthCardPresenter::build() {
    if (!model_) return;
    if (building_) {
        buildAgain_ = true;
        return;
    }
    building_ = true;
    buildAgain_ = false;
    // Taken before reading, so that a write during the read is seen by the next poll.
    builtStamp_ = stampOf(model_->activityLog().file);
    builtAt_ = std::chrono::steady_clock::now();
    QPointer<MonthCardPresenter> self(this);
    workers_.start([this, self, generation = generation_, log = model_->activityLog()] {
        const auto entries = log.entries();
        // The card shows none of the report's scores, so the score history is not read.
        ActivityReport report =
            ActivityReport::build(entries, {}, ActivityReport::Period::last30Days,
                                  std::chrono::system_clock::now(), IcuCalendar::current(), recentEntries);
        QMetaObject::invokeMethod(
            this,
            [self, generation, report = std::move(report)]() mutable {
                if (!self || generation != self->generation_) return;
                self->building_ = false;
                if (self->report_ != report) {
                    self->report_ = std::move(report);
                    emit self->figuresChanged();
                }
                if (self->buildAgain_) self->build();
            },
            Qt::QueuedConnection);
    });
}

} // namespace sorvane
