#pragma once

#include <vector>

#include "scanning/JunkGroup.hpp"

namespace sorvane {

// The result of one junk or privacy scan: a group per rule that found something or could not read its
// root, in rule-set order. The models replace the shown report only when a new one differs.
struct JunkReport {
    std::vector<JunkGroup> groups;

    friend bool operator==(const JunkReport&, const JunkReport&) = default;
};

} // namespace sorvane
