#pragma once

#include <cstdint>

#include "scanning/HealthInputs.hpp"

namespace sorvane::HealthScore {

// 100 less a capped penalty per problem, kept within 0…100. Only suspicious startup items are
// uncapped, so without them the score stays at 14 or above.
std::int64_t score(const HealthInputs& inputs);

} // namespace sorvane::HealthScore
