#pragma once

#include <cstdint>
#include <vector>

#include "scanning/CheckupFinding.hpp"
#include "scanning/CheckupInputs.hpp"

namespace sorvane::CheckupFindings {

// The least selected junk that is worth a finding, and that counts toward the health score.
inline constexpr std::int64_t junkThreshold = 100'000'000;

// The findings the inputs raise, in case order, none before the checkup is done. Dismissed
// findings are left in: every caller removes them itself.
std::vector<CheckupFinding> evaluate(const CheckupInputs& inputs);

} // namespace sorvane::CheckupFindings
