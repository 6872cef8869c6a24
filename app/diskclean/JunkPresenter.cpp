/*
 * Turns the state of JunkModel and the application model into the values the junk page binds to,
 * and the page's actions into calls on JunkModel. Values are computed when read; setModel ties the
 * signals of both models to one changed signal, on which QML reads them again. Without an
 * application model the getters give plain, false, zero, empty or null answers and no scan or
 * clean starts. A pending confirmation, held as its title, stands between clean and startClean
 * when something would be deleted for good.
 */
#include "app/diskclean/JunkPresenter.hpp"

#include "app/diskclean/JunkForGood.hpp"
#include "app/model/TextFormatting.hpp"

namespace sorvane {

namespace {

// The same text that JunkModel::clean passes to the execute service as the kind of the run.
constexpr const char* junkFeature = "junk";

} // namespace

JunkPresenter::JunkPresenter(QObject* parent) : QObject(parent) {}

// The result page wins over the dock: a finished clean with a cleanup report shows it even with
// 500 bytes selected. Without that report the same state gives the dock, and with 0 bytes selected
// the plain page.
JunkPresenter::PageMode JunkPresenter::pageMode(CleanPhase clean, bool hasCleanupReport, bool hasReport,
                                                std::int64_t selectedBytes) {
    if (clean == CleanPhase::done && hasCleanupReport) return PageMode::result;
    if (hasReport && selectedBytes > 0) return PageMode::dock;
    return PageMode::plain;
}

bool JunkPresenter::canClean(bool hasSelectedItems, CleanPhase clean) {
    return hasSelectedItems && clean != CleanPhase::working;
}

void JunkPresenter::setModel(QObject* model) {
    // An object of another type casts to null and so clears the model, just as passing null does.
    auto* appModel = qobject_cast<AppModel*>(model);
    if (appModel == model_) return;
    // Without this a former model that still lives would go on raising changed here.
    for (const auto& connection : connections_) disconnect(connection);
    connections_.clear();
    model_ = appModel;
    if (model_) {
        const auto changedNow = [this] { emit changed(); };
        JunkModel* junk = model_->junk();
        // The signals for the two deselection sets are left out because JunkModel emits
        // selectionChanged along with each of them.
        connections_ = {
            connect(junk, &JunkModel::scanRunChanged, this, changedNow),
            connect(junk, &JunkModel::cleanRunChanged, this, changedNow),
            connect(junk, &JunkModel::reportChanged, this, changedNow),
            connect(junk, &JunkModel::junkProgressChanged, this, changedNow),
            connect(junk, &JunkModel::selectionChanged, this, changedNow),
            connect(junk->scanCancelled(), &TransientNotice::visibleChanged, this, changedNow),
            connect(model_, &AppModel::cleanupReportsChanged, this, changedNow),
            connect(model_, &AppModel::dryRunChanged, this, changedNow),
            connect(model_, &AppModel::trashFirstChanged, this, changedNow),
            connect(model_, &AppModel::hasFullDiskAccessChanged, this, changedNow),
            connect(model_, &AppModel::tChanged, this, changedNow),
        };
    }
    // The model and groups properties listen to modelChanged and the values read from the models
    // to changed, so a switch needs both.
    emit modelChanged();
    emit changed();
}

JunkModel* JunkPresenter::junk() const {
    // A non-null answer means model_ is set too, which is why methods here use model_ after
    // checking only the junk model.
    return model_ ? model_->junk() : nullptr;
}

JunkPresenter::PageMode JunkPresenter::pageMode() const {
    const JunkModel* j = junk();
    if (!j) return PageMode::plain;
    return pageMode(j->cleanRun().state.phase, model_->cleanupReport(junkFeature) != nullptr, j->hasReport(),
                    j->selectedBytes().bytes);
}

QString JunkPresenter::pageModeText() const {
    switch (pageMode()) {
    case PageMode::result: return QStringLiteral("result");
    case PageMode::dock: return QStringLiteral("dock");
    case PageMode::plain: break;
    }
    return QStringLiteral("plain");
}

bool JunkPresenter::scanning() const {
    const JunkModel* j = junk();
    return j && j->scanRun().state.phase == ScanPhase::working;
}

bool JunkPresenter::hasReport() const {
    const JunkModel* j = junk();
    return j && j->hasReport();
}

bool JunkPresenter::showsProgress() const {
    // A rescan over an existing report shows no progress card; a second scan does if the first
    // left no report.
    return scanning() && !hasReport();
}

double JunkPresenter::progress() const {
    const JunkModel* j = junk();
    return j ? j->junkProgress() : 0;
}

QString JunkPresenter::figureText() const {
    const JunkModel* j = junk();
    return j && j->hasReport() ? formatFileBytes(model_->t(), j->listedBytes().bytes) : QString();
}

bool JunkPresenter::cancelledVisible() const {
    const JunkModel* j = junk();
    return j && j->scanCancelled()->visible();
}

QString JunkPresenter::listState() const {
    const JunkModel* j = junk();
    if (!j || !j->hasReport()) return {};
    return j->groups()->count() > 0 ? QStringLiteral("list") : QStringLiteral("empty");
}

bool JunkPresenter::showsAccessHint() const {
    const JunkModel* j = junk();
    return j && j->hasUnreadableGroup() && !model_->hasFullDiskAccess();
}

JunkGroupList* JunkPresenter::groups() const {
    const JunkModel* j = junk();
    return j ? j->groups() : nullptr;
}

QString JunkPresenter::selectedText() const {
    const JunkModel* j = junk();
    return j ? formatFileBytes(model_->t(), j->selectedBytes().bytes) : QString();
}

bool JunkPresenter::showsDryRun() const {
    return model_ && model_->dryRun();
}

bool JunkPresenter::showsDeleteDetail() const {
    return model_ && !model_->trashFirst();
}

bool JunkPresenter::cleaning() const {
    const JunkModel* j = junk();
    return j && j->cleanRun().state.phase == CleanPhase::working;
}

bool JunkPresenter::cleanEnabled() const {
    const JunkModel* j = junk();
    return j && canClean(j->hasSelectedItems(), j->cleanRun().state.phase);
}

QVariantMap JunkPresenter::texts() const {
    QVariantMap map;
    if (!model_) return map;
    for (const char* key : {"junk.found", "junk.scanning", "scan.cancelled", "common.cancel", "junk.empty",
                            "junk.fda", "junk.selected", "settings.dryRun", "junk.deleteDetail", "junk.cleanNow",
                            "junk.forGoodDetail", "junk.forGoodAction"}) {
        const QString name = QString::fromLatin1(key);
        map.insert(name, model_->t().string(name));
    }
    return map;
}

void JunkPresenter::appear() {
    JunkModel* j = junk();
    // The phase check matters when the page is reopened during the first scan: there is no report
    // yet, but a scan is already working.
    if (j && !j->hasReport() && j->scanRun().state.phase == ScanPhase::idle) j->startScan();
}

void JunkPresenter::rescan() {
    if (JunkModel* j = junk()) j->startScan();
}

void JunkPresenter::cancel() {
    if (JunkModel* j = junk()) j->requestCancel();
}

void JunkPresenter::clean() {
    JunkModel* j = junk();
    // An open confirmation also blocks this, so a second press cannot start the clean past the
    // question.
    if (!j || pageMode() != PageMode::dock || !cleanEnabled() || confirmingForGood()) return;
    if (const ByteCount forGood = bytesDeletedForGood(*j); forGood.bytes > 0) {
        // The title doubles as the state: filling it opens the confirmation, and clearing it
        // closes it.
        forGoodTitle_ = model_->t().format(QStringLiteral("junk.forGoodTitle"),
                                           {formatFileBytes(model_->t(), forGood.bytes)});
        emit confirmingChanged();
        return;
    }
    // Not from the checkup, and with a scan afterwards to renew the report.
    j->startClean(false, true);
}

void JunkPresenter::confirmForGood() {
    if (!confirmingForGood()) return;
    // Closed before the checks below, so the question goes away even if no clean can start.
    dismissForGood();
    JunkModel* j = junk();
    // Checked again, because the selection or the clean phase may have changed while the question
    // was open.
    if (j && pageMode() == PageMode::dock && cleanEnabled()) j->startClean(false, true);
}

void JunkPresenter::dismissForGood() {
    if (!confirmingForGood()) return;
    forGoodTitle_.clear();
    emit confirmingChanged();
}

void JunkPresenter::dismissResult() {
    if (JunkModel* j = junk()) j->dismissCleanResult();
}

void JunkPresenter::toggle(const QString& ruleId) {
    // removeOne tells whether the id was there, so one call both tests for an open group and
    // closes it; otherwise the group is opened.
    if (!expanded_.removeOne(ruleId)) expanded_.append(ruleId);
    emit expandedChanged();
}

} // namespace sorvane
