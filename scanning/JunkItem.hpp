#pragma once

#include <optional>
#include <string>

#include "core/ByteCount.hpp"
#include "core/CanonicalPath.hpp"

namespace sorvane {

// One file or folder a junk rule found, with its allocated size (everything below a folder included).
struct JunkItem {
    CanonicalPath path;
    ByteCount size;
    // The lower-cased identifier of the running application that holds the item; none when it is free.
    std::optional<std::string> inUseBy;
    // An item in a trash: its record, which goes with it and is counted in its size.
    std::optional<std::string> record{};

    // The path text in its own letter case; the selection and the ignore list remember items by it.
    [[nodiscard]] std::string id() const { return path.text(); }

    friend bool operator==(const JunkItem&, const JunkItem&) = default;
};

} // namespace sorvane
