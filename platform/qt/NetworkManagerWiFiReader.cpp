/*
 * Puts the Wi-Fi state together from single blocking property reads on NetworkManager's D-Bus
 * objects. defaultInterface goes from the manager to its devices and from the chosen device to its
 * access point, each path coming from the read before. If the first read fails, fallback_ answers
 * the whole question; later failures only leave details out or, for the devices, may give no
 * interface.
 */
#include "platform/qt/NetworkManagerWiFiReader.hpp"

#include <QByteArray>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QList>

#include "core/Unicode.hpp"
#include "scanning/WiFiSecurity.hpp"

namespace sorvane {
namespace {

const QString service = QStringLiteral("org.freedesktop.NetworkManager");
const QString managerPath = QStringLiteral("/org/freedesktop/NetworkManager");
const QString managerInterface = service;
const QString deviceInterface = QStringLiteral("org.freedesktop.NetworkManager.Device");
const QString wirelessInterface = QStringLiteral("org.freedesktop.NetworkManager.Device.Wireless");
const QString accessPointInterface = QStringLiteral("org.freedesktop.NetworkManager.AccessPoint");
// The path NetworkManager sends where there is no object, such as the access point of a device
// that is not joined.
const QString noObject = QStringLiteral("/");

constexpr uint wifiDeviceType = 2; // NM_DEVICE_TYPE_WIFI

} // namespace

NetworkManagerWiFiReader::NetworkManagerWiFiReader(QDBusConnection connection, std::filesystem::path sys,
                                                   std::chrono::milliseconds timeLimit)
    : connection_(std::move(connection)), fallback_(std::move(sys)),
      timeLimitMilliseconds_(static_cast<int>(timeLimit.count())) {}

std::optional<QVariant> NetworkManagerWiFiReader::property(const QString& path, const QString& interface,
                                                           const QString& name) const {
    auto call = QDBusMessage::createMethodCall(
        service, path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    call << interface << name;
    const auto reply = connection_.call(call, QDBus::Block, timeLimitMilliseconds_);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return std::nullopt;
    // Get wraps the value in a D-Bus variant, and without unwrapping it the callers' toBool and
    // toUInt would not see the value. Timeouts and error replies have already become none above.
    return qvariant_cast<QDBusVariant>(reply.arguments().constFirst()).variant();
}

std::optional<WiFiInterfaceState> NetworkManagerWiFiReader::defaultInterface() const {
    // This read also tells whether NetworkManager answers at all.
    const auto enabled = property(managerPath, managerInterface, QStringLiteral("WirelessEnabled"));
    if (!enabled) return fallback_.defaultInterface();
    const auto hardware = property(managerPath, managerInterface, QStringLiteral("WirelessHardwareEnabled"));
    const auto devices = property(managerPath, managerInterface, QStringLiteral("Devices"));

    std::optional<QString> device;
    QString accessPoint = noObject;
    // A list of object paths arrives still marshalled, so it takes qdbus_cast rather than a plain
    // variant conversion.
    for (const auto& path :
         devices ? qdbus_cast<QList<QDBusObjectPath>>(*devices) : QList<QDBusObjectPath>{}) {
        const auto type = property(path.path(), deviceInterface, QStringLiteral("DeviceType"));
        if (!type || type->toUInt() != wifiDeviceType) continue;
        const auto active = property(path.path(), wirelessInterface, QStringLiteral("ActiveAccessPoint"));
        const auto activePath = active ? qvariant_cast<QDBusObjectPath>(*active).path() : QString();
        // The first Wi-Fi device is kept as a candidate, and a joined one replaces it and ends the
        // search. With the first idle and the second joined the second wins; with both idle the
        // first stays.
        if (!device) device = path.path();
        // The path is empty when the read failed and "/" when the device is not joined; both count
        // as not joined.
        if (!activePath.isEmpty() && activePath != noObject) {
            device = path.path();
            accessPoint = activePath;
            break;
        }
    }
    // NetworkManager did answer, so having no Wi-Fi device is the result and the fallback is not
    // asked.
    if (!device) return std::nullopt;

    WiFiInterfaceState state;
    // A radio switched off in hardware is off whatever the software switch says.
    state.powerOn = enabled->toBool() && (!hardware || hardware->toBool());
    state.hasChannel = accessPoint != noObject;
    if (!state.hasChannel) return state;

    const auto ssid = property(accessPoint, accessPointInterface, QStringLiteral("Ssid"));
    const QByteArray name = ssid ? ssid->toByteArray() : QByteArray();
    // A hidden network reports no name; names are bytes, shown as repaired UTF-8.
    if (!name.isEmpty()) state.ssid = unicode::repaired(std::string_view(name.constData(), name.size()));

    const auto flags = property(accessPoint, accessPointInterface, QStringLiteral("Flags"));
    const auto wpa = property(accessPoint, accessPointInterface, QStringLiteral("WpaFlags"));
    const auto rsn = property(accessPoint, accessPointInterface, QStringLiteral("RsnFlags"));
    // Security is set only when all three reads succeeded, because a missing value taken as 0
    // would look like a real set of flags.
    if (flags && wpa && rsn) {
        state.security =
            static_cast<std::int64_t>(securityOfAccessPoint(flags->toUInt(), wpa->toUInt(), rsn->toUInt()));
    }
    return state;
}

} // namespace sorvane
