#pragma once

#include <functional>
#include <string>

#include "core/ByteCount.hpp"

namespace sorvane {

using CancelTest = std::function<bool()>;
using FolderSkipTest = std::function<bool(const std::string& folderPath)>;

// Allocated bytes of a file or a folder tree, each hard-linked file counted once, one device only.
struct SizeCalculator {
    // Never fails: what cannot be read counts nothing; a cancelled walk returns its partial total.
    // The skip test sees folders below the start only; a skipped folder counts nothing, not even its own
    // blocks.
    [[nodiscard]] static ByteCount allocatedSize(const std::string& path, const CancelTest& isCancelled = {},
                                                 const FolderSkipTest& skipFolder = {});
};

} // namespace sorvane
