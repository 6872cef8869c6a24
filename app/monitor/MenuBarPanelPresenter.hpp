#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QDateTime>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QVariantList>
#include <QWindow>
#include <QtQml/qqmlregistration.h>

#include "app/model/AppModel.hpp"
#include "core/ScanPhase.hpp"

namespace sorvane {

// What the panel reads of the checkup.
struct PanelCheckup {
    ScanPhase phase = ScanPhase::idle;
    double progress = 0;           // 0…1 while a checkup runs
    QString stepKey;               // the running step's text key
    std::optional<QDateTime> lastCheckup;
    int openFindings = 0;          // not dismissed, not fixed, and not the access grant Linux never needs
    bool junkFixed = false;        // the checkup cleaned the junk

    friend bool operator==(const PanelCheckup&, const PanelCheckup&) = default;
};

// How the panel brings the main window forward; the real one drives the window, tests record the steps.
class MainWindowControl {
public:
    virtual ~MainWindowControl() = default;
    virtual void show() = 0;
    virtual void raise() = 0;
    virtual void activate() = 0;
};

// Everything the menu-bar panel shows and does: the verdict, the junk hero, the meters, the top
// applications under the layout rule, the checkup and free-memory buttons, the hint line and the footer.
// It holds the panel's two items of view state (the hint and the hovered row) and derives the rest from the
// models at each change.
class MenuBarPanelPresenter : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The application model; a QObject so QML can hand over its `appModel`.
    Q_PROPERTY(QObject* model READ model WRITE setModel NOTIFY modelChanged)
    // The main window the footer and the hero bring forward.
    Q_PROPERTY(QWindow* mainWindow READ mainWindow WRITE setMainWindow NOTIFY mainWindowChanged)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString statusText READ statusText NOTIFY changed)
    // "", "good" or "amber": no dot before a checkup has finished.
    Q_PROPERTY(QString statusTone READ statusTone NOTIFY changed)
    Q_PROPERTY(bool showsJunkHero READ showsJunkHero NOTIFY changed)
    Q_PROPERTY(QString junkFigure READ junkFigure NOTIFY changed)
    // [{ key, title, value, fraction, tone }] in panel order; tone is "", "caution" or "critical".
    Q_PROPERTY(QVariantList meters READ meters NOTIFY changed)
    Q_PROPERTY(QString networkText READ networkText NOTIFY changed)
    // 3 or 5: how many application rows fit.
    Q_PROPERTY(int rowLimit READ rowLimit NOTIFY changed)
    // [{ pid, name, bundleIdentifier, footprint, size, quitLabel }], at most `rowLimit` of them.
    Q_PROPERTY(QVariantList apps READ apps NOTIFY changed)
    Q_PROPERTY(double barScale READ barScale NOTIFY changed)
    Q_PROPERTY(bool checkupWorking READ checkupWorking NOTIFY changed)
    Q_PROPERTY(bool checkupEnabled READ checkupEnabled NOTIFY changed)
    Q_PROPERTY(QString checkupLabel READ checkupLabel NOTIFY changed)
    Q_PROPERTY(bool freeWorking READ freeWorking NOTIFY changed)
    // Off while a purge runs, and where the helper cannot run at all (the hint line says so).
    Q_PROPERTY(bool freeEnabled READ freeEnabled NOTIFY changed)
    Q_PROPERTY(QString freeLabel READ freeLabel NOTIFY changed)
    Q_PROPERTY(QString hint READ hint NOTIFY changed)
    // The row under the pointer; 0 for none.
    Q_PROPERTY(int hoveredApp READ hoveredApp NOTIFY hoveredAppChanged)
    // Fixed texts by their keys.
    Q_PROPERTY(QVariantMap texts READ texts NOTIFY changed)

public:
    static constexpr double panelWidth = 344;
    static constexpr std::int64_t junkHeroBytes = 100'000'000;
    static constexpr std::int64_t lowStorageBytes = 10'000'000'000;

    explicit MenuBarPanelPresenter(QObject* parent = nullptr);
    ~MenuBarPanelPresenter() override;
    Q_DISABLE_COPY_MOVE(MenuBarPanelPresenter)

    // ---- The panel's arithmetic ----
    // "NN%": the fraction clamped to 0…1 (NaN as 0), whole percent, halves away from zero.
    [[nodiscard]] static QString percentText(double fraction);
    // A meter's fill: the clamped fraction of the track, never below 6 pt.
    Q_INVOKABLE static double meterFill(double fraction, double trackWidth);
    // A row's footprint bar, by the memory screen's rule.
    Q_INVOKABLE static double footprintWidth(double footprint, double scale, double width);
    // The junk hero: a report, at least 100 MB selected, and junk not fixed, tested in this order.
    [[nodiscard]] static bool junkHero(bool hasReport, std::int64_t selectedBytes, bool junkFixed);
    // The used fraction of a drive (0 without capacity) and whether its free space is critically low.
    [[nodiscard]] static double storageFraction(std::int64_t capacity, std::int64_t available);
    [[nodiscard]] static bool storageCritical(std::int64_t capacity, std::int64_t available);
    // "80%", or "80% · Charging" while charging.
    [[nodiscard]] static QString batteryText(std::int64_t charge, bool charging, const QString& chargingWord);
    // The checkup button while a checkup runs: the truncated percentage, "99%" for 0.999.
    [[nodiscard]] static QString checkupPercent(double progress);
    // Where the panel opens: under (or above) the tray icon, inside the available screen; at its top
    // right when the desktop gives no icon geometry.
    [[nodiscard]] static QPointF panelPosition(const QRectF& icon, const QRectF& available, const QSizeF& panel);
    // The hover rule: entering marks the row; leaving clears only the row's own mark.
    [[nodiscard]] static std::optional<std::int32_t> hoverEntered(std::optional<std::int32_t> hovered,
                                                                  std::int32_t pid);
    [[nodiscard]] static std::optional<std::int32_t> hoverLeft(std::optional<std::int32_t> hovered,
                                                               std::int32_t pid);

    [[nodiscard]] QObject* model() const { return model_; }
    void setModel(QObject* model);
    [[nodiscard]] QWindow* mainWindow() const { return mainWindow_; }
    void setMainWindow(QWindow* window);
    // Tests bring the window forward through their own control.
    void setWindowControl(std::shared_ptr<MainWindowControl> control) { windowControl_ = std::move(control); }

    // The checkup's state and how to start one. The application model's `checkup` sets both through its
    // QML properties ("phase", "progress", "stepKey", "lastCheckup", "findings", "fixed",
    // "ignoredFindings") and its `run`; without one the checkup button stays disabled.
    void setCheckup(const PanelCheckup& checkup);
    void setRunCheckup(std::function<void()> run) { runCheckup_ = std::move(run); }
    [[nodiscard]] const PanelCheckup& checkup() const { return checkup_; }

    [[nodiscard]] QString title() const;
    [[nodiscard]] QString statusText() const;
    [[nodiscard]] QString statusTone() const;
    [[nodiscard]] bool showsJunkHero() const;
    [[nodiscard]] QString junkFigure() const;
    [[nodiscard]] int meterCount() const;
    [[nodiscard]] QVariantList meters() const;
    [[nodiscard]] QString networkText() const;
    [[nodiscard]] int rowLimit() const;
    [[nodiscard]] QVariantList apps() const;
    [[nodiscard]] double barScale() const;
    [[nodiscard]] bool checkupWorking() const { return checkup_.phase == ScanPhase::working; }
    [[nodiscard]] bool checkupEnabled() const { return runCheckup_ && !checkupWorking(); }
    [[nodiscard]] QString checkupLabel() const;
    [[nodiscard]] bool freeWorking() const;
    [[nodiscard]] bool freeEnabled() const;
    [[nodiscard]] QString freeLabel() const;
    // The hint the free-memory button left, or, where the helper cannot run, why the button is off.
    [[nodiscard]] QString hint() const;
    [[nodiscard]] int hoveredApp() const { return hoveredApp_.value_or(0); }
    [[nodiscard]] QVariantMap texts() const;

    // Moves the panel's window, frame included, to `panelPosition` on the screen that holds the icon;
    // called before the window is shown, as a position set later is not honoured everywhere.
    Q_INVOKABLE void place(QWindow* window, const QRectF& icon) const;
    // The panel came on screen: the loop lists applications only for the memory screen, so the panel
    // asks for a fresh list itself.
    Q_INVOKABLE void appeared();
    Q_INVOKABLE void runCheckup();
    // Frees memory through the helper, or says in the hint line why it cannot.
    Q_INVOKABLE void pressFreeMemory();
    Q_INVOKABLE void quit(int pid);
    Q_INVOKABLE void enterRow(int pid);
    Q_INVOKABLE void leaveRow(int pid);
    Q_INVOKABLE void openJunk();
    Q_INVOKABLE void openSettings();
    Q_INVOKABLE void openMain();
    Q_INVOKABLE void exit();

signals:
    void modelChanged();
    void mainWindowChanged();
    void changed();
    void hoveredAppChanged();

private slots:
    void readCheckup();

private:
    void linkCheckup();
    // The three steps: the section only when it differs, then show and raise the window, then activate.
    void openMainWindow(AppSection section);
    [[nodiscard]] MonitorModel* monitor() const { return model_ ? model_->monitor() : nullptr; }

    QPointer<AppModel> model_;
    QPointer<QWindow> mainWindow_;
    std::shared_ptr<MainWindowControl> windowControl_;
    std::vector<QMetaObject::Connection> connections_;
    PanelCheckup checkup_;
    std::function<void()> runCheckup_;
    QPointer<QObject> checkupModel_;
    std::optional<QString> hint_;
    std::optional<std::int32_t> hoveredApp_;
};

} // namespace sorvane
