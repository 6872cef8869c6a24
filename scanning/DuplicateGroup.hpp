#pragma once

#include <string>
#include <vector>

#include "core/ByteCount.hpp"
#include "scanning/DuplicateFile.hpp"

namespace sorvane {

// Files of identical content; identified by `hash`.
struct DuplicateGroup {
    std::string hash;                 // SHA-256 of the whole content, 64 lower-case hex digits
    ByteCount size;                   // of each file
    std::vector<DuplicateFile> files; // keeper first

    // size × (files − 1); never below zero.
    [[nodiscard]] ByteCount reclaimableBytes() const;

    friend bool operator==(const DuplicateGroup&, const DuplicateGroup&) = default;
};

} // namespace sorvane
