/*
 * Supplies the small tray panel with its title, meters, application rows and button labels, and
 * carries out what its buttons ask for. setModel joins the signals of the monitor, health, junk
 * and application models into one signal `changed`; the checkup is reached through Qt properties
 * by name and copied into checkup_ by readCheckup. The getters compute their values from these
 * sources when read, while the hovered row and the hint from the free-memory button are kept here.
 * How many rows appear depends on the hero, the meters and the hint, since they share the panel's
 * height. Calls that lead to the main window set its section first and then bring it forward
 * through windowControl_.
 */
#include "app/monitor/MenuBarPanelPresenter.hpp"

#include <algorithm>
#include <cmath>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QLocale>
#include <QMetaMethod>
#include <QMetaProperty>

#include "app/model/TextFormatting.hpp"
#include "app/monitor/MemoryPresenter.hpp"
#include "core/MenuBarPanelLayout.hpp"

namespace sorvane {
namespace {

double clamped(double fraction) {
    // NaN is tested first because std::clamp would hand it back unchanged, and rounding it to an
    // integer has no defined result.
    return std::isnan(fraction) ? 0.0 : std::clamp(fraction, 0.0, 1.0);
}

// The real window, brought forward the way the desktop allows: shown, raised, asked for focus.
class QWindowControl final : public MainWindowControl {
public:
    explicit QWindowControl(QWindow* window) : window_(window) {}
    void show() override {
        if (window_) window_->show();
    }
    void raise() override {
        if (window_) window_->raise();
    }
    void activate() override {
        if (window_) window_->requestActivate();
    }

private:
    // Becomes null when the window is destroyed, which turns the three calls into no-ops instead
    // of using a dangling pointer.
    QPointer<QWindow> window_;
};

// The names in this map are what QML reads for a meter. An empty tone means that no special colour
// is asked for.
QVariantMap meter(const char* key, const QString& title, const QString& value, double fraction, const char* tone) {
    return {{QStringLiteral("key"), QString::fromLatin1(key)},
            {QStringLiteral("title"), title},
            {QStringLiteral("value"), value},
            {QStringLiteral("fraction"), fraction},
            {QStringLiteral("tone"), QString::fromLatin1(tone)}};
}

} // namespace

MenuBarPanelPresenter::MenuBarPanelPresenter(QObject* parent) : QObject(parent) {}

MenuBarPanelPresenter::~MenuBarPanelPresenter() = default;

// ---- Arithmetic ----

QString MenuBarPanelPresenter::percentText(double fraction) {
    // 0.375 gives "38%", and anything above 1 stays at "100%".
    return QString::number(std::llround(clamped(fraction) * 100.0)) + QLatin1Char('%');
}

double MenuBarPanelPresenter::meterFill(double fraction, double trackWidth) {
    // At least 6 wide, so an empty meter still shows a stub: a track of 100 gives 50 at 0.5 but 6
    // at 0.03.
    return std::max(6.0, trackWidth * clamped(fraction));
}

double MenuBarPanelPresenter::footprintWidth(double footprint, double scale, double width) {
    // Shares the memory screen's rule, so the bars in both places follow the same scale and
    // minimum.
    return MemoryPresenter::footprintWidth(footprint, scale, width);
}

bool MenuBarPanelPresenter::junkHero(bool hasReport, std::int64_t selectedBytes, bool junkFixed) {
    // The threshold itself counts: exactly junkHeroBytes selected is enough.
    return hasReport && selectedBytes >= junkHeroBytes && !junkFixed;
}

double MenuBarPanelPresenter::storageFraction(std::int64_t capacity, std::int64_t available) {
    if (capacity < 1) return 0;
    // A capacity of 500 with 125 available gives 0.75. The result is not limited to 0 to 1 here;
    // percentText and meterFill do that.
    return 1.0 - static_cast<double>(available) / static_cast<double>(capacity);
}

bool MenuBarPanelPresenter::storageCritical(std::int64_t capacity, std::int64_t available) {
    // Either limit suffices: little space in absolute terms, or less than a tenth of the drive.
    // Testing the capacity first also keeps the division from meeting zero.
    return capacity > 0 &&
           (available < lowStorageBytes || static_cast<double>(available) / static_cast<double>(capacity) < 0.1);
}

QString MenuBarPanelPresenter::batteryText(std::int64_t charge, bool charging, const QString& chargingWord) {
    QString text = QString::number(charge) + QLatin1Char('%');
    if (charging) text += QStringLiteral(" \u00B7 ") + chargingWord;
    return text;
}

QString MenuBarPanelPresenter::checkupPercent(double progress) {
    // Cut off rather than rounded, so 0.999 shows 99% and the figure does not reach 100% before
    // the checkup is complete. NaN is replaced because converting it to an integer is undefined.
    const double percent = std::isnan(progress) ? 0.0 : std::trunc(progress * 100.0);
    return QString::number(static_cast<qint64>(percent)) + QLatin1Char('%');
}

QPointF MenuBarPanelPresenter::panelPosition(const QRectF& icon, const QRectF& available, const QSizeF& panel) {
    const double margin = 8;
    // Without a usable icon rectangle the panel goes to the top right corner of the available
    // area, one margin in from both edges.
    if (icon.isEmpty())
        return {available.right() - panel.width() - margin, available.top() + margin};
    double x = icon.center().x() - panel.width() / 2;
    // With an area from 0 to 1000, a panel 300 wide and an icon centred at 950, x starts at 800
    // and is pulled back to 692. std::clamp needs its upper bound not to be below the lower one;
    // the inner max ensures that, and a panel too wide for the area lines up at the left margin.
    x = std::clamp(x, available.left() + margin, std::max(available.left() + margin, available.right() - panel.width() - margin));
    // A tray at the top opens the panel below its icon; one at the bottom above it.
    const bool topTray = icon.center().y() < available.center().y();
    double y = topTray ? icon.bottom() + 4 : icon.top() - panel.height() - 4;
    // Vertically the panel may touch the edges of the area. One that is taller than the area keeps
    // its top visible.
    y = std::clamp(y, available.top(), std::max(available.top(), available.bottom() - panel.height()));
    return {x, y};
}

std::optional<std::int32_t> MenuBarPanelPresenter::hoverEntered(std::optional<std::int32_t>, std::int32_t pid) {
    // The previous row does not matter: the newest entry wins even if the leave event of the old
    // row has not arrived yet.
    return pid;
}

std::optional<std::int32_t> MenuBarPanelPresenter::hoverLeft(std::optional<std::int32_t> hovered, std::int32_t pid) {
    // Only the row still marked as hovered can clear the mark. Moving from row 10 to row 20 may
    // report entering 20 before leaving 10, and the late event then leaves 20 in place.
    return hovered == pid ? std::nullopt : hovered;
}

// ---- Wiring ----

void MenuBarPanelPresenter::setModel(QObject* model) {
    auto* appModel = qobject_cast<AppModel*>(model);
    if (appModel == model_) return;
    // The list also holds the connections made in linkCheckup, so dropping it detaches the
    // checkup's signals as well.
    for (const auto& connection : connections_) disconnect(connection);
    connections_.clear();
    model_ = appModel;
    if (model_) {
        MonitorModel* m = model_->monitor();
        for (auto signal : {&MonitorModel::ratesChanged, &MonitorModel::memoryChanged, &MonitorModel::topAppsChanged,
                            &MonitorModel::purgeChanged})
            connections_.push_back(connect(m, signal, this, &MenuBarPanelPresenter::changed));
        for (auto signal : {&HealthModel::driveChanged, &HealthModel::batteryChanged})
            connections_.push_back(connect(model_->health(), signal, this, &MenuBarPanelPresenter::changed));
        for (auto signal : {&JunkModel::reportChanged, &JunkModel::selectionChanged})
            connections_.push_back(connect(model_->junk(), signal, this, &MenuBarPanelPresenter::changed));
        for (auto signal : {&AppModel::tChanged, &AppModel::helperStatusChanged})
            connections_.push_back(connect(model_, signal, this, &MenuBarPanelPresenter::changed));
        // Needs model_ to be set, since it reads the checkup from it without a test.
        linkCheckup();
    }
    emit modelChanged();
    emit changed();
}

void MenuBarPanelPresenter::setMainWindow(QWindow* window) {
    if (window == mainWindow_) return;
    mainWindow_ = window;
    // A control is made for a null window too; its calls then do nothing.
    windowControl_ = std::make_shared<QWindowControl>(window);
    emit mainWindowChanged();
}

void MenuBarPanelPresenter::linkCheckup() {
    // The checkup is known only as a QObject with named properties, so this code does not depend
    // on its class. A missing property gives null and leaves the panel without a live checkup.
    checkupModel_ = model_->property("checkup").value<QObject*>();
    if (!checkupModel_) return;
    const QMetaObject* meta = checkupModel_->metaObject();
    // Connecting through the meta-object takes a QMetaMethod, not a function pointer. The lookup
    // goes by this exact signature, so readCheckup has to stay a slot without parameters.
    const QMetaMethod read = staticMetaObject.method(staticMetaObject.indexOfSlot("readCheckup()"));
    for (const char* name : {"phase", "progress", "stepKey", "lastCheckup", "findings", "fixed", "ignoredFindings"}) {
        const int index = meta->indexOfProperty(name);
        // A property that is missing or has no notify signal is passed over: readCheckup still
        // reads it, but a change to it alone does not trigger an update.
        if (index >= 0 && meta->property(index).hasNotifySignal())
            connections_.push_back(connect(checkupModel_, meta->property(index).notifySignal(), this, read));
    }
    // The lambda keeps its own copy of the pointer and not `this`. The method is called by name,
    // so "run" must remain invokable on the checkup object.
    runCheckup_ = [checkup = checkupModel_] {
        if (checkup) QMetaObject::invokeMethod(checkup, "run");
    };
    // Signals report later changes only, so the present state is fetched once here.
    readCheckup();
}

void MenuBarPanelPresenter::readCheckup() {
    if (!checkupModel_) return;
    const auto text = [this](const char* name) { return checkupModel_->property(name).toString(); };
    const auto list = [this](const char* name) { return checkupModel_->property(name).toStringList(); };
    PanelCheckup checkup;
    // A text that names no phase, such as the empty one from a missing property, counts as idle.
    checkup.phase = fromRaw<ScanPhase>(text("phase").toStdString()).value_or(ScanPhase::idle);
    checkup.progress = checkupModel_->property("progress").toDouble();
    checkup.stepKey = text("stepKey");
    // An invalid date stays unset, which statusText reports as no checkup yet.
    if (const QDateTime last = checkupModel_->property("lastCheckup").toDateTime(); last.isValid())
        checkup.lastCheckup = last;
    const QStringList fixed = list("fixed");
    const QStringList ignored = list("ignoredFindings");
    // Linux has no access grant to ask for, so that finding never counts as open here.
    for (const QString& finding : list("findings")) {
        // With the findings "junk", "fullDiskAccess" and one more, and "junk" already fixed, the
        // count is 1.
        if (!fixed.contains(finding) && !ignored.contains(finding) && finding != QStringLiteral("fullDiskAccess"))
            ++checkup.openFindings;
    }
    // Kept apart from the count because it hides the junk hero even while much junk is still
    // selected.
    checkup.junkFixed = fixed.contains(QStringLiteral("junk"));
    setCheckup(checkup);
}

void MenuBarPanelPresenter::setCheckup(const PanelCheckup& checkup) {
    // Any one notification rereads all properties, so several in a row often bring the same
    // values; the comparison keeps those from refreshing the panel.
    if (checkup == checkup_) return;
    checkup_ = checkup;
    emit changed();
}

// ---- Header and hero ----

QString MenuBarPanelPresenter::title() const {
    // The findings are spoken of only once a checkup is done; before and during one the title is
    // the application's name.
    if (!model_ || checkup_.phase != ScanPhase::done) return QStringLiteral("Sorvane");
    if (checkup_.openFindings == 0) return model_->t().string(QStringLiteral("menu.status.good"));
    return model_->t().plural(QStringLiteral("menu.status.things"), checkup_.openFindings);
}

QString MenuBarPanelPresenter::statusText() const {
    if (!model_) return {};
    const Localizer& t = model_->t();
    // A running checkup goes before the date of the last one. stepKey is a key to translate, not a
    // text to show.
    if (checkup_.phase == ScanPhase::working) return t.string(checkup_.stepKey);
    if (checkup_.lastCheckup)
        return t.format(QStringLiteral("home.lastShort"), {model_->relativeDate(*checkup_.lastCheckup)});
    return t.string(QStringLiteral("menu.noCheckup"));
}

QString MenuBarPanelPresenter::statusTone() const {
    // An empty tone outside the done phase, as no verdict exists then.
    if (checkup_.phase != ScanPhase::done) return {};
    return checkup_.openFindings > 0 ? QStringLiteral("amber") : QStringLiteral("good");
}

bool MenuBarPanelPresenter::showsJunkHero() const {
    if (!model_) return false;
    const JunkModel* junk = model_->junk();
    return junkHero(junk->report().has_value(), junk->selectedBytes().bytes, checkup_.junkFixed);
}

QString MenuBarPanelPresenter::junkFigure() const {
    return model_ ? formatFileBytes(model_->t(), model_->junk()->selectedBytes().bytes) : QString();
}

// ---- Meters ----

int MenuBarPanelPresenter::meterCount() const {
    if (!model_) return 2;
    const HealthModel* health = model_->health();
    // The conditions must stay the same as in meters(): memory and processor always, the drive
    // when known, the battery when its charge is known. If the two differ, rowLimit reckons with
    // the wrong height.
    return 2 + (health->drive() ? 1 : 0) + (health->battery() && health->battery()->charge ? 1 : 0);
}

QVariantList MenuBarPanelPresenter::meters() const {
    QVariantList list;
    if (!model_) return list;
    const Localizer& t = model_->t();
    const QString percentUsed = QStringLiteral("common.percentUsed");

    const MemorySnapshot& memory = monitor()->memory();
    // The total is raised to at least 1 so that a snapshot without figures does not divide by
    // zero.
    const double memoryFraction = static_cast<double>(memory.used().bytes) /
                                  static_cast<double>(std::max<std::int64_t>(memory.total.bytes, 1));
    // The tone for a warning is "caution" here, not the "amber" of the memory screen's pressure
    // dot, and normal pressure has none.
    const char* memoryTone = memory.pressure == MemorySnapshot::Pressure::critical  ? "critical"
                             : memory.pressure == MemorySnapshot::Pressure::warning ? "caution"
                                                                                    : "";
    list.append(meter("memory", t.string(QStringLiteral("nav.memory")),
                      t.format(percentUsed, {percentText(memoryFraction)}), memoryFraction, memoryTone));

    if (const auto& drive = model_->health()->drive()) {
        const double fraction = storageFraction(drive->capacity.bytes, drive->available.bytes);
        list.append(meter("storage", t.string(QStringLiteral("home.storage")),
                          t.format(percentUsed, {percentText(fraction)}), fraction,
                          storageCritical(drive->capacity.bytes, drive->available.bytes) ? "critical" : ""));
    }

    // The processor's figure follows the desktop's locale, like the system's own monitors.
    const double cpu = monitor()->rates().cpu;
    const QLocale system = QLocale::system();
    // Rounded before formatting, so halves go away from zero as in percentText and the locale only
    // has to write a whole number.
    list.append(meter("cpu", t.string(QStringLiteral("menu.cpu")),
                      system.toString(std::round(clamped(cpu) * 100.0), 'f', 0) + system.percent(), cpu, ""));

    // The charge is a whole percentage and is divided by 100 for the fraction. A battery that
    // reports no charge gets no meter.
    if (const auto& battery = model_->health()->battery(); battery && battery->charge) {
        list.append(meter("battery", t.string(QStringLiteral("battery.title")),
                          batteryText(*battery->charge, battery->isCharging, t.string(QStringLiteral("battery.charging"))),
                          static_cast<double>(*battery->charge) / 100.0, ""));
    }
    return list;
}

QString MenuBarPanelPresenter::networkText() const {
    if (!monitor()) return {};
    const SystemRates& rates = monitor()->rates();
    return QStringLiteral("\u2193 ") + rateText(model_->t(), rates.bytesInPerSecond) +
           QStringLiteral("   \u2191 ") + rateText(model_->t(), rates.bytesOutPerSecond);
}

// ---- Applications ----

int MenuBarPanelPresenter::rowLimit() const {
    // The hero, the meters and the hint take room from the rows, so a hint that appears can
    // shorten the list.
    return MenuBarPanelLayout::compute(showsJunkHero(), meterCount(), !hint().isEmpty()).appRows;
}

QVariantList MenuBarPanelPresenter::apps() const {
    if (!monitor()) return {};
    // A negative limit is raised to 0 before the cast; as an unsigned number it would be huge and
    // let the whole list through.
    return MemoryPresenter::appRows(monitor()->topApps(), static_cast<std::size_t>(std::max(rowLimit(), 0)),
                                    model_->t());
}

double MenuBarPanelPresenter::barScale() const {
    return monitor() ? MemoryPresenter::barScaleOf(monitor()->topApps()) : 1.0;
}

// ---- Buttons ----

QString MenuBarPanelPresenter::checkupLabel() const {
    // While the checkup runs, its progress takes the place of the button's label.
    if (checkupWorking()) return checkupPercent(checkup_.progress);
    return model_ ? model_->t().string(QStringLiteral("checkup.scan")) : QString();
}

bool MenuBarPanelPresenter::freeWorking() const {
    return monitor() && monitor()->purgePhase() == ScanPhase::working;
}

bool MenuBarPanelPresenter::freeEnabled() const {
    // Asks whether the helper can be turned on, not whether it is on, so the button can still be
    // pressed with the helper off and pressFreeMemory can explain what is needed.
    return model_ && model_->helperStatus().canBeTurnedOn() && !freeWorking();
}

QString MenuBarPanelPresenter::hint() const {
    // A hint left by a press goes before the one derived from the helper's status. Where the
    // helper cannot be turned on, the explanation shows without a press, as the button is disabled
    // then.
    if (hint_) return *hint_;
    if (model_ && !model_->helperStatus().canBeTurnedOn())
        return MemoryPresenter::needsHelperTextFor(model_->t(), model_->helperStatus());
    return {};
}

QString MenuBarPanelPresenter::freeLabel() const {
    if (!monitor() || freeWorking()) return {};
    const auto& freed = monitor()->memoryFreedByPurge();
    // The amount shows only after a finished purge that measured one; otherwise the button has its
    // usual text.
    if (monitor()->purgePhase() == ScanPhase::done && freed)
        return model_->t().format(QStringLiteral("memory.freed"),
                                  {formatMemoryBytes(model_->t(), freed->bytes)});
    return model_->t().string(QStringLiteral("menu.freeMemory"));
}

QVariantMap MenuBarPanelPresenter::texts() const {
    QVariantMap map;
    if (!model_) return map;
    // QML finds a text under the same key that is looked up here, so a new fixed text has to be
    // added to this list.
    for (const char* key : {"menu.junkHero", "home.junk.clean", "menu.network", "menu.topApps", "memory.quit",
                            "menu.settings", "nav.settings", "menu.exit", "menu.open"})
        map.insert(QString::fromLatin1(key), model_->t().string(QString::fromLatin1(key)));
    return map;
}

// ---- Actions ----

void MenuBarPanelPresenter::place(QWindow* window, const QRectF& icon) const {
    if (!window) return;
    // The icon's centre picks the screen, so with several screens the panel opens on the one
    // holding the tray. A centre that lies on no screen gives null and falls through to the
    // window's own screen, then to the primary one.
    QScreen* screen = icon.isEmpty() ? nullptr : QGuiApplication::screenAt(icon.center().toPoint());
    if (!screen) screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    // The frame's corner rather than the content's: a window manager that frames the window keeps its
    // title bar and borders on screen too. Without one, or before the first showing, there is no frame.
    const QMargins frame = window->frameMargins();
    const QSizeF outer(window->width() + frame.left() + frame.right(),
                       window->height() + frame.top() + frame.bottom());
    // The outer size went into the calculation, so the result is the corner of the frame, which is
    // what setFramePosition takes.
    window->setFramePosition(panelPosition(icon, screen->availableGeometry(), outer).toPoint());
}

void MenuBarPanelPresenter::appeared() {
    // Asks for a new listing each time the panel appears, so the rows do not wait for another
    // update.
    if (monitor()) monitor()->refreshTopApps();
}

void MenuBarPanelPresenter::runCheckup() {
    // runCheckup_ gets its target in linkCheckup, so it must not be called before a checkup is
    // linked.
    if (checkupEnabled()) runCheckup_();
}

void MenuBarPanelPresenter::pressFreeMemory() {
    if (!freeEnabled()) return;
    if (model_->helperEnabled()) {
        // An old hint has to go once the helper is on: hint() would go on preferring it, and it
        // would keep taking room from the rows.
        if (hint_) {
            hint_.reset();
            emit changed();
        }
        monitor()->freeMemory();
        return;
    }
    const QString text = MemoryPresenter::needsHelperTextFor(model_->t(), model_->helperStatus());
    // Pressing again with the same text to show changes nothing and emits nothing.
    if (hint_ == text) return;
    hint_ = text;
    emit changed();
}

void MenuBarPanelPresenter::quit(int pid) {
    if (monitor()) monitor()->quitApp(pid);
}

void MenuBarPanelPresenter::enterRow(int pid) {
    const auto next = hoverEntered(hoveredApp_, pid);
    // Entering the row that is already marked emits no signal.
    if (next == hoveredApp_) return;
    hoveredApp_ = next;
    emit hoveredAppChanged();
}

void MenuBarPanelPresenter::leaveRow(int pid) {
    const auto next = hoverLeft(hoveredApp_, pid);
    // Equal when another row has taken over the mark in the meantime, so the late leave event goes
    // unnoticed by QML.
    if (next == hoveredApp_) return;
    hoveredApp_ = next;
    emit hoveredAppChanged();
}

void MenuBarPanelPresenter::openJunk() { openMainWindow(AppSection::junk); }

void MenuBarPanelPresenter::openSettings() { openMainWindow(AppSection::settings); }

void MenuBarPanelPresenter::openMain() { openMainWindow(AppSection::checkup); }

// Ends the whole application, not just the panel.
void MenuBarPanelPresenter::exit() { QCoreApplication::quit(); }

void MenuBarPanelPresenter::openMainWindow(AppSection section) {
    if (!model_) return;
    // The section is set before the window is shown, so it comes up with the right page. It is set
    // even when there is no window to bring forward.
    if (model_->section() != section) model_->setSection(section);
    if (!windowControl_) return;
    // The order matters: a hidden window can be neither raised nor given the focus, so it is shown
    // first.
    windowControl_->show();
    windowControl_->raise();
    windowControl_->activate();
}

} // namespace sorvane
