/*
 * Runs the Wi-Fi reader against a fake NetworkManager on a D-Bus connection and checks what it
 * makes of the answers. The fake replies to Get calls from one table keyed by object path,
 * interface and name, so a test can change a property between two reads and see the second differ.
 * What a test leaves out of the table is answered with an error, not a default. The last test
 * serves no fake at all and writes sysfs entries instead, which the reader then falls back on.
 */
#include <gtest/gtest.h>
#include <map>
#include <mutex>
#include <string>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>

#include "platform/qt/NetworkManagerWiFiReader.hpp"
#include "scanning/WiFiCheck.hpp"
#include "tests/support/BusStandIn.hpp"

namespace sorvane {
namespace {

using namespace std::chrono_literals;

const QString kNM = QStringLiteral("org.freedesktop.NetworkManager");
const QString kRoot = QStringLiteral("/org/freedesktop/NetworkManager");
const QString kDevice = kNM + QStringLiteral(".Device");
const QString kWireless = kNM + QStringLiteral(".Device.Wireless");
const QString kAccessPoint = kNM + QStringLiteral(".AccessPoint");

// NetworkManager's objects as far as the reader asks: properties by object path, interface and name.
class FakeNetworkManager final : public QDBusVirtualObject {
public:
    // Replaces an earlier value for the same key. The lock pairs with the one in handleMessage, so
    // a property can be changed while the object is already being served.
    void set(const QString& path, const QString& interface, const QString& name, const QVariant& value) {
        std::lock_guard lock(mutex_);
        properties_[{path, interface, name}] = value;
    }

    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        // Get carries two arguments, the interface and the property name. Returning false makes
        // QtDBus send the error reply itself.
        if (message.member() != QStringLiteral("Get") || message.arguments().size() != 2) return false;
        std::optional<QVariant> value;
        {
            // The value is copied out under the lock, so the reply below is sent without holding
            // it.
            std::lock_guard lock(mutex_);
            const auto found = properties_.find(
                {message.path(), message.arguments()[0].toString(), message.arguments()[1].toString()});
            if (found != properties_.end()) value = found->second;
        }
        if (!value) {
            return connection.send(message.createErrorReply(
                QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"), "no such property"));
        }
        // A Get reply holds a D-Bus variant, hence the QDBusVariant inside the QVariant; without
        // it the reply would carry the bare type.
        return connection.send(message.createReply(QVariant::fromValue(QDBusVariant(*value))));
    }

private:
    std::mutex mutex_;
    std::map<std::tuple<QString, QString, QString>, QVariant> properties_;
};

class NetworkManagerWiFiReaderTest : public testing::BusStandInTest {
protected:
    FakeNetworkManager& startNetworkManager() {
        // One object answers for the root and for the device and access point paths below it, told
        // apart by message.path().
        serve(fake_, kRoot, kNM);
        fake_.set(kRoot, kNM, "WirelessEnabled", true);
        fake_.set(kRoot, kNM, "WirelessHardwareEnabled", true);
        return fake_;
    }

    // A new reader for each call, so no result can come from an earlier read. Its sysfs root lies
    // in the test's own directory, away from the machine's real interfaces.
    [[nodiscard]] NetworkManagerWiFiReader reader() const {
        return NetworkManagerWiFiReader(client(), dir_.path() / "sys", 2s);
    }

    FakeNetworkManager fake_;
};

// The elements have to be object paths, as plain strings would give the array another D-Bus type.
QVariant objects(std::initializer_list<const char*> paths) {
    QList<QDBusObjectPath> list;
    for (const char* path : paths) list.append(QDBusObjectPath(QString::fromUtf8(path)));
    return QVariant::fromValue(list);
}

TEST_F(NetworkManagerWiFiReaderTest, JoinedNetworkWithItsSecurity) {
    auto& nm = startNetworkManager();
    const QString wired = kRoot + "/Devices/1", wifi = kRoot + "/Devices/2", ap = kRoot + "/AccessPoint/7";
    nm.set(
        kRoot, kNM, "Devices",
        objects({"/org/freedesktop/NetworkManager/Devices/1", "/org/freedesktop/NetworkManager/Devices/2"}));
    // The wired device stands first in the list, so the reader has to pass over it by its
    // DeviceType to reach the wireless one.
    nm.set(wired, kDevice, "DeviceType", 1u);
    nm.set(wifi, kDevice, "DeviceType", 2u);
    nm.set(wifi, kWireless, "ActiveAccessPoint", QVariant::fromValue(QDBusObjectPath(ap)));
    // An SSID is raw bytes. The valid pair C3 A9 comes through as it is, while the lone FF becomes
    // U+FFFD, the bytes EF BF BD expected below.
    nm.set(ap, kAccessPoint, "Ssid", QByteArray("Caf\xC3\xA9 \xFF"));
    nm.set(ap, kAccessPoint, "Flags", 1u);
    nm.set(ap, kAccessPoint, "WpaFlags", 0u);
    nm.set(ap, kAccessPoint, "RsnFlags", 0x188u); // WPA2 with a pre-shared key

    const auto state = reader().defaultInterface();
    ASSERT_TRUE(state);
    EXPECT_EQ(*state, (WiFiInterfaceState{true, true, "Caf\xC3\xA9 \xEF\xBF\xBD", 4}));

    nm.set(ap, kAccessPoint, "RsnFlags", 0u); // WEP
    // An empty SSID gives no name at all rather than an empty one. Flags still holds 1 from above
    // while WpaFlags and RsnFlags are both 0, which is what makes the protection weak.
    nm.set(ap, kAccessPoint, "Ssid", QByteArray());
    EXPECT_EQ(WiFiCheck::status(reader()), (WiFiStatus{std::nullopt, WiFiProtection::weak}));

    // WirelessEnabled stays true, so the hardware switch alone is enough to leave no status.
    nm.set(kRoot, kNM, "WirelessHardwareEnabled", false);
    EXPECT_FALSE(WiFiCheck::status(reader()));
}

TEST_F(NetworkManagerWiFiReaderTest, NoWiFiDeviceOrNoNetwork) {
    auto& nm = startNetworkManager();
    const QString wifi = kRoot + "/Devices/2";
    nm.set(kRoot, kNM, "Devices", objects({"/org/freedesktop/NetworkManager/Devices/1"}));
    nm.set(kRoot + "/Devices/1", kDevice, "DeviceType", 1u);
    EXPECT_EQ(reader().defaultInterface(), std::nullopt);

    nm.set(kRoot, kNM, "Devices", objects({"/org/freedesktop/NetworkManager/Devices/2"}));
    nm.set(wifi, kDevice, "DeviceType", 2u);
    // The path "/" means no access point, since D-Bus has no null path. The reader still returns a
    // state, without a name and with the largest int64 as its last value, but WiFiCheck makes no
    // status of it.
    nm.set(wifi, kWireless, "ActiveAccessPoint", QVariant::fromValue(QDBusObjectPath("/")));
    EXPECT_EQ(reader().defaultInterface(),
              (WiFiInterfaceState{true, false, std::nullopt, std::numeric_limits<std::int64_t>::max()}));
    EXPECT_FALSE(WiFiCheck::status(reader()));
}

TEST_F(NetworkManagerWiFiReaderTest, WithoutNetworkManagerTheKernelAnswers) {
    EXPECT_EQ(reader().defaultInterface(), std::nullopt); // no wireless interface in the fixture sysfs

    // These entries show a wireless interface that is up, but hold neither its network's name nor
    // its protection, hence nullopt and unknown.
    dir_.dir("sys/class/net/wlan0/wireless");
    dir_.write("sys/class/net/wlan0/flags", "0x1003\n");
    dir_.write("sys/class/net/wlan0/operstate", "up\n");
    EXPECT_EQ(WiFiCheck::status(reader()), (WiFiStatus{std::nullopt, WiFiProtection::unknown}));
}

} // namespace
} // namespace sorvane
