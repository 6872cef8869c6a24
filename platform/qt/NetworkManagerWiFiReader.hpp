#pragma once

#include <chrono>
#include <filesystem>
#include <optional>

#include <QDBusConnection>
#include <QString>
#include <QVariant>

#include "scanning/SysfsWiFiReader.hpp"
#include "scanning/WiFiInterfaceReading.hpp"

namespace sorvane {

// The Wi-Fi interface as NetworkManager reports it over D-Bus: the radio switch, the first Wi-Fi
// device (one that is joined to a network first), its access point's name and security flags.
// When NetworkManager does not answer, the kernel's view stands in. Each call waits at most the
// time limit; safe to use from a worker thread.
class NetworkManagerWiFiReader final : public WiFiInterfaceReading {
public:
    explicit NetworkManagerWiFiReader(QDBusConnection connection = QDBusConnection::systemBus(),
                                      std::filesystem::path sys = "/sys",
                                      std::chrono::milliseconds timeLimit = std::chrono::seconds(2));

    [[nodiscard]] std::optional<WiFiInterfaceState> defaultInterface() const override;

private:
    [[nodiscard]] std::optional<QVariant> property(const QString& path, const QString& interface,
                                                   const QString& name) const;

    QDBusConnection connection_;
    SysfsWiFiReader fallback_;
    int timeLimitMilliseconds_;
};

} // namespace sorvane
