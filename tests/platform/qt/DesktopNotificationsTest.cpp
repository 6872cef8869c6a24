/*
 * Checks what a posted notification looks like on D-Bus, using a private bus and a small server
 * inside the test process. Client and server hold separate named connections to that bus and share
 * one thread. The server must own its name and path before anything is posted, and the test then
 * has to run the event loop for the call to arrive.
 */
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QDeadlineTimer>
#include <QThread>

#include <gtest/gtest.h>

#include "platform/qt/DesktopNotifications.hpp"
#include "tests/support/PrivateBus.hpp"
#include "tests/support/TempDir.hpp"

namespace sorvane {
namespace {

using testing::PrivateBus;
using testing::TempDir;

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");

// A notification server that keeps every Notify call's arguments and answers with an id.
class FakeServer final : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override { return {}; }
    // Returning false tells Qt that the message was not handled. The id is the number of calls so
    // far, so the first is 1, and it is sent as an unsigned 32-bit value as the Notify reply
    // requires.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.interface() != kService || message.member() != QStringLiteral("Notify")) return false;
        calls.push_back(message.arguments());
        return connection.send(message.createReply(QVariant::fromValue(uint(calls.size()))));
    }
    std::vector<QList<QVariant>> calls;
};

// Gives up after five seconds. The condition is tested once more at the end, because the last
// round of events may have met it.
bool waitFor(const std::function<bool()>& condition) {
    QDeadlineTimer deadline(5000);
    while (!condition() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return condition();
}

class DesktopNotificationsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A machine without the bus program skips the tests, while one that has it but cannot
        // start it fails them.
        if (!PrivateBus::installed()) GTEST_SKIP() << bus_.problem();
        ASSERT_TRUE(bus_.running()) << bus_.problem();
    }
    void TearDown() override {
        // Qt keeps connections by name for the whole process, so without this the next test would
        // get the old connection to a bus that has ended.
        QDBusConnection::disconnectFromBus("client");
        QDBusConnection::disconnectFromBus("server");
    }

    // Declared before the bus, which is built from it and must be destroyed first.
    TempDir dir_;
    PrivateBus bus_{dir_};
};

TEST_F(DesktopNotificationsTest, PostsTitleAndBodyToTheServer) {
    FakeServer server;
    QDBusConnection serverConnection = QDBusConnection::connectToBus(bus_.address(), "server");
    ASSERT_TRUE(serverConnection.registerVirtualObject(kPath, &server));
    ASSERT_TRUE(serverConnection.registerService(kService));

    DesktopNotifications notifications(QDBusConnection::connectToBus(bus_.address(), "client"));
    notifications.post(QStringLiteral("Disk almost full"), QStringLiteral("Only 4 GB left <b>&</b>"));
    ASSERT_TRUE(waitFor([&] { return !server.calls.empty(); }));
    const auto& arguments = server.calls.front();
    ASSERT_EQ(arguments.size(), 8);
    EXPECT_EQ(arguments[0].toString(), "Sorvane");
    // Zero means that no earlier notification is replaced; the -1 below leaves the display time to
    // the server.
    EXPECT_EQ(arguments[1].toUInt(), 0U);
    EXPECT_EQ(arguments[3].toString(), "Disk almost full");
    EXPECT_EQ(arguments[4].toString(), "Only 4 GB left <b>&</b>");
    EXPECT_EQ(arguments[7].toInt(), -1);
}

TEST_F(DesktopNotificationsTest, NoServerAndNoBusBreakNothing) {
    DesktopNotifications onBus(QDBusConnection::connectToBus(bus_.address(), "client"));
    onBus.post(QStringLiteral("title"), QStringLiteral("body"));
    DesktopNotifications offBus(QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent"), "none"));
    offBus.post(QStringLiteral("title"), QStringLiteral("body"));
    // Lets any pending error reply arrive while both objects still exist. The test expects no more
    // than to get through.
    QCoreApplication::processEvents();
    QDBusConnection::disconnectFromBus("none");
}

} // namespace
} // namespace sorvane
