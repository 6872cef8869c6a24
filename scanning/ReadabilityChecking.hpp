#pragma once

#include <string>

namespace sorvane {

// The seam behind the Full Disk Access probe.
class ReadabilityChecking {
public:
    virtual ~ReadabilityChecking() = default;
    [[nodiscard]] virtual bool isReadable(const std::string& path) const = 0;
};

// Linux has no privacy permission that guards files from an application run by their owner, so
// nothing can be withheld that the probe asks about: every path is answered readable, and the
// checkup never asks for a permission the system cannot grant.
class RealReadabilityChecker final : public ReadabilityChecking {
public:
    [[nodiscard]] bool isReadable(const std::string& path) const override;
};

} // namespace sorvane
