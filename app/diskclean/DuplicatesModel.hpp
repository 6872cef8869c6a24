#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QFuture>
#include <QObject>
#include <QPromise>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <QtQml/qqmlregistration.h>

#include "app/model/AlertAction.hpp"
#include "app/kit/TransientNotice.hpp"
#include "cleanup/ActivityLog.hpp"
#include "cleanup/CleanupItem.hpp"
#include "cleanup/CleanupResult.hpp"
#include "core/ByteCount.hpp"
#include "core/CancelFlag.hpp"
#include "core/ScanRun.hpp"
#include "scanning/DuplicateGroup.hpp"
#include "scanning/PhotoLibrary.hpp"
#include "scanning/SimilarPhoto.hpp"

namespace sorvane {

// The duplicate-files and similar-photos pages: a scan run of each, the groups found, the ticks under the
// keep-one rule, and their removal. Duplicate files go to the Trash through the application's clean-up
// runner; photos leave the photo library, and the runner records the call. Each scan keeps the shown
// groups while it runs, so a cancel brings them back. Lives on the main thread; scans run on workers.
class DuplicatesModel final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the application model")
    Q_PROPERTY(QString duplicatesPhase READ duplicatesPhase NOTIFY duplicatesRunChanged)
    Q_PROPERTY(double duplicatesProgress READ duplicatesProgress NOTIFY duplicatesProgressChanged)
    Q_PROPERTY(QStringList selectedDuplicates READ selectedDuplicatesList WRITE setSelectedDuplicatesList NOTIFY
                   selectedDuplicatesChanged)
    Q_PROPERTY(qint64 selectedDuplicateBytes READ selectedDuplicateBytesCount NOTIFY selectedDuplicateBytesChanged)
    Q_PROPERTY(sorvane::TransientNotice* duplicatesCancelled READ duplicatesCancelled CONSTANT)
    Q_PROPERTY(QString photosPhase READ photosPhase NOTIFY photosRunChanged)
    Q_PROPERTY(double photosProgress READ photosProgress NOTIFY photosProgressChanged)
    Q_PROPERTY(QStringList selectedPhotos READ selectedPhotosList WRITE setSelectedPhotosList NOTIFY
                   selectedPhotosChanged)
    Q_PROPERTY(qint64 selectedPhotoBytes READ selectedPhotoBytesCount NOTIFY selectedPhotoBytesChanged)
    Q_PROPERTY(sorvane::TransientNotice* photosCancelled READ photosCancelled CONSTANT)

public:
    using PathSet = std::set<std::string>;
    using Execute = std::function<QFuture<CleanupResult>(std::vector<CleanupItem> items, std::string kind,
                                                         std::optional<std::string> detail)>;
    using ShowError = std::function<void(const QString& key, std::optional<AlertAction> action)>;

    // Smallest file the duplicate scan compares.
    static constexpr std::int64_t duplicateMinimumSize = 1'000'000;

    // The library is read on worker threads while a photo scan runs.
    DuplicatesModel(std::string home, ActivityLog activityLog, bool inertMode,
                    std::shared_ptr<PhotoLibrary> photoLibrary, QObject* parent = nullptr);
    ~DuplicatesModel() override;
    Q_DISABLE_COPY_MOVE(DuplicatesModel)

    // The application model's services; placeholders until it sets them.
    void setIsDryRun(std::function<bool()> value) { isDryRun_ = std::move(value); }
    void setExecute(Execute value) { execute_ = std::move(value); }
    void setOnCleanupDone(std::function<void(const CleanupResult&)> value) { onCleanupDone_ = std::move(value); }
    void setShowError(ShowError value) { showError_ = std::move(value); }

    [[nodiscard]] const std::string& home() const { return home_; }
    [[nodiscard]] bool inertMode() const { return inertMode_; }
    // Also read by the thumbnails, from their own threads.
    [[nodiscard]] std::shared_ptr<PhotoLibrary> photoLibrary() const { return photoLibrary_; }

    [[nodiscard]] const ScanRun& duplicatesRun() const { return duplicatesRun_; }
    [[nodiscard]] double duplicatesProgress() const { return duplicatesProgress_; }
    [[nodiscard]] const std::vector<DuplicateGroup>& duplicateGroups() const { return duplicateGroups_; }
    [[nodiscard]] const PathSet& selectedDuplicates() const { return selectedDuplicates_; }
    void setSelectedDuplicates(const PathSet& value);
    [[nodiscard]] TransientNotice* duplicatesCancelled() { return &duplicatesCancelled_; }
    // What the ticked copies would free; a group always keeps one copy.
    [[nodiscard]] ByteCount selectedDuplicateBytes() const;

    [[nodiscard]] const ScanRun& photosRun() const { return photosRun_; }
    [[nodiscard]] double photosProgress() const { return photosProgress_; }
    [[nodiscard]] const std::vector<SimilarPhotoGroup>& photoGroups() const { return photoGroups_; }
    [[nodiscard]] const PathSet& selectedPhotos() const { return selectedPhotos_; }
    void setSelectedPhotos(const PathSet& value);
    [[nodiscard]] TransientNotice* photosCancelled() { return &photosCancelled_; }
    [[nodiscard]] ByteCount selectedPhotoBytes() const;

    // Feeds one event to a page's run and carries out its effects; the page's Cancel sends requestCancel.
    void sendDuplicates(ScanMachine::Event event);
    void sendPhotos(ScanMachine::Event event);
    Q_INVOKABLE void cancelDuplicates() { sendDuplicates(ScanMachine::Event::requestCancel); }
    Q_INVOKABLE void cancelPhotos() { sendPhotos(ScanMachine::Event::requestCancel); }

    // Scans the home folder's user folders; a call while a scan runs waits for that same scan. Finishes
    // once the new groups are shown, or the old ones restored after a cancel.
    Q_INVOKABLE QFuture<void> scanDuplicates();
    // Nothing in inert mode. Without access to the photo library the alert says so and nothing runs.
    Q_INVOKABLE QFuture<void> scanPhotos();
    // Sends the ticked copies to the Trash, then scans again (also in dry run and with nothing ticked). A
    // group whose kept copies all changed or vanished since the scan keeps its ticked copies too, and the
    // alert says so.
    Q_INVOKABLE QFuture<void> removeSelectedDuplicates();
    // Removes the ticked photos from the library unless in dry run or inert mode, records those removed
    // (also when a later one failed), then scans again. A failure raises the alert.
    Q_INVOKABLE QFuture<void> removeSelectedPhotos();

    // For QML, where sets travel as lists and phases as their raw texts.
    [[nodiscard]] QString duplicatesPhase() const;
    [[nodiscard]] QStringList selectedDuplicatesList() const;
    void setSelectedDuplicatesList(const QStringList& paths);
    [[nodiscard]] qint64 selectedDuplicateBytesCount() const { return selectedDuplicateBytes().bytes; }
    [[nodiscard]] QString photosPhase() const;
    [[nodiscard]] QStringList selectedPhotosList() const;
    void setSelectedPhotosList(const QStringList& paths);
    [[nodiscard]] qint64 selectedPhotoBytesCount() const { return selectedPhotoBytes().bytes; }

signals:
    void duplicatesRunChanged();
    void duplicatesProgressChanged();
    void duplicateGroupsChanged();
    void selectedDuplicatesChanged();
    void selectedDuplicateBytesChanged();
    void photosRunChanged();
    void photosProgressChanged();
    void photoGroupsChanged();
    void selectedPhotosChanged();
    void selectedPhotoBytesChanged();

private:
    // A running scan: the callers waiting for its end, in call order.
    struct RunningScan {
        std::vector<std::function<void()>> waiters;
    };

    void beginDuplicatesScan();
    void beginPhotosScan();
    void setDuplicatesProgress(double value);
    void setDuplicateGroups(const std::vector<DuplicateGroup>& value);
    void setPhotosProgress(double value);
    void setPhotoGroups(const std::vector<SimilarPhotoGroup>& value);
    void runPhotosScan(const std::shared_ptr<QPromise<void>>& promise);
    // Records the call with the runner, reports it and scans the photos again.
    void finishPhotoRemoval(const std::shared_ptr<QPromise<void>>& promise);

    std::string home_;
    ActivityLog activityLog_;
    bool inertMode_;
    std::shared_ptr<PhotoLibrary> photoLibrary_;

    std::function<bool()> isDryRun_ = [] { return false; };
    Execute execute_ = [](std::vector<CleanupItem>, std::string, std::optional<std::string>) {
        return QtFuture::makeReadyFuture(CleanupResult::empty());
    };
    std::function<void(const CleanupResult&)> onCleanupDone_ = [](const CleanupResult&) {};
    ShowError showError_ = [](const QString&, std::optional<AlertAction>) {};

    ScanRun duplicatesRun_;
    double duplicatesProgress_ = 0;
    std::vector<DuplicateGroup> duplicateGroups_;
    PathSet selectedDuplicates_;
    TransientNotice duplicatesCancelled_;
    std::shared_ptr<CancelFlag> duplicatesFlag_;
    std::shared_ptr<RunningScan> runningDuplicatesScan_;
    std::optional<std::vector<DuplicateGroup>> pendingDuplicates_;
    std::optional<std::vector<DuplicateGroup>> groupsBeforeDuplicatesScan_;

    ScanRun photosRun_;
    double photosProgress_ = 0;
    std::vector<SimilarPhotoGroup> photoGroups_;
    PathSet selectedPhotos_;
    TransientNotice photosCancelled_;
    std::shared_ptr<CancelFlag> photosFlag_;
    std::shared_ptr<RunningScan> runningPhotosScan_;
    std::optional<std::vector<SimilarPhotoGroup>> pendingPhotos_;
    std::optional<std::vector<SimilarPhotoGroup>> groupsBeforePhotosScan_;

    // Last member: its destructor waits for the workers, which reach the members above.
    QThreadPool workers_;
};

} // namespace sorvane
