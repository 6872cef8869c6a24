// The checkup's wiring: what it drives and reads of the other feature models, and the changes of theirs
// that change its findings.

#include <QPointer>

#include "app/model/AppModel.hpp"

namespace sorvane {

// Hands the checkup a set of closures over the junk, monitor, startup and uninstall models, then
// routes their changes back to it. Requests go out through Sources; each closure over a model
// holds it by QPointer and, once that model is gone, does nothing or answers with a finished
// future, an empty list, zero or no result. Changes come back as signals tied to inputsChanged and
// as plain callbacks for the end of the startup scan and the progress of the app scan. All these
// models must exist before this runs, because it connects to them and calls them directly.
void AppModel::wireCheckup(const FeatureServices& services) {
    const QPointer<JunkModel> junk(junk_.get());
    const QPointer<AppModel> model(this);
    CheckupModel::Sources sources;
    sources.scanJunk = [junk] { return junk ? junk->scan() : QtFuture::makeReadyFuture(); };
    sources.cancelJunkScan = [junk] {
        if (junk) junk->requestCancel();
    };
    sources.junkSelectedBytes = [junk] { return junk ? junk->selectedBytes() : ByteCount::zero; };
    // The junk model reports what its clean did to this model only, so it is read here once the clean
    // is over; a clean asked for while the junk model's own runs is dropped.
    sources.cleanJunk = [junk, model]() -> QFuture<std::optional<CleanupResult>> {
        // Both pointers are tested before the call below, which uses junk and passes model to
        // then() as its context. The empty optional means there is no result to show.
        if (!junk || !model || junk->cleanRun().state.phase == CleanPhase::working)
            return QtFuture::makeReadyFuture(std::optional<CleanupResult>());
        // With the model as context the continuation runs in the model's thread, after the clean's
        // future has finished, so lastCleanup is not read from a worker.
        return junk->clean(true, false).then(model.data(), [model] {
            return model ? model->lastCleanup() : std::optional<CleanupResult>();
        });
    };
    const QPointer<MonitorModel> monitor(monitor_.get());
    sources.refreshTopApps = [monitor] {
        if (monitor) monitor->refreshTopApps();
    };
    const QPointer<StartupModel> startup(startup_.get());
    sources.scanStartup = [startup] { return startup ? startup->scanStartup() : QtFuture::makeReadyFuture(); };
    sources.startupItems = [startup] { return startup ? startup->startupItems() : std::vector<StartupItem>{}; };
    sources.removeStartupItem = [startup](const StartupItem& item) {
        return startup ? startup->remove(item) : QtFuture::makeReadyFuture();
    };
    const QPointer<UninstallModel> uninstall(uninstall_.get());
    sources.scanApps = [uninstall] { return uninstall ? uninstall->scan() : QtFuture::makeReadyFuture(); };
    sources.installedApps = [uninstall] { return uninstall ? uninstall->apps() : std::vector<InstalledApp>{}; };
    sources.isDryRun = services.isDryRun;
    sources.isHelperEnabled = services.isHelperEnabled;
    sources.refreshStatus = services.refreshStatus;
    sources.hasFullDiskAccess = services.checkupHasFullDiskAccess;
    sources.translate = services.translate;
    sources.translateBytes = services.translateBytes;
    sources.translateCount = services.translateCount;
    checkup_->setSources(std::move(sources));

    CheckupModel* checkup = checkup_.get();
    connect(junk_.get(), &JunkModel::selectionChanged, checkup, &CheckupModel::inputsChanged);
    connect(this, &AppModel::hasFullDiskAccessChanged, checkup, &CheckupModel::inputsChanged);
    connect(monitor_.get(), &MonitorModel::memoryChanged, checkup, &CheckupModel::inputsChanged);
    connect(startup_.get(), &StartupModel::startupItemsChanged, checkup, &CheckupModel::inputsChanged);
    connect(uninstall_.get(), &UninstallModel::appsChanged, checkup, &CheckupModel::inputsChanged);
    // Qt drops the connections above when either object goes, but a stored callback stays with the
    // startup model, so it has to check for itself that the checkup still exists.
    startup_->setOnScanFinished([checkup = QPointer<CheckupModel>(checkup)] {
        if (checkup) checkup->setStartupFinished(true);
    });
    uninstall_->setOnScanProgress([checkup = QPointer<CheckupModel>(checkup)](std::int64_t done, std::int64_t total) {
        if (checkup) checkup->setAppsProgress(done, total);
    });
    // The monitor loop's periodic action.
    setBackgroundTick([checkup = QPointer<CheckupModel>(checkup)] {
        return checkup ? checkup->backgroundTick() : QtFuture::makeReadyFuture();
    });
}

} // namespace sorvane
