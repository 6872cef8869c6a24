/*
 * Binds one findings row to the application model. It stores just the model, the finding and the
 * two flags; the getters work out symbol, texts and tone afresh by gathering the current readings
 * and passing them to the FindingRow functions. Changes in the models, the language or the row's
 * own inputs all end in the single `changed` signal, which makes the bound properties read again.
 * Without a model or a known finding the texts are empty.
 */
#include "app/checkup/FindingRowPresenter.hpp"

#include "core/RawEnum.hpp"

namespace sorvane {

FindingRowPresenter::FindingRowPresenter(QObject* parent) : QObject(parent) {}

void FindingRowPresenter::setModel(QObject* model) {
    // The cast gives null for an object that is not an AppModel, so passing one unbinds the row
    // just as null does.
    auto* appModel = qobject_cast<AppModel*>(model);
    if (appModel == model_) return;
    // The old model may live on, and its signals would keep redrawing this row if they stayed
    // connected.
    for (const auto& connection : connections_) disconnect(connection);
    connections_.clear();
    model_ = appModel;
    if (model_) {
        HealthModel* health = model_->health();
        // These three signals have the same type, which is what lets one loop connect them.
        for (auto signal :
             {&HealthModel::driveChanged, &HealthModel::batteryChanged, &HealthModel::wifiChanged})
            connections_.push_back(connect(health, signal, this, &FindingRowPresenter::changed));
        connections_.push_back(
            connect(model_->junk(), &JunkModel::selectionChanged, this, &FindingRowPresenter::changed));
        connections_.push_back(
            connect(model_->junk(), &JunkModel::reportChanged, this, &FindingRowPresenter::changed));
        connections_.push_back(connect(model_, &AppModel::tChanged, this, &FindingRowPresenter::changed));
        // Startup items, applications and memory reach the rows through the checkup's readings.
        connections_.push_back(connect(model_->checkup(), &CheckupModel::readingsChanged, this,
                                       &FindingRowPresenter::changed));
    }
    // Both are sent after unbinding too, so that the row drops the texts of the former model.
    emit modelChanged();
    emit changed();
}

QString FindingRowPresenter::finding() const {
    if (!finding_) return {};
    const std::string_view raw = toRaw(*finding_);
    // A string view need not end in a null character, so the length is passed along.
    return QString::fromUtf8(raw.data(), static_cast<qsizetype>(raw.size()));
}

void FindingRowPresenter::setFinding(const QString& raw) {
    // An unknown text becomes no finding and reads back as empty. Going from one unknown text to
    // another changes nothing and sends no signal.
    const auto value = fromRaw<CheckupFinding>(raw.toStdString());
    if (value == finding_) return;
    finding_ = value;
    emit changed();
}

void FindingRowPresenter::setDone(bool value) {
    if (done_ == value) return;
    done_ = value;
    emit changed();
}

void FindingRowPresenter::setIgnored(bool value) {
    if (ignored_ == value) return;
    ignored_ = value;
    emit changed();
}

FindingRow::State FindingRowPresenter::state() const {
    // An unset finding is treated as junk, which has no tone of its own. The state then still says
    // active, so callers for which a missing finding matters must check for it themselves, as
    // `checkable` and performAction do.
    return FindingRow::state(finding_.value_or(CheckupFinding::junk), done_, ignored_);
}

// Runs anew for each getter that needs it, so a row never shows a stored older reading. A result
// also proves that the model is set, and the callers rely on that when they use `model_` without a
// check.
std::optional<FindingRow::Content> FindingRowPresenter::content() const {
    if (!model_ || !finding_) return std::nullopt;
    const HealthModel* health = model_->health();
    FindingRow::Readings readings;
    readings.wifi = health->wifi();
    readings.drive = health->drive();
    readings.battery = health->battery();
    readings.startupItems = model_->checkup()->startupItems();
    readings.apps = model_->checkup()->installedApps();
    readings.now = std::chrono::system_clock::now();
    readings.junkSelectedBytes = model_->junk()->selectedBytes().bytes;
    readings.memory = model_->monitor()->memory();
    return FindingRow::content(*finding_, readings, model_->t());
}

QString FindingRowPresenter::text(const char* key) const {
    return model_ ? model_->t().string(QString::fromLatin1(key)) : QString();
}

QString FindingRowPresenter::symbol() const {
    // Decided before the content is asked for, so a fixed row has its check mark even without a
    // model.
    if (done_) return QStringLiteral("checkmark");
    const auto c = content();
    return c ? c->symbol : QString();
}

QString FindingRowPresenter::title() const {
    const auto c = content();
    return c ? c->title : QString();
}

QString FindingRowPresenter::detail() const {
    const auto c = content();
    if (!c) return {};
    return FindingRow::detailLine(*c, state(), model_->t()).value_or(QString());
}

QString FindingRowPresenter::valueText() const {
    const auto c = content();
    return c ? c->valueText.value_or(QString()) : QString();
}

QString FindingRowPresenter::actionLabel() const {
    const auto c = content();
    return c ? model_->t().string(c->actionLabel) : QString();
}

QString FindingRowPresenter::tone() const {
    switch (state().tone) {
    case FindingRow::Tone::critical: return QStringLiteral("critical");
    case FindingRow::Tone::warning: return QStringLiteral("warning");
    case FindingRow::Tone::plain: break;
    }
    return QStringLiteral("plain");
}

void FindingRowPresenter::performAction() {
    const auto c = content();
    // The row's state is checked here as well as in the look, so a call on a fixed or ignored row
    // opens nothing.
    if (!c || !state().active) return;
    if (const auto* section = std::get_if<AppSection>(&c->action)) {
        model_->setSection(*section);
    } else if (std::get<FindingRow::SettingsPane>(c->action) == FindingRow::SettingsPane::wifi) {
        model_->openWiFiSettings();
    } else {
        model_->openFullDiskAccessSettings();
    }
}

} // namespace sorvane
