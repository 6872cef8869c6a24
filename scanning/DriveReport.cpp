/*
 * Measures how full a volume is.
 */
#include "scanning/DriveReport.hpp"

namespace sorvane {

double DriveReport::freeFraction() const {
    if (capacity.bytes <= 0) return 1.0;
    return static_cast<double>(available.bytes) / static_cast<double>(capacity.bytes);
}

bool DriveReport::isLowOnSpace() const {
    // Without this, zero available bytes would fall under the absolute bound despite a fraction of
    // 1.0.
    if (capacity.bytes <= 0) return false;
    return freeFraction() < lowFreeFraction || available.bytes < lowAvailableBytes;
}

} // namespace sorvane
