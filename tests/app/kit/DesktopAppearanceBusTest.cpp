/*
 * Runs the settings reader against a fake portal on a private bus, so that both ends of the D-Bus
 * exchange happen in one process. The fake serves values over one connection, while
 * DesktopAppearance reads over another and feeds an Appearance. The test first waits for the
 * stored values to come through, then sends a change signal and waits for that too. Since replies
 * and signals are handled by the event loop, each such wait polls a condition while running the
 * loop.
 */
#include <gtest/gtest.h>

#include <map>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QCoreApplication>
#include <QElapsedTimer>

#include "app/kit/Appearance.hpp"
#include "app/kit/DesktopAppearance.hpp"
#include "tests/app/kit/GuiApplication.hpp"
#include "tests/support/PrivateBus.hpp"
#include "tests/support/TempDir.hpp"

namespace sorvane {
namespace {

const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");

// The portal's settings as far as the reader asks: Read answers a value wrapped twice, as older portals
// do, or the portal's not-found error.
class FakePortal final : public QDBusVirtualObject {
public:
    // Keyed by settings namespace, then key. The test fills it before the reader exists, so the
    // first Read already finds its values.
    std::map<std::pair<QString, QString>, QVariant> values;

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        // Answering false marks the message as not handled here, and QtDBus then replies with an
        // error itself.
        if (message.interface() != settingsInterface || message.member() != QStringLiteral("Read"))
            return false;
        const QVariantList arguments = message.arguments();
        // QList::value gives an invalid QVariant for a missing argument, so a short call looks up
        // empty strings instead of reading out of range.
        const auto found = values.find({arguments.value(0).toString(), arguments.value(1).toString()});
        if (found == values.end()) {
            connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                                                     QStringLiteral("no such setting")));
        } else {
            const QDBusVariant inner(found->second);
            connection.send(
                message.createReply(QVariant::fromValue(QDBusVariant(QVariant::fromValue(inner)))));
        }
        return true;
    }
    [[nodiscard]] QString introspect(const QString&) const override { return {}; }
};

// Runs the event loop until `done` answers true or the time is up; says which.
template <class Predicate> bool eventually(Predicate done, int milliseconds = 5000) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > milliseconds) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

TEST(DesktopAppearanceOnABus, ReadsTheSettingsAndFollowsTheirChanges) {
    testing::guiApplication();
    testing::TempDir dir;
    testing::PrivateBus bus(dir);
    ASSERT_TRUE(bus.running());
    // Qt keeps connections by name, so two names give two separate peers whose messages pass
    // through the bus.
    QDBusConnection service = QDBusConnection::connectToBus(bus.address(), QStringLiteral("portal"));
    QDBusConnection client = QDBusConnection::connectToBus(bus.address(), QStringLiteral("reader"));
    ASSERT_TRUE(service.isConnected() && client.isConnected());
    FakePortal portal;
    // Stored unsigned, the type the portal uses for color-scheme: 1 asks for dark, and the 2 sent
    // later asks for light.
    portal.values[{QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme")}] = 1U;
    portal.values[{QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("enable-animations")}] =
        false;
    ASSERT_TRUE(service.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));
    ASSERT_TRUE(service.registerVirtualObject(portalPath, &portal));

    auto* desktop = new DesktopAppearance(client);
    Appearance appearance(desktop, nullptr);
    EXPECT_TRUE(eventually([&] { return appearance.dark() && appearance.reduceMotion(); }));
    EXPECT_TRUE(appearance.systemDark());

    QDBusMessage changed =
        QDBusMessage::createSignal(portalPath, settingsInterface, QStringLiteral("SettingChanged"));
    // The signal wraps its value once, unlike the Read reply, so the reader has to cope with both
    // depths.
    changed << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme")
            << QVariant::fromValue(QDBusVariant(2U));
    ASSERT_TRUE(service.send(changed));
    EXPECT_TRUE(eventually([&] { return !appearance.dark(); }));

    // The connection keeps a plain pointer to `portal`, so the object is unregistered while it
    // still lives.
    service.unregisterObject(portalPath);
    // This drops the name only; the connection closes once `client` and other copies of it are
    // gone.
    QDBusConnection::disconnectFromBus(QStringLiteral("reader"));
    QDBusConnection::disconnectFromBus(QStringLiteral("portal"));
}

} // namespace
} // namespace sorvane
