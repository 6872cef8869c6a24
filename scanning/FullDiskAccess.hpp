#pragma once

#include <string_view>

#include "scanning/ReadabilityChecking.hpp"

namespace sorvane::FullDiskAccess {

// The privacy database, which only applications granted Full Disk Access may read.
inline constexpr std::string_view probePath = "/Library/Application Support/com.apple.TCC/TCC.db";

// One question to the checker, never cached.
bool isGranted(const ReadabilityChecking& checker);

} // namespace sorvane::FullDiskAccess
