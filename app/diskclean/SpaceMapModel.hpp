#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QFuture>
#include <QObject>
#include <QString>
#include <QThreadPool>
#include <QtQml/qqmlregistration.h>

#include "app/kit/TransientNotice.hpp"
#include "cleanup/CleanupItem.hpp"
#include "cleanup/CleanupResult.hpp"
#include "core/CancelFlag.hpp"
#include "core/PathPolicy.hpp"
#include "core/ScanRun.hpp"
#include "scanning/SpaceMap.hpp"
#include "scanning/SpaceMapSession.hpp"
#include "scanning/SpaceMapTotals.hpp"
#include "scanning/SpaceNode.hpp"

namespace sorvane {

// The space-map section's model: one folder at a time with its entries measured on a worker, the folders
// measured before kept for going back, and single entries of the home folder sent to the Trash through
// the application's clean-up runner. Lives on the main thread; only the measuring runs elsewhere.
//
// An opening that has to measure first ends the measure that runs, then moves the session, so the folder
// opened last is the one shown; an opening that an even newer one overtook while it waited does nothing.
class SpaceMapModel final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the application model")
    // Raw texts of ScanPhase: "idle", "working", "done".
    Q_PROPERTY(QString phase READ phaseRaw NOTIFY spaceRunChanged)
    Q_PROPERTY(double spaceProgress READ spaceProgress NOTIFY spaceProgressChanged)
    Q_PROPERTY(sorvane::TransientNotice* spaceCancelled READ spaceCancelled CONSTANT)
    Q_PROPERTY(QString path READ pathText NOTIFY sessionChanged)
    Q_PROPERTY(QString home READ homeText CONSTANT)

public:
    // Lists one folder level with sizes; the model's seam to the disk.
    using Measure = std::function<std::vector<SpaceNode>(const SpaceMap::Request& request,
                                                         const CancelTest& isCancelled,
                                                         const SpaceMap::Progress& progress)>;

    // What the application model lends; until it does, each answers as written beside it. Called on the
    // main thread.
    struct Services {
        std::function<bool()> hasFullDiskAccess = [] { return false; };
        // Runs the items; the empty result at once.
        std::function<QFuture<CleanupResult>(std::vector<CleanupItem> items, std::string kind,
                                             std::optional<std::string> detail)>
            execute = [](std::vector<CleanupItem>, std::string, std::optional<std::string>) {
                return QtFuture::makeReadyFuture(CleanupResult::empty());
            };
        std::function<void(const CleanupResult& result)> onCleanupDone = [](const CleanupResult&) {};
    };

    static constexpr std::string_view kind = "space-map";

    // Starts on `home`, nothing measured. `measure` defaults to the real listing.
    explicit SpaceMapModel(std::string home, Measure measure = {}, QObject* parent = nullptr);
    ~SpaceMapModel() override;
    Q_DISABLE_COPY_MOVE(SpaceMapModel)

    void setServices(Services services) { services_ = std::move(services); }

    [[nodiscard]] const std::string& home() const { return home_; }
    [[nodiscard]] const SpaceMapSession& session() const { return session_; }
    [[nodiscard]] const ScanRun& spaceRun() const { return spaceRun_; }
    [[nodiscard]] double spaceProgress() const { return spaceProgress_; }
    [[nodiscard]] TransientNotice* spaceCancelled() const { return spaceCancelled_; }
    [[nodiscard]] const std::optional<std::string>& measuringPath() const { return measuringPath_; }
    [[nodiscard]] const SpaceMapTotals& totals() const { return totals_; }

    // Shows the folder: at once from the cache unless forced, else after measuring it. Finishes when it
    // is shown, or when its measure was cancelled or overtaken by a newer opening.
    QFuture<void> open(const std::string& path, bool force);
    void send(ScanMachine::Event event);
    // Sends one entry of the home folder to the Trash, then measures the shown folder again. Entries
    // outside the home folder, the home folder itself, and places the path policy protects (settings,
    // keys, the personal folders) are refused without asking the runner.
    QFuture<void> trash(const SpaceNode& node);
    [[nodiscard]] bool canTrash(std::string_view path) const;
    // Every folder is measured again when it is next opened; the shown one stays on screen.
    void clearCache();

    // For QML.
    Q_INVOKABLE void requestCancel() { send(ScanMachine::Event::requestCancel); }
    [[nodiscard]] QString phaseRaw() const;
    [[nodiscard]] QString pathText() const { return QString::fromStdString(session_.path); }
    [[nodiscard]] QString homeText() const { return QString::fromStdString(home_); }

signals:
    void sessionChanged();
    void spaceRunChanged();
    void spaceProgressChanged();

private:
    // One measure on the worker, with the callers waiting for its end.
    struct MeasureTask;

    void beginMeasure();
    void startOpening(const std::string& path, bool force, const std::function<void()>& done);
    void finishTask(const std::shared_ptr<MeasureTask>& task);
    void whenFinished(const std::shared_ptr<MeasureTask>& task, std::function<void()> then);
    void setSpaceProgress(double value);

    std::string home_;
    Measure measure_;
    Services services_;
    std::optional<PathPolicy> policy_;

    SpaceMapSession session_;
    ScanRun spaceRun_;
    double spaceProgress_ = 0;
    TransientNotice* spaceCancelled_;
    std::shared_ptr<CancelFlag> spaceFlag_;
    std::shared_ptr<MeasureTask> runningSpaceScan_;
    std::optional<std::vector<SpaceNode>> pendingNodes_;
    std::optional<std::string> measuringPath_;
    std::optional<SpaceMapSession::Snapshot> snapshotBeforeScan_;
    SpaceMapTotals totals_;
    // Counts openings that must measure; only the latest goes on after waiting.
    std::uint64_t openings_ = 0;

    // Last member: its destructor waits for the measure, which posts back to this object.
    QThreadPool workers_;
};

} // namespace sorvane
