/*
 * Asks a private session bus whether a tray host is there, then checks what the application model
 * makes of each answer. ask() turns the asynchronous question into a blocking one by running the
 * event loop, and the fake watcher replies over a second connection while that loop runs. The
 * desktop's environment variable picks between the two absent answers, so it must be set before
 * asking. The model's test needs no bus and passes the host in directly.
 */
#include <optional>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include "app/model/AppModel.hpp"
#include "app/shell/TrayHost.hpp"
#include "tests/app/model/AppModelFixture.hpp"
#include "tests/support/PrivateBus.hpp"

namespace sorvane {
namespace {

// A StatusNotifier watcher as far as the question goes: its host property, answered as the bus's
// Properties interface does.
class Watcher final : public QDBusVirtualObject {
public:
    bool hostRegistered = true;

    // Returning false leaves any other call unhandled. The property asked for is not looked at, so
    // every Get receives the host flag.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.member() != QStringLiteral("Get")) return false;
        connection.send(message.createReply(QVariant::fromValue(QDBusVariant(hostRegistered))));
        return true;
    }
    [[nodiscard]] QString introspect(const QString&) const override { return {}; }
};

// Stays empty when no answer came within five seconds, which makes the comparison with an expected
// host fail instead of hanging the test.
std::optional<TrayHost> ask(const QDBusConnection& bus) {
    std::optional<TrayHost> answer;
    QObject context;
    askTrayHost(bus, &context, [&answer](TrayHost host) { answer = host; });
    QElapsedTimer clock;
    clock.start();
    while (!answer && clock.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return answer;
}

TEST(TrayHostTest, OnlyARegisteredHostCountsAndGnomeIsNamed) {
    testing::ensureCoreApplication();
    testing::TempDir dir;
    testing::PrivateBus bus(dir);
    ASSERT_TRUE(bus.running());
    QDBusConnection client = QDBusConnection::connectToBus(bus.address(), QStringLiteral("tray-client"));
    QDBusConnection service = QDBusConnection::connectToBus(bus.address(), QStringLiteral("tray-watcher"));
    ASSERT_TRUE(client.isConnected() && service.isConnected());
    // GNOME is the second entry of a colon-separated list here, so comparing the whole value with
    // one name would miss it.
    qputenv("XDG_CURRENT_DESKTOP", "ubuntu:GNOME");

    // Nobody owns the watcher's name on a bare session bus.
    EXPECT_EQ(ask(client), TrayHost::absentOnGnome);
    Watcher watcher;
    ASSERT_TRUE(service.registerService(QStringLiteral("org.kde.StatusNotifierWatcher")));
    ASSERT_TRUE(service.registerVirtualObject(QStringLiteral("/StatusNotifierWatcher"), &watcher));
    EXPECT_EQ(ask(client), TrayHost::present);
    // A watcher without a host shows nothing either.
    watcher.hostRegistered = false;
    qputenv("XDG_CURRENT_DESKTOP", "KDE");
    EXPECT_EQ(ask(client), TrayHost::absent);
    // No bus at all.
    EXPECT_EQ(ask(QDBusConnection(QStringLiteral("not-connected"))), TrayHost::absent);

    // The variable belongs to the whole process and named connections stay in Qt's registry, so
    // both would reach later tests if left behind.
    qunsetenv("XDG_CURRENT_DESKTOP");
    service.unregisterObject(QStringLiteral("/StatusNotifierWatcher"));
    QDBusConnection::disconnectFromBus(QStringLiteral("tray-client"));
    QDBusConnection::disconnectFromBus(QStringLiteral("tray-watcher"));
}

class MenuBarAvailabilityTest : public testing::AppModelTest {};

// The settings' switch reads the reason: empty until the desktop answered and where a host shows icons.
TEST_F(MenuBarAvailabilityTest, TheReasonFollowsTheHostAndTheLanguage) {
    const auto model = makeModel();
    testing::SignalCount changes(model.get(), &AppModel::menuBarAvailabilityChanged);
    EXPECT_EQ(model->menuBarUnavailableReason(), QString());
    model->setTrayHost(TrayHost::present);
    EXPECT_EQ(model->menuBarUnavailableReason(), QString());
    model->setTrayHost(TrayHost::absentOnGnome);
    EXPECT_TRUE(model->menuBarUnavailableReason().contains(QStringLiteral("AppIndicator")));
    model->setTrayHost(TrayHost::absent);
    EXPECT_EQ(model->menuBarUnavailableReason(), model->t().string(QStringLiteral("settings.menuBarNoTray")));
    model->setLanguage(AppLanguage::simplifiedChinese);
    // Three hosts and one language make four signals; present counts too, although the reason
    // stays empty.
    EXPECT_EQ(changes.count(), 4);
}

} // namespace
} // namespace sorvane
