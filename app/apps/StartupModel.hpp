#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QFuture>
#include <QObject>
#include <QPromise>
#include <QString>
#include <QThreadPool>
#include <QtQml/qqmlregistration.h>

#include "app/model/AlertAction.hpp"
#include "cleanup/ActivityLog.hpp"
#include "cleanup/CleanupItem.hpp"
#include "cleanup/CleanupResult.hpp"
#include "cleanup/LaunchAgentControl.hpp"
#include "core/ScanRun.hpp"
#include "helperclient/HelperConnecting.hpp"
#include "scanning/MacExtension.hpp"
#include "scanning/StartupItem.hpp"

namespace sorvane {

// The startup-items and extensions pages: a scan run of each, the lists found, and the three changes a user
// makes: removing a startup item (a user's own is stopped and trashed, a broken system-wide one goes to the
// helper), switching an extension, and trashing a standalone plug-in of the user's plug-in folders. Lives on
// the main thread; scans, stops and switches run on workers.
class StartupModel final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the application model")
    Q_PROPERTY(QString startupPhase READ startupPhase NOTIFY startupRunChanged)
    Q_PROPERTY(QString extensionsPhase READ extensionsPhase NOTIFY extensionsRunChanged)
    Q_PROPERTY(int suspiciousCount READ suspiciousCount NOTIFY startupItemsChanged)
    Q_PROPERTY(int brokenCount READ brokenCount NOTIFY startupItemsChanged)
    Q_PROPERTY(bool inertMode READ inertMode CONSTANT)

public:
    using Execute = std::function<QFuture<CleanupResult>(std::vector<CleanupItem> items, std::string kind,
                                                         std::optional<std::string> detail)>;
    using ShowError = std::function<void(const QString& key, std::optional<AlertAction> action)>;

    // What the model reads and changes on the machine; tests pass fixtures. The scans and the switch run on
    // workers.
    struct Sources {
        std::function<std::vector<StartupItem>()> scanStartupItems;
        std::function<std::vector<MacExtension>()> scanExtensions;
        std::function<bool(const MacExtension& extension, bool enabled)> setExtensionEnabled;
        std::shared_ptr<const ProcessRunning> runner;
        std::function<void(const std::string& path)> reveal;
        std::uint32_t userId = 0;
        // The user's data folder, which holds the file managers' plug-in folders.
        std::string dataHome;
    };
    // The machine's own folders and tools for `home`.
    static Sources systemSources(const std::string& home);

    StartupModel(std::string home, HelperConnecting& helper, ActivityLog activityLog, bool inertMode,
                 Sources sources, QObject* parent = nullptr);
    ~StartupModel() override;
    Q_DISABLE_COPY_MOVE(StartupModel)

    // The application model's services; placeholders until it sets them.
    void setIsHelperEnabled(std::function<bool()> value) { isHelperEnabled_ = std::move(value); }
    void setIsDryRun(std::function<bool()> value) { isDryRun_ = std::move(value); }
    void setShowError(ShowError value) { showError_ = std::move(value); }
    void setExecute(Execute value) { execute_ = std::move(value); }
    void setOnScanFinished(std::function<void()> value) { onScanFinished_ = std::move(value); }

    [[nodiscard]] const std::string& home() const { return home_; }
    [[nodiscard]] bool inertMode() const { return inertMode_; }
    [[nodiscard]] const ScanRun& startupRun() const { return startupRun_; }
    [[nodiscard]] const std::vector<StartupItem>& startupItems() const { return startupItems_; }
    [[nodiscard]] const ScanRun& extensionsRun() const { return extensionsRun_; }
    [[nodiscard]] const std::vector<MacExtension>& extensions() const { return extensions_; }
    // The checkup's counts of the current list.
    [[nodiscard]] int suspiciousCount() const;
    [[nodiscard]] int brokenCount() const;
    // The user's plug-in folder an extension may be trashed from, if any.
    [[nodiscard]] std::optional<std::string> removalFolder(const MacExtension& extension) const;

    // Feed one event to a run and carry out its effects; only the scans send them.
    void sendStartup(ScanMachine::Event event);
    void sendExtensions(ScanMachine::Event event);

    // A call while a scan runs waits for that same scan. Each finishes once the new list is committed; the
    // startup scan then tells the checkup.
    Q_INVOKABLE QFuture<void> scanStartup();
    Q_INVOKABLE QFuture<void> scanExtensions();

    // Nothing in inert mode. A user's item is stopped (unless in dry run) and its file sent to the Trash
    // through the clean-up runner; a system-wide one needs the helper, which removes it only when broken (an
    // intact one is revealed instead). Finishes after the rescan that follows a removal attempt.
    QFuture<void> remove(const StartupItem& item);
    // Removes every broken item that can go now, one after another, then scans once.
    Q_INVOKABLE QFuture<void> removeBrokenItems();
    // Sets the extension's state when the tool reports success; nothing else, and nothing is rescanned.
    QFuture<void> setExtensionEnabled(const MacExtension& extension, bool enabled);
    // Only a standalone plug-in of the user's plug-in folders goes to the Trash; then the list is rescanned.
    QFuture<void> removeExtension(const MacExtension& extension);

    // For QML: items by their path, extensions by their id; an id no longer listed does nothing.
    Q_INVOKABLE QFuture<void> removeItem(const QString& plistPath);
    Q_INVOKABLE QFuture<void> setExtensionEnabledById(const QString& id, bool enabled);
    Q_INVOKABLE QFuture<void> removeExtensionById(const QString& id);
    Q_INVOKABLE void revealExtension(const QString& id) const;

    [[nodiscard]] QString startupPhase() const;
    [[nodiscard]] QString extensionsPhase() const;

signals:
    void startupRunChanged();
    void startupItemsChanged();
    void extensionsRunChanged();
    void extensionsChanged();
    // A removal through the helper wrote its line to the activity log.
    void activityLogged();

private:
    // A running scan: the callers waiting for its end, in call order.
    struct RunningScan {
        std::vector<std::function<void()>> waiters;
    };
    void beginStartupScan();
    void beginExtensionsScan();
    void setStartupItems(const std::vector<StartupItem>& value);
    void setExtensions(const std::vector<MacExtension>& value);
    QFuture<void> removeWithoutRescan(const StartupItem& item);
    QFuture<void> removeUserItem(const StartupItem& item);
    QFuture<void> removeSystemItem(const StartupItem& item);
    // Removes items[index…] one after another, then scans once.
    void removeEach(std::shared_ptr<std::vector<StartupItem>> items, std::size_t index,
                    std::shared_ptr<QPromise<void>> promise);

    std::string home_;
    HelperConnecting& helper_;
    ActivityLog activityLog_;
    bool inertMode_;
    Sources sources_;

    std::function<bool()> isHelperEnabled_ = [] { return false; };
    std::function<bool()> isDryRun_ = [] { return false; };
    ShowError showError_ = [](const QString&, std::optional<AlertAction>) {};
    Execute execute_ = [](std::vector<CleanupItem>, std::string, std::optional<std::string>) {
        return QtFuture::makeReadyFuture(CleanupResult::empty());
    };
    std::function<void()> onScanFinished_ = [] {};

    ScanRun startupRun_;
    std::vector<StartupItem> startupItems_;
    std::optional<std::vector<StartupItem>> pendingStartupItems_;
    std::shared_ptr<RunningScan> runningStartupScan_;
    ScanRun extensionsRun_;
    std::vector<MacExtension> extensions_;
    std::optional<std::vector<MacExtension>> pendingExtensions_;
    std::shared_ptr<RunningScan> runningExtensionsScan_;

    // Last member: its destructor waits for the workers, which reach the members above.
    QThreadPool workers_;
};

} // namespace sorvane
