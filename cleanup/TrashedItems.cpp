/*
 * Records what identifies an item in the Trash and later compares that record with what lies on
 * disk. The inode and birth taken when the item went are what the later check needs, so a path
 * reused for another item does not match.
 */
#include "cleanup/TrashedItems.hpp"

#include <algorithm>
#include <sys/stat.h>

#include "core/FileIdentity.hpp"
#include "core/SizeCalculator.hpp"
#include "core/TrashLayout.hpp"

namespace sorvane {

TrashedItem TrashedItems::of(const std::string& there, std::int64_t bytes) {
    TrashedItem item{.path = there, .inode = 0, .bytes = bytes, .born = std::nullopt};
    if (const auto identity = FileIdentity::of(there)) {
        item.inode = identity->inode;
        item.born = TrashedItem::Born{identity->birth, identity->stamp};
    }
    return item;
}

std::optional<std::int64_t> TrashedItems::stillThere(const TrashedItem& item) {
    const auto record = TrashLayout::recordOf(item.path);
    if (!record) return std::nullopt;
    const auto identity = FileIdentity::of(item.path);
    if (!identity || identity->inode != item.inode) return std::nullopt;
    // Stamps are compared along with their kind of birth, because equal numbers of different kinds
    // do not mean the same moment.
    if (item.born && (identity->birth != item.born->birth || identity->stamp != item.born->stamp))
        return std::nullopt;
    struct stat recordStatus {};
    // lstat does not follow links, so a link in place of the record does not count as one.
    if (::lstat(record->c_str(), &recordStatus) != 0 || !S_ISREG(recordStatus.st_mode)) return std::nullopt;
    // st_blocks counts units of 512 bytes whatever the file system's block size: 8 blocks add 4096
    // bytes.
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
