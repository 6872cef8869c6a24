/*
 * Turns a skip reason into text, appending the number for errors alone, even when zero.
 */
#include "core/DeleteReport.hpp"

namespace sorvane {

std::string DeleteReport::SkipReason::description() const {
    std::string result(toRaw(kind));
    if (kind == Kind::error)
        result += '(' + std::to_string(errorNumber) + ')';
    return result;
}

} // namespace sorvane
