#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include "app/model/AppModel.hpp"

namespace sorvane {

// What the disk-health screen shows, derived anew from the health model whenever a reading, the
// language or the snapshot task's state changes; and the screen's actions.
class DiskHealthPresenter : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* model READ model WRITE setModel NOTIFY modelChanged)
    // The text lookup, for the screen's fixed labels.
    Q_PROPERTY(sorvane::Localizer t READ t NOTIFY changed)
    // The start-up drive; nothing of it until the first refresh has finished.
    Q_PROPERTY(bool hasDrive READ hasDrive NOTIFY changed)
    Q_PROPERTY(bool hasProblem READ hasProblem NOTIFY changed)
    // The colour token of the status dot.
    Q_PROPERTY(QString statusDot READ statusDot NOTIFY changed)
    Q_PROPERTY(QString caption READ caption NOTIFY changed)
    Q_PROPERTY(QString verdict READ verdict NOTIFY changed)
    Q_PROPERTY(QString detail READ detail NOTIFY changed)
    Q_PROPERTY(QVariantList driveTiles READ driveTiles NOTIFY changed)
    // Purgeable space.
    Q_PROPERTY(bool showsPurgeable READ showsPurgeable NOTIFY changed)
    Q_PROPERTY(QString purgeableTitle READ purgeableTitle NOTIFY changed)
    Q_PROPERTY(QString purgeableHelp READ purgeableHelp NOTIFY changed)
    Q_PROPERTY(bool showsFreeButton READ showsFreeButton NOTIFY changed)
    Q_PROPERTY(bool freeing READ freeing NOTIFY changed)
    // Battery.
    Q_PROPERTY(bool hasBattery READ hasBattery NOTIFY changed)
    Q_PROPERTY(bool batteryNormal READ batteryNormal NOTIFY changed)
    Q_PROPERTY(QString batteryPill READ batteryPill NOTIFY changed)
    Q_PROPERTY(QVariantList batteryTiles READ batteryTiles NOTIFY changed)
    // Wi-Fi.
    Q_PROPERTY(bool showsWiFi READ showsWiFi NOTIFY changed)
    Q_PROPERTY(bool wifiSafe READ wifiSafe NOTIFY changed)
    Q_PROPERTY(QString wifiTitle READ wifiTitle NOTIFY changed)
    Q_PROPERTY(QString wifiDetail READ wifiDetail NOTIFY changed)
    // Other drives: one map per drive with "id", "name", "capacity" and "symbol".
    Q_PROPERTY(QVariantList otherDrives READ otherDrives NOTIFY changed)
    Q_PROPERTY(bool diskWarnings READ diskWarnings WRITE setDiskWarnings NOTIFY changed)

public:
    explicit DiskHealthPresenter(QObject* parent = nullptr);

    [[nodiscard]] QObject* model() const { return model_; }
    void setModel(QObject* model);

    [[nodiscard]] Localizer t() const { return model_ ? model_->t() : Localizer(); }
    [[nodiscard]] bool hasDrive() const;
    [[nodiscard]] bool hasProblem() const;
    [[nodiscard]] QString statusDot() const;
    [[nodiscard]] QString caption() const;
    [[nodiscard]] QString verdict() const;
    [[nodiscard]] QString detail() const;
    [[nodiscard]] QVariantList driveTiles() const;
    [[nodiscard]] bool showsPurgeable() const;
    [[nodiscard]] QString purgeableTitle() const;
    [[nodiscard]] QString purgeableHelp() const;
    [[nodiscard]] bool showsFreeButton() const;
    [[nodiscard]] bool freeing() const;
    [[nodiscard]] bool hasBattery() const;
    [[nodiscard]] bool batteryNormal() const;
    [[nodiscard]] QString batteryPill() const;
    [[nodiscard]] QVariantList batteryTiles() const;
    [[nodiscard]] bool showsWiFi() const;
    [[nodiscard]] bool wifiSafe() const;
    [[nodiscard]] QString wifiTitle() const;
    [[nodiscard]] QString wifiDetail() const;
    [[nodiscard]] QVariantList otherDrives() const;
    [[nodiscard]] bool diskWarnings() const;
    void setDiskWarnings(bool value);

    // Reads the drives and the battery again; the screen does it each time it is shown.
    Q_INVOKABLE void refresh();
    // Thins the local snapshots through the helper, then reads the drives again, whatever came of it.
    Q_INVOKABLE void freePurgeable();
    // Reads the Wi-Fi network again; the Wi-Fi card does it each time it comes into view.
    Q_INVOKABLE void refreshWiFi();
    Q_INVOKABLE void openWiFiSettings();

signals:
    void modelChanged();
    void changed();

private:
    [[nodiscard]] HealthModel* health() const { return model_ ? model_->health() : nullptr; }
    [[nodiscard]] const DriveReport* drive() const;

    QPointer<AppModel> model_;
    std::vector<QMetaObject::Connection> connections_;
};

} // namespace sorvane
