/*
 * Turns the latest clean-up report of one feature into the texts, figures and flags of a result
 * screen. The getters that depend on the report look it up afresh through report(), so no report
 * text is cached here. wording() picks one set of keys from how the removal ran and where the
 * items went, and the title, detail, label and Trash button all read that set, so they agree.
 * setModel() joins the signals of the model and its checkup into changed(), which makes QML read
 * the getters again.
 */
#include "app/diskclean/CleanupResultPresenter.hpp"

#include <algorithm>
#include <cmath>
#include <functional>

#include "app/model/TextFormatting.hpp"
#include "app/model/ShowElsewhere.hpp"

namespace sorvane {

CleanupResultPresenter::CleanupResultPresenter(QObject* parent)
    : QObject(parent), openTrashFolder([this] {
          // Tested when the handler runs, not when it is built: the model is set after
          // construction, and the QPointer turns null once the model is destroyed.
          if (model_) showTrashInFileManager(*model_);
      }) {}

// A report with usedTrash set is never mixed, whatever its counts; wording(), title() and
// cleanedDetail() all branch on this one test.
bool CleanupResultPresenter::mixed(const CleanupReport& report) {
    return !report.usedTrash && report.result.trashedItems > 0;
}

CleanupResultPresenter::Wording CleanupResultPresenter::wording(const CleanupReport& report) {
    // The mixed case has to be told apart here, since its usedTrash is false and it would
    // otherwise read as plain deletion.
    const char* would = mixed(report)      ? "done.wouldDeleteAndTrash"
                        : report.usedTrash ? "done.wouldTrash"
                                           : "done.wouldFree";
    switch (report.removal) {
    case CleanupReport::Removal::dryRun: return {would, "done.dryRunDetail", "done.wouldClean", false};
    case CleanupReport::Removal::inert: return {would, "done.inertDetail", "done.wouldClean", false};
    // Only a performed removal goes on to the choices below. The previews above return openTrash
    // as false, because nothing has reached the Trash.
    case CleanupReport::Removal::performed: break;
    }
    if (mixed(report)) return {"done.deletedAndTrashed", "done.mixedDetail", "done.cleaned", true};
    if (report.usedTrash) return {"done.trashed", "done.trashDetail", "done.cleaned", true};
    return {"done.deleted", "done.deleteDetail", "done.cleaned", false};
}

// NaN is tested apart because std::max(duration, 1.0) would hand it back: every ordered comparison
// with NaN is false.
QString CleanupResultPresenter::seconds(double duration) {
    // NaN, below a second and negative all read as one second.
    const double shown = std::isnan(duration) ? 1.0 : std::max(duration, 1.0);
    return QString::asprintf("%.0f", shown);
}

QString CleanupResultPresenter::skipSummary(const std::vector<CleanupResult::Skip>& skipped,
                                            const std::function<QString(const QString&)>& reasonText) {
    // A vector rather than a map, so that reasons stay in the order they first arose, which the
    // sort below relies on for ties.
    std::vector<std::pair<std::string, int>> counts;
    for (const CleanupResult::Skip& skip : skipped) {
        const auto found = std::ranges::find(counts, skip.reason, &std::pair<std::string, int>::first);
        if (found == counts.end())
            counts.emplace_back(skip.reason, 1);
        else
            ++found->second;
    }
    // Must be stable to keep ties in order: skips a, b, b, c count as a 1, b 2, c 1 and come out
    // as b 2, a 1, c 1.
    std::ranges::stable_sort(counts, std::greater<>(), &std::pair<std::string, int>::second);
    QStringList lines;
    for (const auto& [reason, count] : counts)
        lines.append(reasonText(QString::fromStdString(reason)) + QStringLiteral(" · ") + QString::number(count));
    return lines.join(u'\n');
}

void CleanupResultPresenter::setModel(QObject* model) {
    // The cast gives null for a null object or one of another type, and either then clears the
    // model.
    auto* appModel = qobject_cast<AppModel*>(model);
    if (appModel == model_) return;
    // The former model may live on, and its signals would still reach this presenter if they
    // stayed connected.
    for (const auto& connection : connections_) disconnect(connection);
    connections_.clear();
    model_ = appModel;
    if (model_) {
        const auto changedNow = [this] { emit changed(); };
        // The checkup is watched as well as the reports, because showsScore() and score() read
        // from it.
        connections_ = {
            connect(model_, &AppModel::cleanupReportsChanged, this, changedNow),
            connect(model_, &AppModel::tChanged, this, changedNow),
            connect(model_->checkup(), &CheckupModel::checkupPhaseChanged, this, changedNow),
            connect(model_->checkup(), &CheckupModel::scoreChanged, this, changedNow),
        };
    }
    // Emitted last, so that getters called in response already see the new model, or its absence.
    emit modelChanged();
    emit changed();
}

void CleanupResultPresenter::setFeature(const QString& feature) {
    if (feature == feature_) return;
    feature_ = feature;
    // The feature property shares this notify signal with the model; changed() follows because the
    // report is looked up by feature.
    emit modelChanged();
    emit changed();
}

// Null without a model or a report. A non-null result therefore implies a model, which is why the
// getters use model_ untested once they have checked the report.
const CleanupReport* CleanupResultPresenter::report() const {
    return model_ ? model_->cleanupReport(feature_.toStdString()) : nullptr;
}

QString CleanupResultPresenter::string(const char* key) const {
    // Without a model the key itself is the text, so doneText() gives "common.done".
    return model_ ? model_->t().string(QString::fromLatin1(key)) : QString::fromLatin1(key);
}

bool CleanupResultPresenter::hasReport() const {
    return report() != nullptr;
}

QString CleanupResultPresenter::timeText() const {
    const CleanupReport* shown = report();
    if (!shown) return {};
    return model_->t().format(QStringLiteral("done.time"), {seconds(shown->result.duration)});
}

QString CleanupResultPresenter::title() const {
    const CleanupReport* shown = report();
    if (!shown) return {};
    // Moved to the Trash and freed are told apart: the title names the one its wording says, or both.
    const Localizer& t = model_->t();
    const QString key = QString::fromLatin1(wording(*shown).title);
    if (mixed(*shown))
        return t.format(key, {formatFileBytes(t, shown->result.freedBytes), formatFileBytes(t, shown->result.trashedBytes)});
    // Follows the same usedTrash choice as wording(), so the figure belongs to the verb in the
    // title.
    const std::int64_t bytes = shown->usedTrash ? shown->result.trashedBytes : shown->result.freedBytes;
    return t.format(key, {formatFileBytes(t, bytes)});
}

QString CleanupResultPresenter::detail() const {
    const CleanupReport* shown = report();
    return shown ? string(wording(*shown).detail) : QString();
}

QString CleanupResultPresenter::cleanedLabel() const {
    const CleanupReport* shown = report();
    return shown ? string(wording(*shown).cleaned) : QString();
}

QString CleanupResultPresenter::cleanedFigure() const {
    const CleanupReport* shown = report();
    if (!shown) return {};
    return model_->t().format(QStringLiteral("done.files"), {model_->formatCount(shown->result.removedItems)});
}

QString CleanupResultPresenter::cleanedDetail() const {
    const CleanupReport* shown = report();
    if (!shown || !mixed(*shown)) return {};
    const std::int64_t trashed = shown->result.trashedItems;
    // removedItems includes the trashed ones, so the deleted share is the difference: 10 removed
    // with 4 trashed gives 6 and 4. The floor of 0 keeps a negative count off the screen if
    // trashed exceeds removed.
    return model_->t().format(QStringLiteral("done.cleanedSplit"),
                              {model_->formatCount(std::max<std::int64_t>(shown->result.removedItems - trashed, 0)),
                               model_->formatCount(trashed)});
}

QString CleanupResultPresenter::leftAloneLabel() const {
    return hasReport() ? string("done.leftAlone") : QString();
}

QString CleanupResultPresenter::leftAloneFigure() const {
    const CleanupReport* shown = report();
    if (!shown) return {};
    return model_->t().format(QStringLiteral("done.files"),
                              {model_->formatCount(static_cast<qint64>(shown->result.skipped.size()))});
}

QString CleanupResultPresenter::skipSummary() const {
    const CleanupReport* shown = report();
    if (!shown || shown->result.skipped.empty()) return {};
    return skipSummary(shown->result.skipped,
                       [this](const QString& reason) { return model_->skipReasonText(reason); });
}

bool CleanupResultPresenter::showsOpenTrash() const {
    const CleanupReport* shown = report();
    return shown && wording(*shown).openTrash;
}

QString CleanupResultPresenter::doneText() const {
    return string("common.done");
}

QString CleanupResultPresenter::openTrashText() const {
    return string("done.openTrash");
}

void CleanupResultPresenter::openTrash() const {
    // The handler is public and can be replaced by an empty one, and calling an empty
    // std::function throws.
    if (openTrashFolder) openTrashFolder();
}

bool CleanupResultPresenter::showsScore() const {
    return model_ && model_->checkup()->isDone();
}

// Gives 0 without a model and does not check that the checkup is done; showsScore() tells that.
int CleanupResultPresenter::score() const {
    return model_ ? model_->checkup()->score() : 0;
}

QString CleanupResultPresenter::scoreCaption() const {
    return string("checkup.outOf");
}

} // namespace sorvane
