#include "cleanup/TrashedItems.hpp"

#include <algorithm>
#include <sys/stat.h>

#include "core/SizeCalculator.hpp"
#include "core/TrashLayout.hpp"

namespace sorvane {

std::optional<std::int64_t> TrashedItems::stillThere(const TrashedItem& item) {
    const auto record = TrashLayout::recordOf(item.path);
    if (!record) return std::nullopt;
    struct stat status {};
    struct stat recordStatus {};
    if (::lstat(item.path.c_str(), &status) != 0 || status.st_ino != item.inode) return std::nullopt;
    if (::lstat(record->c_str(), &recordStatus) != 0 || !S_ISREG(recordStatus.st_mode)) return std::nullopt;
    return SizeCalculator::allocatedSize(item.path).bytes + static_cast<std::int64_t>(recordStatus.st_blocks) * 512;
}

std::vector<std::string> TrashedItems::folders(std::span<const TrashedItem> items) {
    std::vector<std::string> found;
    for (const TrashedItem& item : items) {
        const auto record = TrashLayout::recordOf(item.path);
        if (!record) continue;
        for (std::string folder : {item.path.substr(0, item.path.rfind('/')), record->substr(0, record->rfind('/'))})
            if (std::ranges::find(found, folder) == found.end()) found.push_back(std::move(folder));
    }
    return found;
}

} // namespace sorvane
