#pragma once

#include <string>

#include "scanning/SigningInfo.hpp"

namespace sorvane {

// The seam through which the startup scan asks whether a program can be trusted.
class CodeSignatureInspecting {
public:
    virtual ~CodeSignatureInspecting() = default;
    // Never fails: every problem maps to a trust value.
    [[nodiscard]] virtual SigningInfo inspect(const std::string& path) const = 0;
};

} // namespace sorvane
