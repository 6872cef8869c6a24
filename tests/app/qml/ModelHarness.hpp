#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <QObject>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>

#include "app/model/AppModel.hpp"
#include "app/model/JsonSettingsStore.hpp"
#include "app/model/XdgAutostartLoginItem.hpp"
#include "helperclient/HelperConnecting.hpp"

namespace sorvane::testing {

// A helper that registers and unregisters at once; the test sets its status in between.
class InstantHelper final : public HelperConnecting {
public:
    void setStatus(HelperStatus status);
    HelperStatus status() override;
    std::expected<void, ServiceError> registerHelper() override;
    std::expected<void, ServiceError> unregisterHelper() override;
    std::expected<HelperResponse, HelperClientError> send(const HelperRequest& request) override;
    bool repair() override { return true; }
    std::optional<ClientRefusal> refusal() override { return std::nullopt; }
    QStringList calls();

private:
    std::mutex mutex_;
    HelperStatus status_ = HelperStatus::notInstalled();
    QStringList calls_;
};

// Real application models for the screens' tests, each on a temporary home, settings file and autostart
// folder of its own; the calls act on the newest one.
class ModelHarness final : public QObject {
    Q_OBJECT

public:
    // `localization` is the string tables' bundle.
    explicit ModelHarness(QString localization, QObject* parent = nullptr);
    ~ModelHarness() override;

    Q_INVOKABLE sorvane::AppModel* newModel();
    // "notInstalled", "requiresApproval", "enabled" or "unavailable" (with the message); the model sees it
    // at its next status refresh.
    Q_INVOKABLE void setHelperStatus(const QString& kind, const QString& message = {});
    // "register" and "unregister", in call order.
    Q_INVOKABLE QStringList helperCalls();
    // The setting as a fresh reading of the settings file finds it.
    Q_INVOKABLE QVariant storedSetting(const QString& key) const;
    Q_INVOKABLE QString home() const;
    Q_INVOKABLE void writeIgnored(const QStringList& paths);
    Q_INVOKABLE QStringList ignoredOnDisk() const;
    Q_INVOKABLE void appendLog(const QString& kind, int removed, qint64 bytes, int skipped, bool dryRun);
    Q_INVOKABLE bool loginItemEnabled() const;

private:
    struct Fixture;
    Fixture& current() const;

    QString localization_;
    std::vector<std::unique_ptr<Fixture>> fixtures_;
};

} // namespace sorvane::testing
