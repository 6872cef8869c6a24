#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include <QFuture>
#include <QObject>
#include <QString>
#include <QThreadPool>
#include <QtQml/qqmlregistration.h>

#include "app/diskclean/JunkGroupList.hpp"
#include "app/kit/TransientNotice.hpp"
#include "cleanup/CleanupItem.hpp"
#include "cleanup/CleanupResult.hpp"
#include "cleanup/IgnoreStore.hpp"
#include "core/CancelFlag.hpp"
#include "core/CanonicalPath.hpp"
#include "core/CleanRun.hpp"
#include "core/ScanRun.hpp"
#include "rules/RuleSet.hpp"
#include "scanning/JunkReport.hpp"
#include "scanning/JunkSelection.hpp"
#include "scanning/RunningAppsProviding.hpp"

namespace sorvane {

// The junk section's model: scans the junk categories with the rules, keeps the last report and the
// user's choices over it, and cleans the selection through the application's clean-up runner. Lives on
// the main thread; only the scan itself runs on a worker.
//
// Setters store an equal value without notifying; changes of the two selection sets and every event of
// the two runs always notify.
class JunkModel final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the application model")
    // Raw texts of ScanPhase and CleanPhase: "idle", "working", "done".
    Q_PROPERTY(QString scanPhase READ scanPhaseRaw NOTIFY scanRunChanged)
    Q_PROPERTY(QString cleanPhase READ cleanPhaseRaw NOTIFY cleanRunChanged)
    Q_PROPERTY(bool hasReport READ hasReport NOTIFY reportChanged)
    Q_PROPERTY(double junkProgress READ junkProgress NOTIFY junkProgressChanged)
    Q_PROPERTY(qint64 selectedBytes READ selectedBytesCount NOTIFY selectionChanged)
    Q_PROPERTY(bool hasSelectedItems READ hasSelectedItems NOTIFY selectionChanged)
    Q_PROPERTY(qint64 regenerableBytes READ regenerableBytesCount NOTIFY reportChanged)
    Q_PROPERTY(bool hasUnreadableGroup READ hasUnreadableGroup NOTIFY reportChanged)
    Q_PROPERTY(sorvane::TransientNotice* scanCancelled READ scanCancelled CONSTANT)
    // The report's visible groups, for the page's list.
    Q_PROPERTY(sorvane::JunkGroupList* groups READ groups CONSTANT)
    Q_PROPERTY(QString home READ homeText CONSTANT)

public:
    // What the application model lends; until it does, each answers as written beside it. Called on the
    // main thread.
    struct Services {
        std::function<IgnoreList()> ignoredPaths = [] { return IgnoreList{}; };
        std::function<bool()> isDryRun = [] { return false; };
        std::function<bool()> isTrashFirst = [] { return true; };
        // Whether rules that need the helper are scanned.
        std::function<bool()> systemCleaningAllowed = [] { return false; };
        std::function<void(const std::string& path)> addToIgnore = [](const std::string&) {};
        // Runs the items; the empty result at once.
        std::function<QFuture<CleanupResult>(std::vector<CleanupItem> items, std::string kind,
                                             std::optional<std::string> detail)>
            execute = [](std::vector<CleanupItem>, std::string, std::optional<std::string>) {
                return QtFuture::makeReadyFuture(CleanupResult::empty());
            };
        std::function<void(const CleanupResult& result, bool usedTrash)> onCleanupDone =
            [](const CleanupResult&, bool) {};
        // Every junk clean changes what the space map measured.
        std::function<void()> invalidateSpace = [] {};
        std::function<void(double fraction)> onScanProgress = [](double) {};
    };

    // `runningApps` tells which applications run when a scan begins and when a clean is planned.
    JunkModel(std::string home, RuleSet rules, std::shared_ptr<const RunningAppsProviding> runningApps,
              QObject* parent = nullptr);
    ~JunkModel() override;
    Q_DISABLE_COPY_MOVE(JunkModel)

    void setServices(Services services) { services_ = std::move(services); }
    [[nodiscard]] const Services& services() const { return services_; }

    [[nodiscard]] const std::string& home() const { return home_; }
    [[nodiscard]] const RuleSet& rules() const { return rules_; }
    [[nodiscard]] const ScanRun& scanRun() const { return scanRun_; }
    [[nodiscard]] const CleanRun& cleanRun() const { return cleanRun_; }
    [[nodiscard]] const std::optional<JunkReport>& report() const { return report_; }
    [[nodiscard]] double junkProgress() const { return junkProgress_; }
    [[nodiscard]] const std::unordered_set<std::string>& deselectedRules() const { return deselectedRules_; }
    [[nodiscard]] const std::unordered_set<std::string>& deselectedItems() const { return deselectedItems_; }
    [[nodiscard]] TransientNotice* scanCancelled() const { return scanCancelled_; }
    [[nodiscard]] const std::optional<JunkReport>& pendingResult() const { return pendingResult_; }
    [[nodiscard]] JunkGroupList* groups() const { return groups_; }

    // From the report and the two sets; nothing selected while there is no report.
    [[nodiscard]] ByteCount selectedBytes() const;
    [[nodiscard]] std::vector<JunkSelection::Entry> selectedItems() const;
    // Whatever the user chose.
    [[nodiscard]] ByteCount regenerableBytes() const;
    // What the listed rows add up to, the screen's headline.
    [[nodiscard]] ByteCount listedBytes() const;

    // Starts a scan, or joins the running one, and finishes when that scan has ended, cancelled or not.
    QFuture<void> scan();
    void send(ScanMachine::Event event);
    // Cleans the selection, then scans again when asked and not in a dry run; finishes after both. A clean
    // asked for while this model's clean runs is dropped. `fromCheckup` sends to the Trash what would be
    // deleted.
    QFuture<void> clean(bool fromCheckup, bool rescanAfter);
    std::vector<CleanMachine::Effect> sendClean(CleanMachine::Event event);

    void setRuleSelected(const Rule& rule, bool selected);
    void setItemSelected(const CanonicalPath& path, bool selected);
    // Adds the item to the ignore list and takes it out of the report.
    void ignore(const CanonicalPath& path);
    // Lower-cased.
    [[nodiscard]] std::unordered_set<std::string> runningAppIDs() const;

    // For QML. Rows change the selection through their presenter, which holds the paths.
    Q_INVOKABLE void startScan();
    Q_INVOKABLE void requestCancel() { send(ScanMachine::Event::requestCancel); }
    Q_INVOKABLE void startClean(bool fromCheckup, bool rescanAfter);
    Q_INVOKABLE void dismissCleanResult() { sendClean(CleanMachine::Event::dismiss); }
    [[nodiscard]] QString scanPhaseRaw() const;
    [[nodiscard]] QString cleanPhaseRaw() const;
    [[nodiscard]] bool hasReport() const { return report_.has_value(); }
    [[nodiscard]] qint64 selectedBytesCount() const { return selectedBytes().bytes; }
    [[nodiscard]] bool hasSelectedItems() const;
    [[nodiscard]] qint64 regenerableBytesCount() const { return regenerableBytes().bytes; }
    [[nodiscard]] bool hasUnreadableGroup() const;
    [[nodiscard]] QString homeText() const { return QString::fromStdString(home_); }

signals:
    void scanRunChanged();
    void cleanRunChanged();
    void reportChanged();
    void junkProgressChanged();
    void deselectedRulesChanged();
    void deselectedItemsChanged();
    // The report or either set changed, so the selected items may have.
    void selectionChanged();

private:
    // The scan on the worker, shared by every caller of `scan` that waits for it.
    struct ScanTask;

    void beginScan();
    void applyProgress(int done, int total);
    void finishScanTask(const std::shared_ptr<ScanTask>& task, JunkReport report);
    void commitResult();
    void restorePrevious();

    void setReport(std::optional<JunkReport> value);
    void setJunkProgress(double value);
    void setDeselectedRules(std::unordered_set<std::string> value);
    void setDeselectedItems(std::unordered_set<std::string> value);
    // In place: notifies whether or not the set changed.
    void changeDeselectedRule(const std::string& id, bool deselect);
    void changeDeselectedItem(const std::string& key, bool deselect);
    void refreshGroups();

    // Calls `then` with the future's result on this thread once it is ready, unless the model is gone.
    template <class T, class Then> void whenReady(QFuture<T> future, Then then);

    std::string home_;
    RuleSet rules_;
    std::shared_ptr<const RunningAppsProviding> runningApps_;
    Services services_;

    ScanRun scanRun_;
    std::optional<JunkReport> report_;
    double junkProgress_ = 0;
    std::unordered_set<std::string> deselectedRules_;
    std::unordered_set<std::string> deselectedItems_;
    CleanRun cleanRun_;
    TransientNotice* scanCancelled_;
    std::shared_ptr<CancelFlag> scanFlag_;
    std::shared_ptr<ScanTask> runningScan_;
    std::optional<JunkReport> pendingResult_;
    std::optional<JunkReport> reportBeforeScan_;
    JunkGroupList* groups_;

    // Last member: its destructor waits for the scan, which posts back to this object.
    QThreadPool workers_;
};

} // namespace sorvane
