#pragma once

#include <memory>

#include <QSettings>
#include <QString>

#include "app/model/SettingsStore.hpp"

namespace sorvane {

// The settings in a JSON file through QSettings, so that stored values keep their types: a Boolean stays
// a Boolean and a text stays a text. Dates are written as {"$date": "<ISO 8601, UTC>"}.
class JsonSettingsStore final : public SettingsStore {
public:
    // The user's file: "Sorvane/Sorvane.json" in the user's configuration folder.
    JsonSettingsStore();
    // A file of the caller's choice.
    explicit JsonSettingsStore(const QString& filePath);
    ~JsonSettingsStore() override;

    // The QSettings format that reads and writes such files; registered once per process.
    static QSettings::Format format();

    [[nodiscard]] bool contains(QAnyStringView key) const override;
    [[nodiscard]] QVariant value(QAnyStringView key) const override;
    void setValue(QAnyStringView key, const QVariant& value) override;
    void remove(QAnyStringView key) override;

    [[nodiscard]] QString fileName() const;

private:
    // A file that does not parse is moved to "<name>.bad" before anything overwrites it.
    void keepDamagedFileAside();

    std::unique_ptr<QSettings> settings_;
};

} // namespace sorvane
