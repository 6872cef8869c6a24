#include "app/diskclean/JunkForGood.hpp"

#include "cleanup/CleanupPlanner.hpp"
#include "core/UserDirs.hpp"

namespace sorvane {

ByteCount bytesDeletedForGood(const JunkModel& junk) {
    ByteCount total{};
    if (junk.services().isDryRun()) return total;
    // Planned as the page's clean plans it: not from the checkup, so the Trash-first setting decides.
    const std::vector<CleanupItem> items =
        CleanupPlanner::junkItems(junk.selectedItems(), junk.home(), UserDirs::read(junk.home()),
                                  junk.services().isTrashFirst(), false, junk.runningAppIDs());
    for (const CleanupItem& item : items) {
        if (item.mode != CleanupItem::Mode::trash) total += item.estimatedSize;
    }
    return total;
}

} // namespace sorvane
