#pragma once

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>
#include <unistd.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QObject>
#include <QThread>

#include <gtest/gtest.h>

#include "app/model/AppModel.hpp"
#include "app/model/JsonSettingsStore.hpp"
#include "app/model/XdgAutostartLoginItem.hpp"
#include "cleanup/FreedesktopTrash.hpp"
#include "localization/LocalizationBundle.hpp"
#include "scanning/StaticRunningApps.hpp"
#include "tests/support/TempDir.hpp"

namespace sorvane::testing {

// The models post their results to the main thread, which needs an application object.
inline void ensureCoreApplication() {
    static int argc = 1;
    static char name[] = "sorvane_app_tests";
    static char* argv[] = {name, nullptr};
    if (QCoreApplication::instance() == nullptr) new QCoreApplication(argc, argv);
}

// Runs the event loop until the condition holds or five seconds have passed.
inline bool waitUntil(const std::function<bool()>& condition) {
    QDeadlineTimer deadline(std::chrono::seconds(5));
    while (!condition()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

// A helper whose status the test sets; requests are answered by `reply`, registrations and repairs by
// the hooks below, and every call is recorded in `calls`.
class FakeHelper final : public HelperConnecting {
public:
    void setStatus(HelperStatus status) {
        std::scoped_lock lock(mutex_);
        status_ = std::move(status);
    }
    HelperStatus status() override {
        std::function<void()> hook;
        HelperStatus status = HelperStatus::notInstalled();
        {
            std::scoped_lock lock(mutex_);
            calls_.emplace_back("status");
            status = status_;
            hook = onStatus;
        }
        if (hook) hook();
        return status;
    }
    std::expected<void, ServiceError> registerHelper() override {
        return serviceCall("register", onRegister);
    }
    std::expected<void, ServiceError> unregisterHelper() override {
        return serviceCall("unregister", onUnregister);
    }
    std::expected<HelperResponse, HelperClientError> send(const HelperRequest& request) override {
        std::function<std::expected<HelperResponse, HelperClientError>(const HelperRequest&)> handler;
        {
            std::scoped_lock lock(mutex_);
            ++sent_;
            handler = reply;
        }
        if (!handler) return std::unexpected(HelperClientError::notEnabled());
        return handler(request);
    }
    bool repair() override {
        std::function<bool()> hook;
        {
            std::scoped_lock lock(mutex_);
            calls_.emplace_back("repair");
            hook = onRepair;
        }
        return hook ? hook() : true;
    }
    std::optional<ClientRefusal> refusal() override {
        std::scoped_lock lock(mutex_);
        return refused_;
    }
    void setRefused(std::optional<ClientRefusal> value) {
        std::scoped_lock lock(mutex_);
        refused_ = std::move(value);
    }
    int sent() {
        std::scoped_lock lock(mutex_);
        return sent_;
    }
    std::vector<std::string> calls() {
        std::scoped_lock lock(mutex_);
        return calls_;
    }
    void clearCalls() {
        std::scoped_lock lock(mutex_);
        calls_.clear();
    }

    std::function<std::expected<HelperResponse, HelperClientError>(const HelperRequest&)> reply;
    // Called outside the lock, so they may set the status; none answers success.
    std::function<std::expected<void, ServiceError>()> onRegister;
    std::function<std::expected<void, ServiceError>()> onUnregister;
    std::function<bool()> onRepair;
    // Called after the status is read, outside the lock: a test may hold a reading back here.
    std::function<void()> onStatus;

private:
    std::expected<void, ServiceError>
    serviceCall(const char* name, const std::function<std::expected<void, ServiceError>()>& hook) {
        std::function<std::expected<void, ServiceError>()> copy;
        {
            std::scoped_lock lock(mutex_);
            calls_.emplace_back(name);
            copy = hook;
        }
        return copy ? copy() : std::expected<void, ServiceError>{};
    }

    std::mutex mutex_;
    HelperStatus status_ = HelperStatus::notInstalled();
    std::optional<ClientRefusal> refused_;
    int sent_ = 0;
    std::vector<std::string> calls_;
};

// Counts the emissions of one signal.
class SignalCount {
public:
    template <class Sender, class Signal> SignalCount(const Sender* sender, Signal signal) {
        QObject::connect(sender, signal, &receiver_, [this] { ++count_; });
    }
    [[nodiscard]] int count() const { return count_; }

private:
    QObject receiver_;
    int count_ = 0;
};

// A temporary home and settings file, a fake helper and the shipped string tables.
class AppModelTest : public ::testing::Test {
protected:
    AppModelTest() { ensureCoreApplication(); }

    static std::filesystem::path sourceDir() {
        const char* source = std::getenv("SORVANE_SOURCE_DIR");
        return source ? source : ".";
    }
    static LocalizationBundle bundle() {
        return LocalizationBundle(
            QString::fromStdString(sourceDir() / "resources/SorvaneKit_Localization.bundle"));
    }

    AppModel::Services services(QStringList arguments = {}) {
        return AppModel::Services{
            .home = home.str(),
            .dataHome = {},
            .helper = helper,
            .settings = *settings,
            .arguments = std::move(arguments),
            .makeLocalizer =
                [](AppLanguage language) { return Localizer(language, {QStringLiteral("en")}, bundle()); },
            .openNetworkSettings = [this] { ++networkSettingsOpened; },
            .loginItem = loginItem,
            .installedCopy = installedCopy,
            .loadRules =
                [this](std::string_view home, const AppModel::RuleReport& report) {
                    return RuleSet::loadForApplication(home, rulesFolder, report);
                },
            .trasher = std::make_shared<FreedesktopTrash>(dataHome.str(), ::geteuid()),
            .runningApps = runningApps,
        };
    }

    // A model whose first status refresh has come back.
    std::unique_ptr<AppModel> makeModel(QStringList arguments = {}) {
        return started(std::make_unique<AppModel>(services(std::move(arguments))));
    }

    // The same with the home's own Trash (~/.local/share/Trash), as a user's model has.
    std::unique_ptr<AppModel> makeHomeModel() {
        auto made = services();
        made.trasher = std::make_shared<FreedesktopTrash>(home / ".local/share", ::geteuid());
        return started(std::make_unique<AppModel>(std::move(made)));
    }

    static std::unique_ptr<AppModel> started(std::unique_ptr<AppModel> model) {
        bool refreshed = false;
        const QObject context; // ends the connection with this scope
        QObject::connect(model.get(), &AppModel::statusRefreshed, &context,
                         [&refreshed] { refreshed = true; });
        EXPECT_TRUE(waitUntil([&] { return refreshed; }));
        return model;
    }

    TempDir home;
    TempDir config;
    // Holds the Trash ("Trash/files", "Trash/info") that clean-ups move items into.
    TempDir dataHome;
    std::unique_ptr<JsonSettingsStore> settings =
        std::make_unique<JsonSettingsStore>(QString::fromStdString(config / "Sorvane.json"));
    FakeHelper helper;
    int networkSettingsOpened = 0;
    // The login item in the temporary configuration folder.
    std::shared_ptr<XdgAutostartLoginItem> loginItem = std::make_shared<XdgAutostartLoginItem>(
        config.path() / "autostart", "com.sorvane.Sorvane", "/usr/bin/Sorvane");
    bool installedCopy = true;
    // The shipped rules, from the source tree.
    std::filesystem::path rulesFolder = sourceDir() / "resources/SorvaneKit_Rules.bundle/rules";
    // No application runs, unless a test says otherwise.
    std::shared_ptr<const RunningAppsProviding> runningApps = std::make_shared<StaticRunningApps>();
};

} // namespace sorvane::testing
