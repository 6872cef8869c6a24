#pragma once

#include <functional>
#include <memory>

#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include "app/shell/UpdateController.hpp"

namespace sorvane {

// The application's one link to software updates. Whether updating is possible is decided once, when it
// is made: only when it is allowed and a feed address is configured does it hold a controller, and only
// then can the user check. It keeps no setting of its own.
class Updater : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The application makes the one updater.")
    Q_PROPERTY(bool canCheck READ canCheck CONSTANT)
    // The controller's scheduled-check setting; off, and not writable, without a controller.
    Q_PROPERTY(bool automaticallyChecks READ automaticallyChecks WRITE setAutomaticallyChecks NOTIFY
                   automaticallyChecksChanged)

public:
    using ControllerFactory = std::function<std::unique_ptr<UpdateController>(const QString& feedAddress)>;

    // `feedEntry` is the configured feed address as stored: anything but a non-empty text means none.
    Updater(bool enabled, const QVariant& feedEntry, const ControllerFactory& makeController,
            QObject* parent = nullptr);

    [[nodiscard]] UpdateController* controller() const { return controller_.get(); }
    [[nodiscard]] bool canCheck() const { return controller_ != nullptr; }
    [[nodiscard]] bool automaticallyChecks() const;
    void setAutomaticallyChecks(bool value);

    // Does nothing without a controller.
    Q_INVOKABLE void checkForUpdates();

signals:
    void automaticallyChecksChanged();

private:
    std::unique_ptr<UpdateController> controller_;
};

} // namespace sorvane
