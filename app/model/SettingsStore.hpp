#pragma once

#include <QAnyStringView>
#include <QVariant>

namespace sorvane {

// Where the user's settings live: typed values by key. The real store keeps them in a JSON file; tests
// use one in memory.
class SettingsStore {
public:
    SettingsStore() = default;
    virtual ~SettingsStore() = default;
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    // Whether anything at all is stored under the key, of whatever type.
    [[nodiscard]] virtual bool contains(QAnyStringView key) const = 0;
    // The stored value with its type; an invalid variant when nothing is stored.
    [[nodiscard]] virtual QVariant value(QAnyStringView key) const = 0;
    // Writing reports no failure: a setting that cannot be saved keeps its old value on disk.
    virtual void setValue(QAnyStringView key, const QVariant& value) = 0;
    virtual void remove(QAnyStringView key) = 0;
};

} // namespace sorvane
