#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QFuture>
#include <QString>

#include "app/model/AlertAction.hpp"
#include "cleanup/CleanupItem.hpp"
#include "cleanup/CleanupResult.hpp"
#include "cleanup/IgnoreStore.hpp"
#include "core/ByteCount.hpp"

namespace sorvane {

class AppModel;

// What the application model lends the feature models, one closure per kind of service. Each closure holds
// the application model weakly, so no feature model keeps it alive; once it is gone a closure answers the
// fallback written beside it and does nothing else. Call them on the main thread.
struct FeatureServices {
    // false
    std::function<bool()> isDryRun;
    // false; the junk model's "system cleaning allowed" is the same question.
    std::function<bool()> isHelperEnabled;
    // true
    std::function<bool()> isTrashFirst;
    // false: the space map's question.
    std::function<bool()> hasFullDiskAccess;
    // true: the checkup raises no finding about access once nobody can grant it.
    std::function<bool()> checkupHasFullDiskAccess;
    // empty
    std::function<IgnoreList()> ignoredPaths;
    std::function<void(const std::string& path)> addToIgnore;
    std::function<void(const QString& key, std::optional<AlertAction> action)> showError;
    // The empty result, at once.
    std::function<QFuture<CleanupResult>(std::vector<CleanupItem> items, std::string kind,
                                         std::optional<std::string> detail)>
        execute;
    // Records a clean-up that went to the Trash.
    std::function<void(const CleanupResult& result)> onCleanupDone;
    // Records the junk model's clean-up, which says whether it used the Trash, as the junk feature's own.
    std::function<void(const CleanupResult& result, bool usedTrash)> onCleanupDoneUsingTrash;
    // Records the space map's Move to Trash as the space map's own.
    std::function<void(const CleanupResult& result)> onSpaceMapCleanupDone;
    std::function<void()> refreshStatus;
    // The key itself, for all three.
    std::function<QString(const QString& key)> translate;
    std::function<QString(const QString& key, ByteCount bytes)> translateBytes;
    std::function<QString(const QString& key, qint64 count)> translateCount;
};

// The services of this model, for the feature models to keep.
FeatureServices makeFeatureServices(AppModel& model);

// The checkup's share of an application scan: `done` of at least two parts, as a fraction; a scan of
// fewer parts divides by one.
double applicationScanFraction(std::int64_t done, std::int64_t total);

// Whether storing `next` over `current` changes a progress fraction; NaN never equals anything, so it
// always counts as a change.
inline bool fractionChanged(double current, double next) {
    return !(current == next);
}

} // namespace sorvane
