#pragma once

#include <algorithm>
#include <optional>
#include <set>
#include <string>

#include <QDateTime>
#include <QLatin1StringView>
#include <QStringList>
#include <QVariant>

#include "app/model/AppTheme.hpp"
#include "app/model/SettingsStore.hpp"
#include "core/RawEnum.hpp"
#include "helperprotocol/HelperConstants.hpp"
#include "localization/AppLanguage.hpp"
#include "scanning/CheckupFinding.hpp"
#include "scanning/CheckupSchedule.hpp"
#include "scanning/DriveStatus.hpp"

namespace sorvane {

// The keys of the user's settings. Keys and stored forms are a file format: never rename them.
namespace settingskey {
inline constexpr QLatin1StringView language{"language"};                   // AppLanguage raw text; `system`
inline constexpr QLatin1StringView theme{"theme"};                         // AppTheme raw text; `system`
inline constexpr QLatin1StringView trashFirst{"trashFirst"};               // Boolean; true
inline constexpr QLatin1StringView dryRun{"dryRun"};                       // Boolean, read leniently; false
inline constexpr QLatin1StringView menuBarEnabled{"menuBarEnabled"};       // Boolean; true
inline constexpr QLatin1StringView menuAlertsEnabled{"menuAlertsEnabled"}; // Boolean; true
inline constexpr QLatin1StringView schedule{"schedule"};                   // CheckupSchedule raw text; weekly
inline constexpr QLatin1StringView lastCheckup{"lastCheckup"};             // date; none
inline constexpr QLatin1StringView ignoredFindings{"ignoredFindings"};     // sorted CheckupFinding raw texts
inline constexpr QLatin1StringView firstLaunch{"firstLaunch"};             // date, written once
inline constexpr QLatin1StringView diskWarnings{"diskWarnings"};           // Boolean; true
inline constexpr QLatin1StringView lastDiskStatus{"lastDiskStatus"};       // DriveStatus raw text; healthy
// Where the helper listens: a text, "/run/sorvane/helper.sock" when absent or empty. The system's socket
// unit fixes the real place, so only a helper started by hand elsewhere needs it.
inline constexpr QLatin1StringView helperSocket{"helperSocket"};
} // namespace settingskey

// Reads a stored object as a Boolean the lenient way: a Boolean as itself, a number as "not zero", a text
// as true for "yes" or "true" in any letter case or for a leading integer other than zero; anything else
// is false.
bool lenientBoolean(const QVariant& value);

// Typed access to the settings with their defaults. A value of the wrong type never fails: it reads as
// the key's default (only "dryRun" is read leniently), and nothing is written back until a setter runs.
// The store must outlive this view of it.
class Settings {
public:
    explicit Settings(SettingsStore& store) : store_(store) {}

    [[nodiscard]] SettingsStore& store() const { return store_; }

    [[nodiscard]] AppLanguage language() const {
        return rawValue(settingskey::language, AppLanguage::system);
    }
    void setLanguage(AppLanguage value) { setRawValue(settingskey::language, value); }
    [[nodiscard]] AppTheme theme() const { return rawValue(settingskey::theme, AppTheme::system); }
    void setTheme(AppTheme value) { setRawValue(settingskey::theme, value); }

    [[nodiscard]] bool trashFirst() const { return boolean(settingskey::trashFirst, true); }
    void setTrashFirst(bool value) { store_.setValue(settingskey::trashFirst, value); }
    [[nodiscard]] bool dryRun() const { return lenientBoolean(store_.value(settingskey::dryRun)); }
    void setDryRun(bool value) { store_.setValue(settingskey::dryRun, value); }
    [[nodiscard]] bool menuBarEnabled() const { return boolean(settingskey::menuBarEnabled, true); }
    void setMenuBarEnabled(bool value) { store_.setValue(settingskey::menuBarEnabled, value); }
    [[nodiscard]] bool menuAlertsEnabled() const { return boolean(settingskey::menuAlertsEnabled, true); }
    void setMenuAlertsEnabled(bool value) { store_.setValue(settingskey::menuAlertsEnabled, value); }
    [[nodiscard]] bool diskWarnings() const { return boolean(settingskey::diskWarnings, true); }
    void setDiskWarnings(bool value) { store_.setValue(settingskey::diskWarnings, value); }

    [[nodiscard]] CheckupSchedule schedule() const {
        return rawValue(settingskey::schedule, CheckupSchedule::weekly);
    }
    void setSchedule(CheckupSchedule value) { setRawValue(settingskey::schedule, value); }
    [[nodiscard]] CheckupFindingSet ignoredFindings() const {
        return rawValueSet<CheckupFinding>(settingskey::ignoredFindings);
    }
    void setIgnoredFindings(const CheckupFindingSet& value) {
        setRawValueSet(settingskey::ignoredFindings, value);
    }
    [[nodiscard]] DriveStatus lastDiskStatus() const {
        return rawValue(settingskey::lastDiskStatus, DriveStatus::healthy);
    }
    void setLastDiskStatus(DriveStatus value) { setRawValue(settingskey::lastDiskStatus, value); }

    [[nodiscard]] std::optional<QDateTime> lastCheckup() const { return date(settingskey::lastCheckup); }
    void setLastCheckup(const QDateTime& value) { store_.setValue(settingskey::lastCheckup, value); }
    // The first launch is recorded once: `hasFirstLaunch` tells whether anything at all is stored, and a
    // stored object that is not a date is kept and reads as no date.
    [[nodiscard]] bool hasFirstLaunch() const { return store_.contains(settingskey::firstLaunch); }
    [[nodiscard]] std::optional<QDateTime> firstLaunch() const { return date(settingskey::firstLaunch); }
    void setFirstLaunch(const QDateTime& value) { store_.setValue(settingskey::firstLaunch, value); }

    [[nodiscard]] std::string helperSocketPath() const {
        const QVariant stored = store_.value(settingskey::helperSocket);
        if (stored.metaType().id() != QMetaType::QString || stored.toString().isEmpty())
            return std::string(HelperConstants::defaultSocketPath);
        return stored.toString().toStdString();
    }

    // The stored value when it is a Boolean, else the fallback.
    [[nodiscard]] bool boolean(QAnyStringView key, bool fallback) const;
    // The stored value when it is a date.
    [[nodiscard]] std::optional<QDateTime> date(QAnyStringView key) const;
    // The texts of a stored list; elements that are not texts are dropped, and anything but a list is empty.
    [[nodiscard]] QStringList textList(QAnyStringView key) const;

    // An enumeration stored as its raw text ("schedule", "lastDiskStatus", …): exact match, else the
    // fallback.
    template <RawEnum E> [[nodiscard]] E rawValue(QAnyStringView key, E fallback) const {
        const QVariant stored = store_.value(key);
        if (stored.metaType().id() != QMetaType::QString) return fallback;
        return fromRaw<E>(stored.toString().toStdString()).value_or(fallback);
    }
    template <RawEnum E> void setRawValue(QAnyStringView key, E value) {
        store_.setValue(key,
                        QString::fromUtf8(toRaw(value).data(), static_cast<qsizetype>(toRaw(value).size())));
    }
    // A set of enumeration values stored as a list of raw texts ("ignoredFindings"); unknown texts are
    // dropped.
    template <RawEnum E> [[nodiscard]] std::set<E> rawValueSet(QAnyStringView key) const {
        std::set<E> values;
        for (const QString& text : textList(key)) {
            if (const auto value = fromRaw<E>(text.toStdString())) values.insert(*value);
        }
        return values;
    }
    // Stored sorted by raw text, so that the file does not change with the order of insertion.
    template <RawEnum E> void setRawValueSet(QAnyStringView key, const std::set<E>& values) {
        QStringList texts;
        for (const E value : values) {
            texts.append(QString::fromUtf8(toRaw(value).data(), static_cast<qsizetype>(toRaw(value).size())));
        }
        std::sort(texts.begin(), texts.end());
        store_.setValue(key, texts);
    }

private:
    SettingsStore& store_;
};

} // namespace sorvane
