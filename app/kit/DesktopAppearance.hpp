#pragma once

#include <optional>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QString>
#include <QVariant>

namespace sorvane {

// The desktop's colour scheme and animation setting, read from the desktop portal's settings over D-Bus
// and followed as they change. Without a portal both stay unknown.
class DesktopAppearance : public QObject {
    Q_OBJECT

public:
    explicit DesktopAppearance(QDBusConnection bus = QDBusConnection::sessionBus(),
                               QObject* parent = nullptr);

    // Whether the desktop prefers dark; unknown without a portal or without a preference.
    [[nodiscard]] std::optional<bool> prefersDark() const { return prefersDark_; }
    // Whether the desktop asks for reduced motion; unknown without a portal.
    [[nodiscard]] std::optional<bool> reduceMotion() const { return reduceMotion_; }

    // The portal's "color-scheme" value: 1 prefers dark, 2 prefers light, anything else no preference.
    [[nodiscard]] static std::optional<bool> darkFromColorScheme(const QVariant& value);
    // Reduced motion from one portal setting: GNOME's "enable-animations" turned off, or KDE's animation
    // speed factor at 0; unknown for any other setting.
    [[nodiscard]] static std::optional<bool> reduceMotionFromSetting(const QString& group, const QString& key,
                                                                     const QVariant& value);

signals:
    void changed();

private slots:
    // The portal's SettingChanged(group, key, value).
    void settingChanged(const QDBusMessage& message);

private:
    void read(const QString& group, const QString& key);
    void apply(const QString& group, const QString& key, const QVariant& value);

    QDBusConnection bus_;
    std::optional<bool> prefersDark_;
    std::optional<bool> reduceMotion_;
};

} // namespace sorvane
