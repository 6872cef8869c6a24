/*
 * Shows a fixed list of system tasks and runs the ticked ones in sequence through the application
 * model. Ticks are kept as raw task names in picked_, and a tick takes effect only while
 * unavailableReason finds nothing against the task, so the rows, the count, the run button and the
 * run itself agree. Phases come from the model's task state, whose change signal makes QML read
 * everything again. The command texts here are for display; the work is started by the model's
 * runTuneUp.
 */
#include "app/apps/TuneUpPresenter.hpp"

#include <QFileInfo>

namespace sorvane {
namespace {

QString raw(TuneUpTask task) {
    return QLatin1String(toRaw(task).data());
}

QString symbolOf(TuneUpTask task) {
    switch (task) {
    case TuneUpTask::dns: return QStringLiteral("network");
    case TuneUpTask::spotlight: return QStringLiteral("magnifyingglass");
    case TuneUpTask::periodic: return QStringLiteral("wrench.and.screwdriver");
    case TuneUpTask::snapshots: return QStringLiteral("clock.arrow.circlepath");
    case TuneUpTask::purge: return QStringLiteral("memorychip");
    }
    return {};
}

// This order is both the order of the rows and the order of a run; runFrom uses positions in it to
// continue.
constexpr std::array<TuneUpTask, 5> allTasks{TuneUpTask::dns, TuneUpTask::spotlight, TuneUpTask::periodic,
                                             TuneUpTask::snapshots, TuneUpTask::purge};

} // namespace

// The views point at string literals, so they stay valid after the return. A task with no program
// skips the tool check, and available set to false rules it out whatever is installed.
TuneUpPresenter::TaskCommand TuneUpPresenter::commandOf(TuneUpTask task) {
    switch (task) {
    case TuneUpTask::dns: return {"resolvectl flush-caches", "/usr/bin/resolvectl"};
    case TuneUpTask::spotlight: return {"updatedb", "/usr/bin/updatedb"};
    case TuneUpTask::periodic:
        return {"run-parts /etc/cron.daily; run-parts /etc/cron.weekly; run-parts /etc/cron.monthly",
                "/usr/bin/run-parts"};
    case TuneUpTask::snapshots: return {"—", std::nullopt, false};
    case TuneUpTask::purge: return {"sync; sysctl -w vm.drop_caches=3", "/usr/sbin/sysctl"};
    }
    return {"", std::nullopt, false};
}

// The default check looks at the file system on each call, so a tool installed later counts from
// the next time the getters are read.
TuneUpPresenter::TuneUpPresenter(QObject* parent)
    : QObject(parent),
      programExists([](std::string_view path) { return QFileInfo(QString::fromUtf8(path.data(), static_cast<qsizetype>(path.size()))).isExecutable(); }) {}

void TuneUpPresenter::setModel(QObject* model) {
    auto* appModel = qobject_cast<AppModel*>(model);
    if (appModel == model_) return;
    for (const auto& connection : connections_) disconnect(connection);
    connections_.clear();
    model_ = appModel;
    // The ticks are left as they are when the model changes; the phases follow the new model.
    if (model_) {
        const auto refresh = [this] { emit changed(); };
        connections_ = {
            connect(model_, &AppModel::tChanged, this, refresh),
            connect(model_, &AppModel::helperStatusChanged, this, refresh),
            connect(model_, &AppModel::taskStateChanged, this, refresh),
        };
    }
    emit changed();
}

bool TuneUpPresenter::helperReady() const {
    return model_ && model_->helperEnabled();
}

QString TuneUpPresenter::listLabel() const {
    return t().string(helperReady() ? QStringLiteral("tuneUp.tasks") : QStringLiteral("tuneUp.tasksLocked"));
}

QString TuneUpPresenter::figureText() const {
    return t().plural(QStringLiteral("tuneUp.count"), static_cast<qint64>(allTasks.size()));
}

// A task the system has no use for is reported before a missing tool. For a missing tool the text
// names the file without its folder: "/usr/bin/updatedb" becomes "updatedb".
std::optional<QString> TuneUpPresenter::unavailableReason(TuneUpTask task) const {
    const TaskCommand command = commandOf(task);
    if (!command.available) return t().string(QStringLiteral("tuneUp.") + raw(task) + QStringLiteral(".unavailable"));
    if (command.program && !programExists(*command.program)) {
        const QString name = QFileInfo(QString::fromUtf8(command.program->data(),
                                                         static_cast<qsizetype>(command.program->size())))
                                 .fileName();
        return t().format(QStringLiteral("tuneUp.missingTool"), {name});
    }
    return std::nullopt;
}

QVariantList TuneUpPresenter::rows() const {
    QVariantList list;
    for (const TuneUpTask task : allTasks) {
        const auto reason = unavailableReason(task);
        // A task without an entry in the model's state counts as idle, as do all tasks when no
        // model is set.
        ScanPhase phase = ScanPhase::idle;
        if (model_) {
            if (const auto found = model_->taskState().find(task); found != model_->taskState().end())
                phase = found->second;
        }
        const TaskCommand command = commandOf(task);
        // An unavailable task shows its reason in place of the detail and appears unticked, though
        // its name may still be in picked_.
        list.append(QVariantMap{
            {QStringLiteral("task"), raw(task)},
            {QStringLiteral("title"), t().string(QStringLiteral("tuneUp.") + raw(task))},
            {QStringLiteral("detail"), reason.value_or(t().string(QStringLiteral("tuneUp.") + raw(task) + QStringLiteral(".detail")))},
            {QStringLiteral("symbol"), phase == ScanPhase::done ? QStringLiteral("checkmark") : symbolOf(task)},
            {QStringLiteral("phase"), QLatin1String(toRaw(phase).data())},
            {QStringLiteral("picked"), picked_.contains(raw(task)) && !reason},
            {QStringLiteral("available"), !reason.has_value()},
            {QStringLiteral("command"), QString::fromUtf8(command.command.data(), static_cast<qsizetype>(command.command.size()))},
        });
    }
    return list;
}

// Starting from the default ticks dns, periodic and snapshots, the count is 2 when both tools are
// installed, because snapshots is unavailable.
QString TuneUpPresenter::selectedText() const {
    qint64 count = 0;
    for (const TuneUpTask task : allTasks)
        if (picked_.contains(raw(task)) && !unavailableReason(task)) ++count;
    return t().plural(QStringLiteral("tuneUp.selected"), count);
}

bool TuneUpPresenter::runEnabled() const {
    if (!model_) return false;
    bool anyPicked = false;
    for (const TuneUpTask task : allTasks) {
        if (picked_.contains(raw(task)) && !unavailableReason(task)) anyPicked = true;
        // A working task blocks the button whether or not it is ticked. The loop therefore goes on
        // after finding a tick, since a later task may still be working.
        if (const auto found = model_->taskState().find(task);
            found != model_->taskState().end() && found->second == ScanPhase::working) {
            return false;
        }
    }
    return anyPicked;
}

QString TuneUpPresenter::promptText() const {
    if (!model_) return {};
    if (refusedInert_) return t().string(QStringLiteral("inert.notDone"));
    switch (model_->helperStatus().kind()) {
    case HelperStatus::Kind::requiresApproval: return t().string(QStringLiteral("helper.approve"));
    case HelperStatus::Kind::unsupported: return t().string(QStringLiteral("helper.noSystemd"));
    default: return t().string(QStringLiteral("helper.promptDetail"));
    }
}

QVariantMap TuneUpPresenter::texts() const {
    QVariantMap map;
    for (const char* key : {"nav.tuneUp", "tuneUp.doneNow", "tuneUp.runSelected", "helper.turnOn"})
        map.insert(QLatin1String(key), t().string(QLatin1String(key)));
    return map;
}

void TuneUpPresenter::toggle(const QString& task) {
    const auto parsed = fromRaw<TuneUpTask>(task.toStdString());
    // Names that match no task are dropped, so picked_ holds nothing but valid raw names. The
    // order of ticking does not matter, as a run walks allTasks.
    if (!parsed || !helperReady() || unavailableReason(*parsed)) return;
    if (picked_.contains(task)) {
        picked_.removeAll(task);
    } else {
        picked_.append(task);
    }
    emit changed();
}

QFuture<void> TuneUpPresenter::run() {
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    runFrom(0, promise);
    return promise->future();
}

// Starts at most one task per call and returns; the end of that task calls this again with the
// next index. With dns and periodic ticked, index 0 starts dns, the call with 1 skips spotlight
// and starts periodic at 2, and the call with 3 finds nothing more and finishes the promise.
void TuneUpPresenter::runFrom(std::size_t index, std::shared_ptr<QPromise<void>> promise) {
    for (; index < allTasks.size(); ++index) {
        const TuneUpTask task = allTasks[index];
        // Checked again at each step, so a tick removed during the run skips its task. If the
        // model goes away, the remaining tasks are skipped and the future still finishes.
        if (!model_ || !picked_.contains(raw(task)) || unavailableReason(task)) continue;
        QPointer<TuneUpPresenter> self(this);
        // Passing this as context runs the continuation in the presenter's thread, where picked_
        // and model_ are used. The shared promise is kept alive by the lambda between steps.
        model_->runTuneUp(task).then(this, [this, self, index, promise] {
            if (self) runFrom(index + 1, promise);
        });
        return;
    }
    promise->finish();
}

void TuneUpPresenter::turnOnHelper() {
    // This check also covers a missing model, so model_ can be used below.
    if (!canTurnOnHelper()) return;
    // In inert mode the helper is left alone, and promptText shows the refusal from then on, ahead
    // of any helper status.
    if (model_->inertMode()) {
        refusedInert_ = true;
        emit changed();
        return;
    }
    model_->setHelperEnabled(true);
}

} // namespace sorvane
