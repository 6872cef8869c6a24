/*
 * Turns the monitor's memory figures, application list and purge state into texts, numbers and
 * maps that QML can bind to. setModel ties the relevant signals of the monitor and the application
 * model to the single signal `changed`, upon which the bound properties are read afresh. The
 * getters work without a model as well and then give empty or neutral values. In the other
 * direction, shown and hidden tell the monitor whether the screen is visible, and freeMemory and
 * quit pass the user's requests on to it.
 */
#include "app/monitor/MemoryPresenter.hpp"

#include <algorithm>
#include <cmath>

#include "app/model/TextFormatting.hpp"

namespace sorvane {

QString pressureKey(MemorySnapshot::Pressure pressure) {
    switch (pressure) {
    case MemorySnapshot::Pressure::normal: return QStringLiteral("memory.pressure.normal");
    case MemorySnapshot::Pressure::warning: return QStringLiteral("memory.pressure.warning");
    case MemorySnapshot::Pressure::critical: return QStringLiteral("memory.pressure.critical");
    }
    // Reached only by a value outside the enumeration. The switch has no default, so a compiler
    // can warn when a new pressure is left out.
    return QStringLiteral("memory.pressure.normal");
}

QString pressureTone(MemorySnapshot::Pressure pressure) {
    switch (pressure) {
    case MemorySnapshot::Pressure::normal: return QStringLiteral("good");
    case MemorySnapshot::Pressure::warning: return QStringLiteral("amber");
    case MemorySnapshot::Pressure::critical: return QStringLiteral("critical");
    }
    return QStringLiteral("good");
}

MemoryPresenter::MemoryPresenter(QObject* parent) : QObject(parent) {}

// A screen torn down without being hidden first (the hub replaces it) still leaves the faster loop.
MemoryPresenter::~MemoryPresenter() { hidden(); }

qint64 MemoryPresenter::usedPercent(const MemorySnapshot& memory) {
    const double total = static_cast<double>(std::max<std::int64_t>(memory.total.bytes, 1));
    // Used 3 of a total of 8 gives 37.5, which is rounded to 38.
    return std::llround(static_cast<double>(memory.used().bytes) / total * 100.0);
}

double MemoryPresenter::segmentWidth(double barWidth, double part, double total) {
    // With a bar of 300, a part of 4 and a total of 16, the segment is 75 less the gap, so 72. A
    // part of 0 comes to -3 and ends as 0.
    const double width = barWidth * part / std::max(total, 1.0) - 3.0;
    return std::isnan(width) ? 0.0 : std::max(0.0, width);
}

double MemoryPresenter::footprintWidth(double footprint, double scale, double width) {
    // A footprint of 500 at scale 2000 and width 80 fills 20. Zero over zero gives NaN, which ends
    // as the minimum of 4.
    const double fill = footprint * width / scale;
    return std::isnan(fill) ? 4.0 : std::max(4.0, fill);
}

void MemoryPresenter::setModel(QObject* model) {
    // The cast gives null for an object of another type, which then clears the model just as null
    // does.
    auto* appModel = qobject_cast<AppModel*>(model);
    if (appModel == model_) return;
    // Without this the previous model would go on emitting `changed` here, and setting it again
    // later would connect it twice.
    for (const auto& connection : connections_) disconnect(connection);
    connections_.clear();
    model_ = appModel;
    if (model_) {
        MonitorModel* m = model_->monitor();
        // One loop can connect them because the three signals have the same signature; a signal
        // with other parameters would not fit the braced list.
        for (auto signal : {&MonitorModel::memoryChanged, &MonitorModel::topAppsChanged, &MonitorModel::purgeChanged})
            connections_.push_back(connect(m, signal, this, &MemoryPresenter::changed));
        for (auto signal : {&AppModel::tChanged, &AppModel::helperStatusChanged})
            connections_.push_back(connect(model_, signal, this, &MemoryPresenter::changed));
    }
    emit modelChanged();
    // Emitted for a cleared model too, so the bound properties fall back to their empty values.
    emit changed();
}

QString MemoryPresenter::pressureText() const {
    if (!monitor()) return {};
    const Localizer& t = model_->t();
    // Two lookups: the word for the pressure is translated first and then inserted into the
    // surrounding sentence.
    return t.format(QStringLiteral("memory.pressure"), {t.string(pressureKey(monitor()->memory().pressure))});
}

QString MemoryPresenter::pressureTone() const {
    // The qualification is needed: inside the class the member function of the same name hides the
    // free one.
    return monitor() ? sorvane::pressureTone(monitor()->memory().pressure) : QStringLiteral("good");
}

QString MemoryPresenter::percentText() const {
    if (!monitor()) return {};
    // The percent sign is part of the inserted value, so the translated text must not add its own.
    return model_->t().format(QStringLiteral("common.percentUsed"),
                              {QString::number(usedPercent(monitor()->memory())) + QLatin1Char('%')});
}

QVariantList MemoryPresenter::segments() const {
    QVariantList list;
    if (!monitor()) return list;
    const MemorySnapshot& m = monitor()->memory();
    const auto total = static_cast<double>(m.total.bytes);
    // Order and tones must match those in legend(), or the legend would name the wrong segments.
    const std::pair<ByteCount, const char*> parts[] = {
        {m.apps, "memoryApps"}, {m.wired, "memoryWired"}, {m.compressed, "memoryCompressed"}, {m.cached, "memoryCached"}};
    for (const auto& [part, tone] : parts) {
        // Raw byte counts rather than widths, since the bar's width is known only in QML, where
        // segmentWidth does the arithmetic.
        list.append(QVariantMap{{QStringLiteral("part"), static_cast<double>(part.bytes)},
                                {QStringLiteral("total"), total},
                                {QStringLiteral("tone"), QString::fromLatin1(tone)}});
    }
    return list;
}

QVariantList MemoryPresenter::legend() const {
    QVariantList list;
    if (!monitor()) return list;
    const MemorySnapshot& m = monitor()->memory();
    const Localizer& t = model_->t();
    const std::tuple<const char*, ByteCount, const char*> entries[] = {
        {"memory.apps", m.apps, "memoryApps"},
        {"memory.system", m.wired, "memoryWired"},
        {"memory.compressed", m.compressed, "memoryCompressed"},
        {"memory.cached", m.cached, "memoryCached"}};
    for (const auto& [key, bytes, tone] : entries) {
        list.append(QVariantMap{
            {QStringLiteral("text"), t.format(QString::fromLatin1(key), {formatMemoryBytes(t, bytes.bytes)})},
            {QStringLiteral("tone"), QString::fromLatin1(tone)}});
    }
    return list;
}

QVariantList MemoryPresenter::appRows(std::span<const ProcessMemory> apps, std::size_t limit, const Localizer& t) {
    QVariantList list;
    // first() is undefined for a count beyond the span's size, so the limit is cut to what is
    // there.
    for (const ProcessMemory& app : apps.first(std::min(limit, apps.size()))) {
        const QString name = QString::fromStdString(app.name);
        // The footprint goes in twice, as a number for the bar and as a formatted text to read. A
        // missing bundle identifier becomes an empty string.
        list.append(QVariantMap{
            {QStringLiteral("pid"), app.pid},
            {QStringLiteral("name"), name},
            {QStringLiteral("bundleIdentifier"), QString::fromStdString(app.bundleIdentifier.value_or(std::string()))},
            {QStringLiteral("footprint"), static_cast<double>(app.footprint.bytes)},
            {QStringLiteral("size"), formatMemoryBytes(t, app.footprint.bytes)},
            {QStringLiteral("quitLabel"), t.format(QStringLiteral("memory.quitApp"), {name})},
        });
    }
    return list;
}

double MemoryPresenter::barScaleOf(std::span<const ProcessMemory> apps) {
    // Only the first entry is looked at, so an unsorted list would let later bars outgrow their
    // width.
    return apps.empty() ? 1.0 : static_cast<double>(apps.front().footprint.bytes);
}

QVariantList MemoryPresenter::apps() const {
    if (!monitor()) return {};
    const auto& top = monitor()->topApps();
    return appRows(top, top.size(), model_->t());
}

QString MemoryPresenter::appsNote() const {
    if (!monitor() || !monitor()->topApps().empty()) return {};
    return model_->t().string(monitor()->topAppsListed() ? QStringLiteral("memory.topAppsNone")
                                                         : QStringLiteral("memory.topAppsListing"));
}

double MemoryPresenter::barScale() const {
    return monitor() ? barScaleOf(monitor()->topApps()) : 1.0;
}

QString MemoryPresenter::needsHelperTextFor(const Localizer& t, const HelperStatus& status) {
    if (status.isEnabled()) return {};
    return t.string(status.canBeTurnedOn() ? QStringLiteral("memory.needsHelper")
                                           : QStringLiteral("memory.helperCannotRun"));
}

QString MemoryPresenter::needsHelperText() const {
    return model_ ? needsHelperTextFor(model_->t(), model_->helperStatus()) : QString();
}

bool MemoryPresenter::freeEnabled() const {
    // The test of model_ has to come first, as it is what makes calling through monitor() possible
    // here.
    return model_ && model_->helperEnabled() && monitor()->purgePhase() != ScanPhase::working;
}

bool MemoryPresenter::freeWorking() const {
    return monitor() && monitor()->purgePhase() == ScanPhase::working;
}

QString MemoryPresenter::freeLabel() const {
    if (!monitor() || freeWorking()) return {};
    const auto& freed = monitor()->memoryFreedByPurge();
    // Both conditions are needed: without a measured amount, a finished purge shows the ordinary
    // label again.
    if (monitor()->purgePhase() == ScanPhase::done && freed)
        return model_->t().format(QStringLiteral("memory.freed"),
                                  {formatMemoryBytes(model_->t(), freed->bytes)});
    return model_->t().string(QStringLiteral("memory.free"));
}

QString MemoryPresenter::freeHelp() const {
    if (!model_ || model_->helperEnabled()) return {};
    return model_->helperNeededText();
}

QVariantMap MemoryPresenter::texts() const {
    QVariantMap map;
    if (!model_) return map;
    // A key serves both for the lookup and as the name in the map, so a fixed text that QML needs
    // has to be listed here.
    for (const char* key : {"nav.memory", "memory.tip1", "memory.topApps", "memory.quit"})
        map.insert(QString::fromLatin1(key), model_->t().string(QString::fromLatin1(key)));
    return map;
}

void MemoryPresenter::shown() {
    if (monitor()) monitor()->setMemoryViewVisible(true);
}

void MemoryPresenter::hidden() {
    // The destructor calls this too. If the model is already destroyed, the QPointer is null and
    // nothing happens.
    if (monitor()) monitor()->setMemoryViewVisible(false);
}

void MemoryPresenter::freeMemory() {
    // Tested again at the call, so a request that comes in while a purge is running or the helper
    // is off is dropped.
    if (freeEnabled()) monitor()->freeMemory();
}

void MemoryPresenter::quit(int pid) {
    if (monitor()) monitor()->quitApp(pid);
}

} // namespace sorvane
