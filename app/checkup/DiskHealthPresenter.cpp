/*
 * Exposes the health model's readings to the disk-health screen, leaving the wording and
 * thresholds to DiskHealthContent. setModel routes the health, language and task signals into one
 * changed signal, after which each getter works out its value again from the model. The drive
 * getters go through drive(), and the Wi-Fi ones through showsWiFi(), so an absent reading gives
 * an empty or neutral value. Actions pass straight to the models, and their results come back
 * through the same signals.
 */
#include "app/checkup/DiskHealthPresenter.hpp"

#include "app/checkup/DiskHealthContent.hpp"
#include "app/model/TextFormatting.hpp"

namespace sorvane {
namespace {

// Turns the tiles into a list of variants, the form in which QML can read them.
QVariantList variants(const std::vector<StatTile>& tiles) {
    QVariantList list;
    for (const StatTile& tile : tiles) list.append(tile.toVariant());
    return list;
}

} // namespace

DiskHealthPresenter::DiskHealthPresenter(QObject* parent) : QObject(parent) {}

// Anything that is not an AppModel counts as no model. Old connections are dropped before the new
// ones are made, so a replaced model can no longer trigger updates, and the signals go out only
// once model_ holds the new value.
void DiskHealthPresenter::setModel(QObject* model) {
    auto* appModel = qobject_cast<AppModel*>(model);
    if (appModel == model_) return;
    for (const auto& connection : connections_) disconnect(connection);
    connections_.clear();
    model_ = appModel;
    if (model_) {
        HealthModel* h = model_->health();
        for (auto signal : {&HealthModel::driveChanged, &HealthModel::otherDrivesChanged,
                            &HealthModel::diskCheckedAtChanged, &HealthModel::batteryChanged,
                            &HealthModel::wifiChanged, &HealthModel::diskWarningsChanged}) {
            connections_.push_back(connect(h, signal, this, &DiskHealthPresenter::changed));
        }
        // Every text here is localized, so a language change must make them all read again.
        connections_.push_back(connect(model_, &AppModel::tChanged, this, &DiskHealthPresenter::changed));
        // Needed for freeing(), which reads the task states from the app model and not from the
        // health model.
        connections_.push_back(
            connect(model_, &AppModel::taskStateChanged, this, &DiskHealthPresenter::changed));
    }
    emit modelChanged();
    emit changed();
}

// Points into the report the health model holds and is not a copy. Use it at once and do not store
// it, as a later refresh may replace the report; the getters below ask for it anew each time. Null
// means there is no model or no report yet.
const DriveReport* DiskHealthPresenter::drive() const {
    HealthModel* h = health();
    return h && h->drive() ? &*h->drive() : nullptr;
}

bool DiskHealthPresenter::hasDrive() const {
    return drive() != nullptr;
}

bool DiskHealthPresenter::hasProblem() const {
    return drive() && DiskHealthContent::hasProblem(drive()->status);
}

QString DiskHealthPresenter::statusDot() const {
    return drive() ? DiskHealthContent::statusDot(drive()->status) : QStringLiteral("mutedFill");
}

QString DiskHealthPresenter::caption() const {
    return drive() ? DiskHealthContent::driveCaption(model_->t(), *drive()) : QString();
}

QString DiskHealthPresenter::verdict() const {
    return drive() ? DiskHealthContent::verdict(model_->t(), drive()->status) : QString();
}

// An unknown check time is passed on as an empty text.
QString DiskHealthPresenter::detail() const {
    if (!drive()) return {};
    const auto& checkedAt = health()->diskCheckedAt();
    return DiskHealthContent::detail(model_->t(), *drive(),
                                     checkedAt ? relativeDate(model_->t(), *checkedAt) : QString());
}

QVariantList DiskHealthPresenter::driveTiles() const {
    return drive() ? variants(DiskHealthContent::driveTiles(model_->t(), *drive())) : QVariantList();
}

bool DiskHealthPresenter::showsPurgeable() const {
    return drive() && DiskHealthContent::showsPurgeable(*drive());
}

QString DiskHealthPresenter::purgeableTitle() const {
    return drive() ? DiskHealthContent::purgeableTitle(model_->t(), *drive()) : QString();
}

QString DiskHealthPresenter::purgeableHelp() const {
    return drive() ? DiskHealthContent::purgeableHelp(model_->t(), *drive()) : QString();
}

// Stricter than showsPurgeable(): 5 GB purgeable with no snapshots shows the section but not the
// button, because the button's task deals with snapshots only.
bool DiskHealthPresenter::showsFreeButton() const {
    return drive() && drive()->localSnapshots >= 1;
}

// A task with no entry in the map counts as not running.
bool DiskHealthPresenter::freeing() const {
    if (!model_) return false;
    const auto found = model_->taskState().find(TuneUpTask::snapshots);
    return found != model_->taskState().end() && found->second == ScanPhase::working;
}

bool DiskHealthPresenter::hasBattery() const {
    return health() && health()->battery();
}

// Also false without a battery, so read it together with hasBattery().
bool DiskHealthPresenter::batteryNormal() const {
    return hasBattery() && health()->battery()->condition == BatteryHealth::Condition::normal;
}

QString DiskHealthPresenter::batteryPill() const {
    return hasBattery() ? DiskHealthContent::batteryPill(model_->t(), *health()->battery()) : QString();
}

QVariantList DiskHealthPresenter::batteryTiles() const {
    return hasBattery() ? variants(DiskHealthContent::batteryTiles(model_->t(), *health()->battery()))
                        : QVariantList();
}

bool DiskHealthPresenter::showsWiFi() const {
    return health() && DiskHealthContent::showsWiFi(health()->wifi());
}

// True when there is no card to show, so a missing Wi-Fi reading does not appear as a warning.
bool DiskHealthPresenter::wifiSafe() const {
    return !showsWiFi() || DiskHealthContent::wifiCard(model_->t(), *health()->wifi()).safe;
}

QString DiskHealthPresenter::wifiTitle() const {
    return showsWiFi() ? DiskHealthContent::wifiCard(model_->t(), *health()->wifi()).title : QString();
}

// The card's absent detail becomes an empty string, so the screen has just one empty case to test
// for.
QString DiskHealthPresenter::wifiDetail() const {
    if (!showsWiFi()) return {};
    return DiskHealthContent::wifiCard(model_->t(), *health()->wifi()).detail.value_or(QString());
}

// Copies each line into a map whose keys are the names the QML side reads; renaming one means
// changing both places.
QVariantList DiskHealthPresenter::otherDrives() const {
    QVariantList list;
    if (!health()) return list;
    for (const auto& line : DiskHealthContent::otherDriveLines(model_->t(), health()->otherDrives())) {
        list.append(QVariantMap{{QStringLiteral("id"), line.id},
                                {QStringLiteral("name"), line.name},
                                {QStringLiteral("capacity"), line.capacity},
                                {QStringLiteral("symbol"), line.symbol}});
    }
    return list;
}

bool DiskHealthPresenter::diskWarnings() const {
    return health() && health()->diskWarnings();
}

// Emits nothing itself: the new value reaches the screen through the health model's
// diskWarningsChanged, which setModel follows.
void DiskHealthPresenter::setDiskWarnings(bool value) {
    if (health()) health()->setDiskWarnings(value);
}

void DiskHealthPresenter::refresh() {
    if (health()) health()->refresh();
}

// Starts the snapshot task and refreshes the health readings after it, so that the purgeable
// figure and the snapshot count are read again. The continuation captures the health model and not
// this presenter, so the refresh does not depend on the screen still being open.
void DiskHealthPresenter::freePurgeable() {
    if (!model_) return;
    HealthModel* h = model_->health();
    model_->runTuneUp(TuneUpTask::snapshots).then(h, [h] { h->refresh(); });
}

void DiskHealthPresenter::refreshWiFi() {
    if (health()) health()->refreshWiFi();
}

void DiskHealthPresenter::openWiFiSettings() {
    if (model_) model_->openWiFiSettings();
}

} // namespace sorvane
