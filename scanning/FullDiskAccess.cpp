/*
 * Passes the fixed probe path to the given checker and returns its answer unchanged.
 */
#include "scanning/FullDiskAccess.hpp"

#include <string>

namespace sorvane {

bool RealReadabilityChecker::isReadable(const std::string&) const {
    return true;
}

bool FullDiskAccess::isGranted(const ReadabilityChecking& checker) {
    return checker.isReadable(std::string(probePath));
}

} // namespace sorvane
