/*
 * Passes calls on to a controller made at most once, in the constructor; without one, the setting
 * reads as false and both writes and checks do nothing.
 */
#include "app/shell/Updater.hpp"

namespace sorvane {

Updater::Updater(bool enabled, const QVariant& feedEntry, const ControllerFactory& makeController,
                 QObject* parent)
    : QObject(parent) {
    // The stored type is tested first because QVariant would turn a number such as 42 into the
    // text "42".
    const QString feed = feedEntry.metaType().id() == QMetaType::QString ? feedEntry.toString() : QString();
    if (enabled && !feed.isEmpty() && makeController) controller_ = makeController(feed);
}

bool Updater::automaticallyChecks() const {
    return controller_ && controller_->automaticallyChecksForUpdates();
}

void Updater::setAutomaticallyChecks(bool value) {
    if (!controller_ || controller_->automaticallyChecksForUpdates() == value) return;
    controller_->setAutomaticallyChecksForUpdates(value);
    emit automaticallyChecksChanged();
}

void Updater::checkForUpdates() {
    if (controller_) controller_->checkForUpdates();
}

} // namespace sorvane
