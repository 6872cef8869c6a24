// The checkup's wiring: what it drives and reads of the other feature models, and the changes of theirs
// that change its findings.

#include <QPointer>

#include "app/model/AppModel.hpp"

namespace sorvane {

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
        if (!junk || !model || junk->cleanRun().state.phase == CleanPhase::working)
            return QtFuture::makeReadyFuture(std::optional<CleanupResult>());
        return junk->clean(true, false).then(model.data(), [model] {
            return model ? model->lastCleanup() : std::optional<CleanupResult>();
        });
    };
    const QPointer<MonitorModel> monitor(monitor_.get());
    sources.refreshTopApps = [monitor] {
        if (monitor) monitor->refreshTopApps();
    };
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
    // The monitor loop's periodic action.
    setBackgroundTick([checkup = QPointer<CheckupModel>(checkup)] {
        return checkup ? checkup->backgroundTick() : QtFuture::makeReadyFuture();
    });
}

} // namespace sorvane
