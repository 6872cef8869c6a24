/*
 * Lets tests drive a real AppModel without a real helper or the user's own settings. AppModelTest
 * hands the model a FakeHelper, a settings file in a temporary folder and a counting callback, and
 * makeModel returns it after the first refresh. Results arrive through the Qt event loop, so a
 * test has to run that loop with waitUntil before it checks them.
 */
#pragma once

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QObject>
#include <QThread>

#include <gtest/gtest.h>

#include "app/AppModel.hpp"
#include "app/JsonSettingsStore.hpp"
#include "localization/LocalizationBundle.hpp"
#include "tests/support/TempDir.hpp"

namespace sorvane::testing {

// The models post their results to the main thread, which needs an application object.
inline void ensureCoreApplication() {
    // QCoreApplication keeps references to these arguments, so they must live as long as it does;
    // hence static storage.
    static int argc = 1;
    static char name[] = "sorvane_app_tests";
    static char* argv[] = {name, nullptr};
    // Later tests in the process find this instance and reuse it.
    if (QCoreApplication::instance() == nullptr) new QCoreApplication(argc, argv);
}

// Runs the event loop until the condition holds or five seconds have passed.
inline bool waitUntil(const std::function<bool()>& condition) {
    QDeadlineTimer deadline(std::chrono::seconds(5));
    // The condition is tested before the deadline, so one that already holds returns true without
    // running any events.
    while (!condition()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // processEvents returns at once when nothing is pending; the pause keeps the loop from
        // spinning.
        QThread::msleep(1);
    }
    return true;
}

// A helper whose status the test sets; requests are answered by `reply`.
class FakeHelper final : public HelperConnecting {
public:
    void setStatus(HelperStatus status) {
        std::scoped_lock lock(mutex_);
        status_ = std::move(status);
    }
    HelperStatus status() override {
        std::scoped_lock lock(mutex_);
        return status_;
    }
    std::expected<void, ServiceError> registerHelper() override { return {}; }
    std::expected<void, ServiceError> unregisterHelper() override { return {}; }
    std::expected<HelperResponse, HelperClientError> send(const HelperRequest& request) override {
        std::function<std::expected<HelperResponse, HelperClientError>(const HelperRequest&)> handler;
        {
            std::scoped_lock lock(mutex_);
            ++sent_;
            // Copied under the lock but called outside it: a reply that itself calls setStatus or
            // sent would otherwise deadlock on this non-recursive mutex.
            handler = reply;
        }
        if (!handler) return std::unexpected(HelperClientError::notEnabled());
        return handler(request);
    }
    bool repair() override { return true; }
    int sent() {
        std::scoped_lock lock(mutex_);
        return sent_;
    }

    // Empty by default; send then answers `notEnabled` but still counts the request.
    std::function<std::expected<HelperResponse, HelperClientError>(const HelperRequest&)> reply;

private:
    std::mutex mutex_;
    HelperStatus status_ = HelperStatus::notInstalled();
    int sent_ = 0;
};

// Counts the emissions of one signal.
class SignalCount {
public:
    template <class Sender, class Signal> SignalCount(const Sender* sender, Signal signal) {
        // With `receiver_` as context, the connection ends when this object is destroyed. A signal
        // emitted on another thread is queued and counted only once the event loop runs.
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
    // Runs after the members below are built but before the test body, so a model made there finds
    // the application object.
    AppModelTest() { ensureCoreApplication(); }

    static LocalizationBundle bundle() {
        // Without the variable, the tests must run from the source root for the string tables to
        // be found.
        const char* source = std::getenv("SORVANE_SOURCE_DIR");
        return LocalizationBundle(QString::fromUtf8(source ? source : ".") +
                                  QStringLiteral("/resources/SorvaneKit_Localization.bundle"));
    }

    // `helper` holds a mutex and cannot be copied, so the services refer to the fixture's own
    // object, and the callback captures `this`. A model must therefore not outlive the fixture.
    AppModel::Services services(QStringList arguments = {}) {
        return AppModel::Services{
            .home = home.str(),
            .helper = helper,
            .settings = *settings,
            .arguments = std::move(arguments),
            .makeLocalizer =
                [](AppLanguage language) { return Localizer(language, {QStringLiteral("en")}, bundle()); },
            .openNetworkSettings = [this] { ++networkSettingsOpened; },
        };
    }

    // A model whose first status refresh has come back.
    std::unique_ptr<AppModel> makeModel(QStringList arguments = {}) {
        auto model = std::make_unique<AppModel>(services(std::move(arguments)));
        bool refreshed = false;
        const QObject context; // ends the connection with this scope
        // Connecting after construction is early enough because the result is posted to the main
        // thread and delivered once waitUntil runs the loop.
        QObject::connect(model.get(), &AppModel::statusRefreshed, &context,
                         [&refreshed] { refreshed = true; });
        // A fatal assertion needs a function returning void, so a timeout marks the test as failed
        // and the model is still returned.
        EXPECT_TRUE(waitUntil([&] { return refreshed; }));
        return model;
    }

    TempDir home;
    TempDir config;
    // Must stay below `config`: members are initialised in declaration order, and this path is
    // built from it.
    std::unique_ptr<JsonSettingsStore> settings =
        std::make_unique<JsonSettingsStore>(QString::fromStdString(config / "Sorvane.json"));
    FakeHelper helper;
    int networkSettingsOpened = 0;
};

} // namespace sorvane::testing
