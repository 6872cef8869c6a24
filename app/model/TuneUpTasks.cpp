// The application model's maintenance tasks, run by the helper.

#include <QLoggingCategory>

#include "app/model/AppModel.hpp"
#include "app/model/HelperTaskFailure.hpp"
#include "cleanup/TuneUpGate.hpp"

namespace sorvane {
namespace {

Q_LOGGING_CATEGORY(helperLog, "helper")

QString rawText(auto value) {
    // The view need not end in a null character, so the text is converted by pointer and length.
    const std::string_view raw = toRaw(value);
    return QString::fromUtf8(raw.data(), static_cast<qsizetype>(raw.size()));
}

} // namespace

// The future finishes in failure too and carries no error: the outcome shows in the task's phase
// and in showError. A missing helper leaves the phase as it was, and inert mode touches nothing at
// all.
QFuture<void> AppModel::runTuneUp(TuneUpTask task) {
    if (inertMode_) return QtFuture::makeReadyFuture();
    switch (TuneUpGate::decide(dryRun_, helperStatus_.isEnabled())) {
    case TuneUpDecision::skipDryRun: setTaskPhase(task, ScanPhase::done); return QtFuture::makeReadyFuture();
    case TuneUpDecision::needsHelper:
        showError(QStringLiteral("error.helperNeeded"), AlertAction::openSettings);
        return QtFuture::makeReadyFuture();
    case TuneUpDecision::run: break;
    }

    // Set before the request is sent, so the screen shows the task at work while the helper is
    // busy.
    setTaskPhase(task, ScanPhase::working);
    auto promise = startedPromise();
    inBackground([this, task] { return taskFailureOf(helper_.send(requestFor(task))); },
                 [this, task, promise](const std::optional<HelperTaskFailure>& failure) {
                     if (!failure) {
                         setTaskPhase(task, ScanPhase::done);
                     } else {
                         qCWarning(helperLog).noquote()
                             << rawText(task) << QString::fromStdString(failure->description);
                         // Back to idle rather than done, so a failed task does not look
                         // completed.
                         setTaskPhase(task, ScanPhase::idle);
                         // Judged by the status as last read, not asked again.
                         showError(failure->alertKey,
                                   helperStatus_.isEnabled() ? std::nullopt
                                                             : std::optional(AlertAction::openSettings));
                     }
                     // Finished last, so whoever waits on the future finds the final phase already
                     // set.
                     promise->finish();
                 });
    return promise->future();
}

QVariantMap AppModel::taskStateMap() const {
    QVariantMap map;
    // A task without an entry in taskState_ is missing from the map, so readers must allow for an
    // absent key.
    for (const auto& [task, phase] : taskState_) map.insert(rawText(task), rawText(phase));
    return map;
}

void AppModel::setTaskPhase(TuneUpTask task, ScanPhase phase) {
    const auto found = taskState_.find(task);
    // A first entry is stored and signalled even when it is idle; a repeated phase emits nothing.
    if (found != taskState_.end() && found->second == phase) return;
    taskState_[task] = phase;
    emit taskStateChanged();
}

} // namespace sorvane
