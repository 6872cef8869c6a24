/*
 * Follows the desktop's appearance settings through the D-Bus portal. The constructor subscribes
 * to changes and then asks for the current values without waiting, so both preferences are still
 * unknown when it returns. Replies and change signals meet in apply(), which hands the raw value
 * to one of two static parsers, stores the result and emits changed() only when it differs.
 */
#include "app/kit/DesktopAppearance.hpp"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

namespace sorvane {
namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");

const QString appearanceGroup = QStringLiteral("org.freedesktop.appearance");
const QString colorSchemeKey = QStringLiteral("color-scheme");
const QString gnomeGroup = QStringLiteral("org.gnome.desktop.interface");
const QString gnomeAnimationsKey = QStringLiteral("enable-animations");
const QString kdeGroup = QStringLiteral("org.kde.kdeglobals.KDE");
const QString kdeAnimationFactorKey = QStringLiteral("AnimationDurationFactor");

// The portal's Read wraps the value in one or two variants, depending on its version.
QVariant unwrap(QVariant value) {
    // Peels any number of layers: a uint 1 inside two variants takes two passes, and a plain value
    // comes back untouched.
    while (value.canConvert<QDBusVariant>() && value.metaType() == QMetaType::fromType<QDBusVariant>()) {
        value = value.value<QDBusVariant>().variant();
    }
    return value;
}

} // namespace

DesktopAppearance::DesktopAppearance(QDBusConnection bus, QObject* parent)
    : QObject(parent), bus_(std::move(bus)) {
    if (!bus_.isConnected()) return;
    // Subscribes before reading, so a change made while the reads are under way is not missed. The
    // slot is matched by its text at run time, so its name and signature must stay in step with
    // the SLOT string.
    bus_.connect(portalService, portalPath, settingsInterface, QStringLiteral("SettingChanged"), this,
                 SLOT(settingChanged(QDBusMessage)));
    read(appearanceGroup, colorSchemeKey);
    read(gnomeGroup, gnomeAnimationsKey);
    read(kdeGroup, kdeAnimationFactorKey);
}

std::optional<bool> DesktopAppearance::darkFromColorScheme(const QVariant& value) {
    bool ok = false;
    const uint scheme = unwrap(value).toUInt(&ok);
    if (!ok) return std::nullopt;
    // A value of 0 or 3 converts well but states no preference, so it gives the same empty result
    // as a failed conversion.
    if (scheme == 1) return true;
    if (scheme == 2) return false;
    return std::nullopt;
}

std::optional<bool> DesktopAppearance::reduceMotionFromSetting(const QString& group, const QString& key,
                                                               const QVariant& value) {
    const QVariant plain = unwrap(value);
    // Only a real bool counts. The sense is inverted: animations enabled means motion is not
    // reduced.
    if (group == gnomeGroup && key == gnomeAnimationsKey && plain.metaType() == QMetaType::fromType<bool>()) {
        return !plain.toBool();
    }
    if (group == kdeGroup && key == kdeAnimationFactorKey) {
        bool ok = false;
        const double factor = plain.toDouble(&ok);
        if (ok) return factor <= 0.0;
    }
    return std::nullopt;
}

void DesktopAppearance::read(const QString& group, const QString& key) {
    QDBusMessage call =
        QDBusMessage::createMethodCall(portalService, portalPath, settingsInterface, QStringLiteral("Read"));
    call << group << key;
    // Asynchronous, so that a slow or missing portal never holds up the start.
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    // The group and key are captured by copy because the reply arrives after read() has returned.
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, group, key](QDBusPendingCallWatcher* w) {
                const QDBusPendingReply<QDBusVariant> reply = *w;
                // An error, such as a setting this desktop lacks, leaves the stored state alone.
                if (!reply.isError()) apply(group, key, reply.value().variant());
                // The watcher is still emitting its signal here, so its deletion waits for the
                // event loop.
                w->deleteLater();
            });
}

void DesktopAppearance::settingChanged(const QDBusMessage& message) {
    const QVariantList arguments = message.arguments();
    if (arguments.size() != 3) return;
    apply(arguments[0].toString(), arguments[1].toString(), arguments[2]);
}

void DesktopAppearance::apply(const QString& group, const QString& key, const QVariant& value) {
    if (group == appearanceGroup && key == colorSchemeKey) {
        const auto dark = darkFromColorScheme(value);
        // Empty counts as a value here: going from 1 to 0 clears the dark preference and emits
        // changed().
        if (dark == prefersDark_) return;
        prefersDark_ = dark;
        emit changed();
        return;
    }
    // Unlike the colour scheme, an empty result is ignored, because unrelated settings also reach
    // this point and must not erase a known answer.
    if (const auto reduce = reduceMotionFromSetting(group, key, value); reduce && reduce != reduceMotion_) {
        reduceMotion_ = reduce;
        emit changed();
    }
}

} // namespace sorvane
