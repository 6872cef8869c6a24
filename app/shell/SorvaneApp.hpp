#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QStringList>

#include "app/model/AppModel.hpp"

namespace sorvane {

class FileManagerEntry;
class HelperClient;
class JsonSettingsStore;
class Updater;

// The running application: the fonts, the helper client, the application model and the updater, made in
// this order and kept for the life of the program, and its two scenes: the main window "main" and the
// menu-bar extra, a tray icon while "menuBarEnabled" is on. Needs the QGuiApplication to exist.
class SorvaneApp final : public QObject {
    Q_OBJECT

public:
    // Lets tests adjust the application model's services before it is made.
    using AdjustServices = std::function<void(AppModel::Services&)>;
    // Run once the application model is made and the main window's QML compiled, before any window
    // exists: what decides how windows draw can take its time meanwhile.
    using BeforeWindows = std::function<void()>;

    // `arguments` are the program's; "-snapshot" starts inert mode, "--panel" also opens the menu-bar
    // panel as an ordinary window, for desktops without a tray, and "--uninstall PATH…" opens those
    // applications in the uninstaller. The first instance takes the file manager's entry on the session bus.
    explicit SorvaneApp(const QStringList& arguments, const AdjustServices& adjust = {},
                        const BeforeWindows& beforeWindows = {}, QObject* parent = nullptr);
    ~SorvaneApp() override;
    Q_DISABLE_COPY_MOVE(SorvaneApp)

    [[nodiscard]] AppModel& model() const { return *model_; }
    [[nodiscard]] Updater& updater() const { return *updater_; }
    [[nodiscard]] QQmlApplicationEngine& engine() { return engine_; }
    [[nodiscard]] QQuickWindow* mainWindow() const { return mainWindow_; }
    // The panel's window of "--panel"; none without the argument until `showPanel`.
    [[nodiscard]] QQuickWindow* panelWindow() const { return panelWindow_; }
    // Opens the menu-bar panel as an ordinary window, or brings it to the front: "--panel", here or from
    // a second start.
    void showPanel();
    // Whether closing the main window leaves the program running: only with the tray icon on and a tray
    // on the desktop to hold it, as nothing else could bring the window back.
    [[nodiscard]] bool keepsRunningInTray() const;
    // Applications chosen in the file manager: the window comes to the front on the uninstaller with them
    // ticked and the first one open, ready for the user to confirm. Inert mode does nothing.
    void uninstallFromFileManager(const std::vector<std::string>& paths);
    // Called once the event loop has ended: handles events until the clean-ups that were asked for have
    // finished and been logged, showing after `quietFor` a small window that says why the program is still
    // there.
    void finishCleanups(std::chrono::milliseconds quietFor = std::chrono::seconds(1));
    // The program's life from here: the event loop, then `finishCleanups`. SIGTERM, SIGINT and SIGHUP end
    // it as the window's Quit does, except that a running clean-up stops after the item at hand
    // (AppModel::stopCleanups), as whoever sent the signal may not wait for the rest. Returns the event
    // loop's exit code.
    int run();

private:
    void loadScenes(bool panelWindow);
    void loadPanelWindow();
    void loadTrayWhenHostAnswers();
    void windowShown();
    void followTray();
    void raiseWindow();

    std::unique_ptr<JsonSettingsStore> settings_;
    std::unique_ptr<HelperClient> helper_;
    std::unique_ptr<AppModel> model_;
    std::unique_ptr<Updater> updater_;
    // After the objects the scenes show, so that the scenes go first.
    QQmlApplicationEngine engine_;
    QPointer<QQuickWindow> mainWindow_;
    QPointer<QQuickWindow> panelWindow_;
    QPointer<QObject> tray_;
    std::unique_ptr<FileManagerEntry> fileManagerEntry_;
};

} // namespace sorvane
