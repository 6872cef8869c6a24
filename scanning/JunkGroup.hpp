#pragma once

#include <string>
#include <vector>

#include "core/ByteCount.hpp"
#include "rules/Rule.hpp"
#include "scanning/JunkItem.hpp"

namespace sorvane {

// What one rule found: its items, largest first, or a root that exists but could not be read.
struct JunkGroup {
    Rule rule;
    std::vector<JunkItem> items;
    bool unreadable = false; // then `items` is empty

    [[nodiscard]] const std::string& id() const { return rule.id; }

    // The bytes a clean-up can free now: items held by a running application do not count.
    [[nodiscard]] ByteCount availableBytes() const;

    friend bool operator==(const JunkGroup&, const JunkGroup&) = default;
};

} // namespace sorvane
