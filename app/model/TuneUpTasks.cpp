// The application model's maintenance tasks, run by the helper.

#include <QLoggingCategory>

#include "app/model/AppModel.hpp"
#include "cleanup/TuneUpGate.hpp"

namespace sorvane {
namespace {

Q_LOGGING_CATEGORY(helperLog, "helper")

QString rawText(auto value) {
    const std::string_view raw = toRaw(value);
    return QString::fromUtf8(raw.data(), static_cast<qsizetype>(raw.size()));
}

// Why a request brought no usable response, for the log.
std::string describe(const HelperClientError& error) {
    switch (error.kind()) {
    case HelperClientError::Kind::connectionFailed:
        return "connection failed: " + std::get<HelperClientError::ConnectionFailed>(error.payload).text;
    case HelperClientError::Kind::helper:
        return "refused: " + std::string(toRaw(std::get<HelperFailure>(error.payload).kind()));
    case HelperClientError::Kind::notEnabled: return "the helper is not enabled";
    case HelperClientError::Kind::badResponse: return "unreadable reply";
    }
    return "unknown failure";
}

// None when the task ran; else why not. A command that ran and failed is a failure too: the task
// did not do what the person asked for.
std::optional<std::string> failureOf(const std::expected<HelperResponse, HelperClientError>& reply) {
    if (!reply) return describe(reply.error());
    if (const auto* finished = std::get_if<HelperResponse::TaskFinished>(&reply->payload);
        finished && finished->exitCode != 0) {
        return "exit status " + std::to_string(finished->exitCode) + ": " + finished->output;
    }
    return std::nullopt;
}

} // namespace

QFuture<void> AppModel::runTuneUp(TuneUpTask task) {
    if (inertMode_) return QtFuture::makeReadyFuture();
    switch (TuneUpGate::decide(dryRun_, helperStatus_.isEnabled())) {
    case TuneUpDecision::skipDryRun: setTaskPhase(task, ScanPhase::done); return QtFuture::makeReadyFuture();
    case TuneUpDecision::needsHelper:
        showError(QStringLiteral("error.helperNeeded"), AlertAction::openSettings);
        return QtFuture::makeReadyFuture();
    case TuneUpDecision::run: break;
    }

    setTaskPhase(task, ScanPhase::working);
    auto promise = startedPromise();
    inBackground([this, task] { return failureOf(helper_.send(requestFor(task))); },
                 [this, task, promise](const std::optional<std::string>& failure) {
                     if (!failure) {
                         setTaskPhase(task, ScanPhase::done);
                     } else {
                         qCWarning(helperLog).noquote() << rawText(task) << QString::fromStdString(*failure);
                         setTaskPhase(task, ScanPhase::idle);
                         // Judged by the status as last read, not asked again.
                         showError(QStringLiteral("error.taskFailed"),
                                   helperStatus_.isEnabled() ? std::nullopt
                                                             : std::optional(AlertAction::openSettings));
                     }
                     promise->finish();
                 });
    return promise->future();
}

QVariantMap AppModel::taskStateMap() const {
    QVariantMap map;
    for (const auto& [task, phase] : taskState_) map.insert(rawText(task), rawText(phase));
    return map;
}

void AppModel::setTaskPhase(TuneUpTask task, ScanPhase phase) {
    const auto found = taskState_.find(task);
    if (found != taskState_.end() && found->second == phase) return;
    taskState_[task] = phase;
    emit taskStateChanged();
}

} // namespace sorvane
