#pragma once

#include "app/diskclean/JunkModel.hpp"
#include "core/ByteCount.hpp"

namespace sorvane {

// What a clean of the junk page's selection would delete rather than move to the Trash, with the settings
// as they are now: the Trash's own contents, what only the helper may remove and, with the Trash first
// off, what can be made again. Nothing in a dry run, which deletes nothing.
[[nodiscard]] ByteCount bytesDeletedForGood(const JunkModel& junk);

} // namespace sorvane
