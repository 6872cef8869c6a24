#include "app/monitor/MonitorModel.hpp"

#include "scanning/MemoryMonitor.hpp"

namespace sorvane {

MonitorModel::MonitorModel(HelperConnecting& helper, SettingsStore& defaults, bool inertMode, QObject* parent)
    : QObject(parent), helper_(helper), defaults_(defaults), inertMode_(inertMode),
      memory_(MemoryMonitor::snapshot()), schedule_(defaults_.schedule()),
      menuAlertsEnabled_(defaults_.menuAlertsEnabled()) {}

void MonitorModel::setSchedule(CheckupSchedule value) {
    const bool changed = schedule_ != value;
    schedule_ = value;
    defaults_.setSchedule(value);
    if (changed) emit scheduleChanged();
}

void MonitorModel::setMenuAlertsEnabled(bool value) {
    const bool changed = menuAlertsEnabled_ != value;
    menuAlertsEnabled_ = value;
    defaults_.setMenuAlertsEnabled(value);
    if (changed) emit menuAlertsEnabledChanged();
}

QString MonitorModel::scheduleRaw() const {
    const std::string_view raw = toRaw(schedule_);
    return QString::fromUtf8(raw.data(), static_cast<qsizetype>(raw.size()));
}

void MonitorModel::setScheduleRaw(const QString& raw) {
    if (const auto value = fromRaw<CheckupSchedule>(raw.toStdString())) setSchedule(*value);
}

} // namespace sorvane
