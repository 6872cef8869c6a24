#pragma once

#include <fcntl.h>
#include <stdexcept>
#include <string>

#include "core/CanonicalPath.hpp"
#include "core/FileStat.hpp"
#include "core/ValidatedPath.hpp"

namespace sorvane::testing {

// An absolute path as a check hands it on: its canonical form and its status now (a final link not
// followed); a missing item keeps an empty status, so it reads as changed.
inline ValidatedPath checkedItem(const std::string& path) {
    auto canonical = CanonicalPath::parse(path);
    if (!canonical) throw std::invalid_argument("not an absolute path: " + path);
    const auto status = statAt(AT_FDCWD, path, false);
    const FileStat stat = status.value_or(FileStat{});
    return ValidatedPath{*canonical, canonical->parent().value_or(*canonical), stat, stat.device};
}

} // namespace sorvane::testing
