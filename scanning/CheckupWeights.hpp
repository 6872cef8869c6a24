#pragma once

#include <array>

namespace sorvane::CheckupWeights {

// Shares of the progress bar per step, in step order. Memory is what is left, and is reached only
// when the checkup ends.
inline constexpr double junk = 0.55;
inline constexpr double apps = 0.35;
inline constexpr double startup = 0.07;
inline constexpr double memory = 1.0 - junk - apps - startup;

inline constexpr std::array<double, 4> stepEnds{0.55, 0.9, 0.97, 1.0};

} // namespace sorvane::CheckupWeights
