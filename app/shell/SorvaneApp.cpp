#include "app/shell/SorvaneApp.hpp"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDir>
#include <QEventLoop>
#include <QGuiApplication>
#include <QIcon>
#include <QLocale>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQuickWindow>
#include <QRectF>
#include <QTimer>
#include <QUrl>

#include "app/diskclean/ThumbnailProvider.hpp"
#include "app/model/AppModel.hpp"
#include "app/shell/FileManagerEntry.hpp"
#include "app/shell/InstallLocation.hpp"
#include "app/shell/QuitSignals.hpp"
#include "app/shell/TrayHost.hpp"
#include "app/model/JsonSettingsStore.hpp"
#include "app/model/Settings.hpp"
#include "app/shell/Updater.hpp"
#include "app/kit/Appearance.hpp"
#include "app/kit/Fonts.hpp"
#include "app/kit/KitAssets.hpp"
#include "helperclient/HelperClient.hpp"
#include "helperclient/SystemdServiceManager.hpp"

namespace sorvane {
namespace {

const QString moduleFolder = QStringLiteral("qrc:/qt-project.org/imports/Sorvane/");

QUrl mainWindowUrl() {
    return QUrl(moduleFolder + QStringLiteral("MainWindow.qml"));
}

QUrl iconUrl(const QString& name) {
    const QString folder = kitAssetFolder(QStringLiteral("icons"));
    return folder.isEmpty() ? QUrl() : QUrl::fromLocalFile(QDir(folder).filePath(name));
}

} // namespace

SorvaneApp::SorvaneApp(const QStringList& arguments, const AdjustServices& adjust,
                       const BeforeWindows& beforeWindows, QObject* parent)
    : QObject(parent) {
    registerBundledFonts();

    settings_ = std::make_unique<JsonSettingsStore>();
    helper_ = std::make_unique<HelperClient>(
        std::make_shared<SystemdServiceManager>(),
        HelperClient::Options{.socketPath = Settings(*settings_).helperSocketPath()});
    AppModel::Services services = AppModel::defaultServices(*helper_, *settings_, arguments);
    if (adjust) adjust(services);
    model_ = std::make_unique<AppModel>(std::move(services));
    // Only the installed copy outside inert mode may update. No update feed is published for this
    // program, so the updater never holds a controller.
    const auto executable = InstallLocation::runningExecutable();
    const bool installed =
        executable && InstallLocation::isInstalled(*executable, InstallLocation::installedExecutables());
    updater_ = std::make_unique<Updater>(!model_->inertMode() && installed, QVariant(),
                                         Updater::ControllerFactory());

    // Numbers and dates drawn by the views follow the interface language, not the desktop's region.
    QLocale::setDefault(model_->t().locale());
    connect(model_.get(), &AppModel::tChanged, this, [this] { QLocale::setDefault(model_->t().locale()); });

    // Coming back from another application may follow a change made there (the helper switched, access
    // granted), so the status is read again on every activation.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive) model_->refreshStatus();
    });

    QGuiApplication::setWindowIcon(QIcon(iconUrl(QStringLiteral("Sorvane.svg")).toLocalFile()));
    QQmlContext* context = engine_.rootContext();
    context->setContextProperty(QStringLiteral("appModel"), model_.get());
    context->setContextProperty(QStringLiteral("updater"), updater_.get());
    context->setContextProperty(QStringLiteral("applicationIcon"), iconUrl(QStringLiteral("Sorvane.svg")));
    context->setContextProperty(QStringLiteral("menuBarIcon"), iconUrl(QStringLiteral("MenuBarIcon.svg")));
    engine_.addImageProvider(QStringLiteral("thumbnail"),
                             new ThumbnailProvider(model_->duplicates()->photoLibrary()));
    // Compiled before the renderer is settled, which only making the window needs; kept for the load below.
    const QQmlComponent mainWindowType(&engine_, mainWindowUrl());
    if (beforeWindows) beforeWindows();
    loadScenes(arguments.contains(QStringLiteral("--panel")));

    fileManagerEntry_ = std::make_unique<FileManagerEntry>(
        QDBusConnection::sessionBus(),
        [this](const std::vector<std::string>& paths) { uninstallFromFileManager(paths); },
        [this] { raiseWindow(); });
    fileManagerEntry_->setShowPanel([this] { showPanel(); });
    fileManagerEntry_->registerOnBus();
    if (const auto paths = uninstallArguments(arguments); paths && !paths->empty()) {
        QMetaObject::invokeMethod(this, [this, paths = *paths] { uninstallFromFileManager(paths); },
                                  Qt::QueuedConnection);
    }
}

SorvaneApp::~SorvaneApp() = default;

void SorvaneApp::finishCleanups(std::chrono::milliseconds quietFor) {
    // Events are handled one wait at a time rather than in an event loop, which would not run at all once
    // the application has been told to quit.
    QTimer quiet;
    quiet.setSingleShot(true);
    quiet.start(quietFor);
    QPointer<QQuickWindow> finishing;
    bool shown = false;
    while (model_->cleaningUp()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (shown || quiet.isActive()) continue;
        shown = true;
        const qsizetype before = engine_.rootObjects().size();
        engine_.load(QUrl(moduleFolder + QStringLiteral("FinishingWindow.qml")));
        if (engine_.rootObjects().size() > before)
            finishing = qobject_cast<QQuickWindow*>(engine_.rootObjects().last());
    }
    if (finishing) finishing->close();
}

int SorvaneApp::run() {
    const QuitSignals quitOnSignals([this] {
        model_->stopCleanups();
        QCoreApplication::quit();
    });
    const int code = QGuiApplication::exec();
    finishCleanups();
    return code;
}

void SorvaneApp::loadScenes(bool panelWindow) {
    engine_.load(mainWindowUrl());
    // The module's singletons exist once the first file has imported it; nothing is drawn before the
    // event loop runs, so the window still opens in the chosen appearance.
    if (Appearance* appearance = Appearance::of(&engine_))
        connect(model_.get(), &AppModel::appearanceRequested, appearance, &Appearance::setAppTheme);
    if (!engine_.rootObjects().isEmpty())
        mainWindow_ = qobject_cast<QQuickWindow*>(engine_.rootObjects().last());
    if (mainWindow_) {
        connect(mainWindow_, &QWindow::visibleChanged, this, [this](bool visible) {
            if (visible) windowShown();
        });
        if (mainWindow_->isVisible()) windowShown();
    }

    if (panelWindow) showPanel();
    connect(model_.get(), &AppModel::menuBarEnabledChanged, this, &SorvaneApp::followTray);
    followTray();
    loadTrayWhenHostAnswers();
}

void SorvaneApp::loadPanelWindow() {
    // Made hidden: it is placed before it first shows, as no desktop moves a window already mapped.
    engine_.setInitialProperties(
        {{QStringLiteral("mainWindow"), QVariant::fromValue<QObject*>(mainWindow_.data())},
         {QStringLiteral("asTool"), false}});
    const qsizetype before = engine_.rootObjects().size();
    engine_.load(QUrl(moduleFolder + QStringLiteral("PanelWindow.qml")));
    if (engine_.rootObjects().size() > before)
        panelWindow_ = qobject_cast<QQuickWindow*>(engine_.rootObjects().last());
}

void SorvaneApp::showPanel() {
    if (!panelWindow_) loadPanelWindow();
    if (!panelWindow_) return;
    if (panelWindow_->isVisible()) {
        panelWindow_->raise();
        panelWindow_->requestActivate();
        return;
    }
    // No tray icon says where it sits: the panel opens at the top right of the screen.
    QMetaObject::invokeMethod(panelWindow_, "openAt", Q_ARG(QVariant, QVariant::fromValue(QRectF())));
}

// Desktops show tray icons through a StatusNotifier host on the session bus; without one Qt has no tray to
// offer, so the menu-bar extra is not made at all, and the settings say why.
void SorvaneApp::loadTrayWhenHostAnswers() {
    askTrayHost(QDBusConnection::sessionBus(), this, [this](TrayHost host) {
        model_->setTrayHost(host);
        if (host != TrayHost::present || tray_) return;
        engine_.setInitialProperties(
            {{QStringLiteral("mainWindow"), QVariant::fromValue<QObject*>(mainWindow_.data())}});
        const qsizetype before = engine_.rootObjects().size();
        engine_.load(QUrl(moduleFolder + QStringLiteral("MenuBarExtra.qml")));
        if (engine_.rootObjects().size() > before) tray_ = engine_.rootObjects().last();
        followTray();
    });
}

// The window's start task, run each time it comes on screen: the appearance, then the helper's launch
// check, then the drive and battery readings with the drive's launch check, then the monitor loop, which
// starts only once however often the window comes back.
void SorvaneApp::windowShown() {
    model_->applyTheme();
    AppModel* model = model_.get();
    model_->start()
        .then(model, [model] { return model->health()->refreshAtLaunch(); })
        .unwrap()
        .then(model, [model] { model->monitor()->start(model->monitorTickAction()); });
}

void SorvaneApp::uninstallFromFileManager(const std::vector<std::string>& paths) {
    if (model_->inertMode()) return;
    raiseWindow();
    model_->setSection(AppSection::uninstall);
    model_->uninstall()->open(paths);
}

void SorvaneApp::raiseWindow() {
    if (!mainWindow_) return;
    mainWindow_->show();
    mainWindow_->raise();
    mainWindow_->requestActivate();
}

bool SorvaneApp::keepsRunningInTray() const {
    return model_->menuBarEnabled() && tray_ && tray_->property("available").toBool();
}

void SorvaneApp::followTray() {
    QGuiApplication::setQuitOnLastWindowClosed(!keepsRunningInTray());
}

} // namespace sorvane
