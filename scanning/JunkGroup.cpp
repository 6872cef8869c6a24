/*
 * Adds up the sizes of items without a holder; an empty group gives zero.
 */
#include "scanning/JunkGroup.hpp"

namespace sorvane {

ByteCount JunkGroup::availableBytes() const {
    ByteCount total = ByteCount::zero;
    for (const JunkItem& item : items) {
        if (!item.inUseBy) total += item.size;
    }
    return total;
}

} // namespace sorvane
