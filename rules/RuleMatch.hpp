#pragma once

#include <string>

#include "core/CanonicalPath.hpp"
#include "core/FileStat.hpp"

namespace sorvane {

// One entry a rule took: its canonical path and its kind, a symbolic link reported as a link.
struct RuleMatch {
    std::string ruleID;
    CanonicalPath path;
    FileKind kind = FileKind::other;

    friend bool operator==(const RuleMatch&, const RuleMatch&) = default;
};

} // namespace sorvane
