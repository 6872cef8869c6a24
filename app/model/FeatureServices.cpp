/*
 * Builds the bundle of closures through which feature models reach the application model without
 * owning it. Each closure copies one weak pointer and tests it at call time, so it may outlive the
 * model: questions then give a fallback, actions do nothing. Clean-up results come back through
 * separate recording closures that differ in the kind they pass and in whether the Trash was used.
 * A small progress helper sits beside them.
 */
#include "app/model/FeatureServices.hpp"

#include <QPointer>

#include "app/model/AppModel.hpp"
#include "app/model/TextFormatting.hpp"

namespace sorvane {
namespace {

// A closure that asks the model while it exists and answers `fallback` after.
template <class Result, class Ask>
std::function<Result()> question(QPointer<AppModel> model, Result fallback, Ask ask) {
    // `fallback` is copied out on each call, so the closure can be asked repeatedly after the
    // model is gone.
    return [model, fallback = std::move(fallback), ask] { return model ? ask(*model) : fallback; };
}

} // namespace

FeatureServices makeFeatureServices(AppModel& owner) {
    // QPointer becomes null by itself when the QObject is destroyed, which a captured reference
    // could not show.
    const QPointer<AppModel> model(&owner);
    FeatureServices services;
    services.isDryRun = question(model, false, [](AppModel& m) { return m.dryRun(); });
    services.isHelperEnabled = question(model, false, [](AppModel& m) { return m.helperEnabled(); });
    services.isTrashFirst = question(model, true, [](AppModel& m) { return m.trashFirst(); });
    services.hasFullDiskAccess = question(model, false, [](AppModel& m) { return m.hasFullDiskAccess(); });
    services.checkupHasFullDiskAccess =
        question(model, true, [](AppModel& m) { return m.hasFullDiskAccess(); });
    services.ignoredPaths = question(model, IgnoreList{}, [](AppModel& m) { return m.ignored(); });
    services.addToIgnore = [model](const std::string& path) {
        if (model) model->addToIgnore(QString::fromStdString(path));
    };
    services.showError = [model](const QString& key, std::optional<AlertAction> action) {
        if (model) model->showError(key, action);
    };
    services.execute = [model](std::vector<CleanupItem> items, std::string kind,
                               std::optional<std::string> detail) {
        // An already finished future lets a caller's continuation run as it would after a real
        // clean-up, with an empty result.
        if (!model) return QtFuture::makeReadyFuture(CleanupResult::empty());
        return model->execute(std::move(items), std::move(kind), std::move(detail));
    };
    services.onCleanupDone = [model](const CleanupResult& result) {
        if (model) model->recordCleanup(result, true);
    };
    services.onCleanupDoneUsingTrash = [model](const CleanupResult& result, bool usedTrash) {
        if (model) model->recordCleanup("junk", result, usedTrash);
    };
    services.onSpaceMapCleanupDone = [model](const CleanupResult& result) {
        if (model) model->recordCleanup(std::string(SpaceMapModel::kind), result, true);
    };
    services.refreshStatus = [model] {
        if (model) model->refreshStatus();
    };
    services.translate = [model](const QString& key) { return model ? model->t().string(key) : key; };
    services.translateBytes = [model](const QString& key, ByteCount bytes) {
        // The size becomes text in the model's language first, then fills the placeholder; the
        // count below is passed as a number.
        return model ? model->t().format(key, {formatFileBytes(model->t(), bytes.bytes)}) : key;
    };
    services.translateCount = [model](const QString& key, qint64 count) {
        return model ? model->t().format(key, {count}) : key;
    };
    return services;
}

double applicationScanFraction(std::int64_t done, std::int64_t total) {
    // Keeps the divisor at one or more: 3 of 4 gives 0.75, while 0 of 0 gives 0 instead of NaN.
    const std::int64_t divisor = total >= 2 ? total : 1;
    return static_cast<double>(done) / static_cast<double>(divisor);
}

} // namespace sorvane
