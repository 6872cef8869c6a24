#pragma once

#include <string>

namespace sorvane::CheckupProgress {

// Overall progress of the four concurrent scans, at most 1.
double fraction(bool startupFinished, double junk, double apps);

// The text key of the first step, in the order junk, applications, startup items, memory, that
// has not finished.
std::string stepKey(bool startupFinished, double junk, double apps);

} // namespace sorvane::CheckupProgress
