/*
 * Feeds the home screen by reading the checkup, junk, health and monitor models afresh in each
 * getter, with only the dismissed-list toggle and the glance cards kept here. setModel subscribes
 * to the models' signals and funnels them into changed, which makes bound properties read again
 * and also rebuilds the cards through refreshGlance. The finding getters share lists(), so rows,
 * header and the fix button judge the same split of findings. Getters fall back to neutral values
 * while no model is set, and the actions then do nothing.
 */
#include "app/checkup/CheckupPresenter.hpp"

#include <QTime>
#include <QVariantMap>

#include "app/model/RawText.hpp"
#include "app/model/TextFormatting.hpp"
#include "core/RawEnum.hpp"

namespace sorvane {

CheckupPresenter::CheckupPresenter(QObject* parent) : QObject(parent) {
    // Ties the cards to changed, so code that emits it need not call refreshGlance as well. The
    // connection lives as long as the presenter and is not part of connections_, so swapping
    // models leaves it in place.
    connect(this, &CheckupPresenter::changed, this, &CheckupPresenter::refreshGlance);
}

// Swaps the followed model. An object of another type casts to null and so counts as no model. The
// old connections go first, since otherwise the previous model would keep firing changed here;
// model_ is set before the two signals so that whoever reads on them sees the new state.
void CheckupPresenter::setModel(QObject* model) {
    auto* appModel = qobject_cast<AppModel*>(model);
    if (appModel == model_) return;
    for (const auto& connection : connections_) disconnect(connection);
    connections_.clear();
    model_ = appModel;
    if (model_) {
        // Generic over the sender because the signals come from several classes. Each braced list
        // below can hold only signals of one class, as its elements must share one type.
        const auto follow = [this](const auto* sender, auto signal) {
            connections_.push_back(connect(sender, signal, this, &CheckupPresenter::changed));
        };
        CheckupModel* checkup = model_->checkup();
        for (auto signal :
             {&CheckupModel::checkupPhaseChanged, &CheckupModel::checkupProgressChanged,
              &CheckupModel::checkupStepKeyChanged, &CheckupModel::lastCheckupChanged, &CheckupModel::fixedChanged,
              &CheckupModel::skippedFixesChanged, &CheckupModel::isFixingChanged,
              &CheckupModel::ignoredFindingsChanged, &CheckupModel::findingsChanged})
            follow(checkup, signal);
        // status() gives this notice precedence, so its appearing and vanishing must both trigger
        // a new read.
        follow(checkup->checkupCancelled(), &TransientNotice::visibleChanged);
        for (auto signal : {&JunkModel::selectionChanged, &JunkModel::reportChanged, &JunkModel::cleanRunChanged})
            follow(model_->junk(), signal);
        follow(model_->health(), &HealthModel::driveChanged);
        follow(model_.data(), &AppModel::tChanged);
        // Memory readings go straight to refreshGlance instead of changed: only the cards use
        // them, and the other properties are spared a new read on each one.
        connections_.push_back(
            connect(model_->monitor(), &MonitorModel::memoryChanged, this, &CheckupPresenter::refreshGlance));
    }
    emit modelChanged();
    emit changed();
}

QString CheckupPresenter::phase() const {
    return model_ ? rawText(model_->checkup()->checkupPhase()) : QStringLiteral("idle");
}

// The hour is taken at the moment of the call, so the greeting moves on only when the property is
// read again.
QString CheckupPresenter::greeting() const {
    return model_ ? model_->t().string(CheckupHome::greetingKey(QTime::currentTime().hour())) : QString();
}

// The first match wins: a visible cancel notice, then the date of the last checkup, then the text
// for a Mac or PC never checked.
QString CheckupPresenter::status() const {
    if (!model_) return {};
    const CheckupModel* checkup = model_->checkup();
    if (checkup->checkupCancelled()->visible()) return model_->t().string(QStringLiteral("scan.cancelled"));
    if (const auto& last = checkup->lastCheckup())
        return model_->t().format(QStringLiteral("home.last"), {model_->relativeDate(*last)});
    return model_->t().string(QStringLiteral("home.status.new"));
}

double CheckupPresenter::progress() const {
    return model_ ? model_->checkup()->checkupProgress() : 0.0;
}

QString CheckupPresenter::stepText() const {
    return model_ ? model_->t().string(model_->checkup()->checkupStepKey()) : QString();
}

// Each chip's key serves twice, as the identifier handed to the screen and as the lookup key of
// its label.
QVariantList CheckupPresenter::chips() const {
    QVariantList list;
    if (!model_) return list;
    for (const auto& chip : CheckupHome::chips(progress())) {
        list.append(QVariantMap{{QStringLiteral("key"), chip.key},
                                {QStringLiteral("label"), model_->t().string(chip.key)},
                                {QStringLiteral("done"), chip.done}});
    }
    return list;
}

// Sorts the findings into groups from the four sets the checkup model holds. The result is worked
// out on each call and never cached, so it cannot lag behind the model; callers needing several
// groups should keep one copy, as rows() does.
CheckupHome::Lists CheckupPresenter::lists() const {
    if (!model_) return {};
    const CheckupModel* checkup = model_->checkup();
    return CheckupHome::lists(checkup->findings(), checkup->fixed(), checkup->ignoredFindings(),
                              checkup->skippedFixes());
}

CheckupHome::Header CheckupPresenter::header() const {
    return model_ ? CheckupHome::header(lists(), model_->t()) : CheckupHome::Header{};
}

QString CheckupPresenter::junkFigure() const {
    return model_ ? formatFileBytes(model_->t(), model_->junk()->selectedBytes().bytes) : QString();
}

// Hands the decision to CheckupHome, together with whether a junk clean or a fix is under way.
// Both flags have a followed signal in setModel, which keeps the button current.
bool CheckupPresenter::fixAllEnabled() const {
    if (!model_) return false;
    return CheckupHome::fixAllEnabled(lists(), model_->junk()->cleanRun().state.phase == CleanPhase::working,
                                      model_->checkup()->isFixing());
}

bool CheckupPresenter::fixing() const {
    return model_ && model_->checkup()->isFixing();
}

// Builds the rows in display order: listed findings, then fixed ones, then the dismissed ones if
// they are shown.
QVariantList CheckupPresenter::rows() const {
    QVariantList list;
    if (!model_) return list;
    const CheckupModel* checkup = model_->checkup();
    const CheckupHome::Lists l = lists();
    // One fixable finding is enough to give every listed and fixed row a checkbox; with none, no
    // row has one. Dismissed rows go without in either case.
    const bool showsCheckbox = !l.fixable.empty();
    // A finding counts as checked unless it is among the skipped fixes, so a new finding starts
    // out checked.
    const auto row = [&](CheckupFinding finding, bool ignored, bool checkbox) {
        list.append(QVariantMap{{QStringLiteral("finding"), rawText(finding)},
                                {QStringLiteral("done"), checkup->fixed().contains(finding)},
                                {QStringLiteral("ignored"), ignored},
                                {QStringLiteral("showsCheckbox"), checkbox},
                                {QStringLiteral("checked"), !checkup->skippedFixes().contains(finding)}});
    };
    for (const CheckupFinding finding : l.listed) row(finding, false, showsCheckbox);
    for (const CheckupFinding finding : l.fixed) row(finding, false, showsCheckbox);
    if (showIgnored_) {
        for (const CheckupFinding finding : l.dismissed) row(finding, true, false);
    }
    return list;
}

bool CheckupPresenter::showsFullDiskAccess() const {
    // Held in a local so that the search and the end() it is compared with belong to the same
    // container; two calls to lists() would give iterators of two different ones.
    const auto open = lists().open;
    return std::ranges::find(open, CheckupFinding::fullDiskAccess) != open.end();
}

// The early return keeps an unchanged value from making every bound property read again.
void CheckupPresenter::setShowIgnored(bool value) {
    if (showIgnored_ == value) return;
    showIgnored_ = value;
    emit changed();
}

// The text names what a press will do, so it offers hiding while the dismissed findings are shown.
// The count goes in either way.
QString CheckupPresenter::ignoredToggleText() const {
    if (!model_) return {};
    return model_->t().format(showIgnored_ ? QStringLiteral("rec.hideIgnored") : QStringLiteral("rec.showIgnored"),
                              {static_cast<qint64>(dismissedCount())});
}

QString CheckupPresenter::lastShort() const {
    if (!model_) return {};
    const auto& last = model_->checkup()->lastCheckup();
    return last ? model_->t().format(QStringLiteral("home.lastShort"), {model_->relativeDate(*last)}) : QString();
}

// Rebuilds all cards from the current readings. It runs on changed and on each memory reading, and
// without a model it empties the list so that no old figures remain.
void CheckupPresenter::refreshGlance() {
    if (!model_) {
        glance_.setCards({});
        return;
    }
    const CheckupHome::GlanceInputs inputs{
        .drive = model_->health()->drive(),
        .memory = model_->monitor()->memory(),
        .hasJunkReport = model_->junk()->hasReport(),
        .junkSelectedBytes = model_->junk()->selectedBytes().bytes,
    };
    glance_.setCards(CheckupHome::glanceCards(inputs, model_->t()));
}

void CheckupPresenter::start() {
    if (model_ && !model_->health()->drive()) model_->health()->refresh();
}

void CheckupPresenter::run() {
    if (model_) model_->checkup()->run();
}

void CheckupPresenter::cancel() {
    if (model_) model_->checkup()->cancel();
}

void CheckupPresenter::fixAll() {
    if (model_) model_->checkup()->fixAll();
}

void CheckupPresenter::openFullDiskAccess() {
    if (model_) model_->openFullDiskAccessSettings();
}

// A string that matches no AppSection gives an empty target and is ignored.
void CheckupPresenter::open(const QString& section) {
    if (!model_) return;
    const auto target = fromRaw<AppSection>(section.toStdString());
    if (target && *target != model_->section()) model_->setSection(*target);
}

} // namespace sorvane
