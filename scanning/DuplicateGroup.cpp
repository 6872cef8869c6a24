/*
 * Derives a copy's name and a group's reclaimable space.
 */
#include "scanning/DuplicateGroup.hpp"

#include "scanning/LargeFile.hpp"

namespace sorvane {

std::string DuplicateFile::name() const {
    return lastPathComponent(path);
}

ByteCount DuplicateGroup::reclaimableBytes() const {
    // With no files, the unsigned size() - 1 would wrap around.
    if (files.empty()) return ByteCount::zero;
    return ByteCount{size.bytes * static_cast<std::int64_t>(files.size() - 1)};
}

} // namespace sorvane
