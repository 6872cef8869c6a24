/*
 * Searches an environment text entry by entry and stops at the first one that sets a listed
 * variable.
 */
#include "helperprotocol/LoaderEnvironment.hpp"

#include <algorithm>
#include <iterator>

namespace sorvane::LoaderEnvironment {

std::optional<std::string_view> loaderVariableOf(std::string_view entry) {
    const auto equals = entry.find('=');
    if (equals == std::string_view::npos || equals + 1 == entry.size()) return std::nullopt;
    const auto name = entry.substr(0, equals);
    if (std::ranges::find(loaderVariables, name) != std::end(loaderVariables)) return name;
    // "GTK_MODULES=gail" passes, while "GTK_MODULES=gail:/tmp/x.so" counts because of the slash.
    if (std::ranges::find(moduleListVariables, name) != std::end(moduleListVariables) &&
        entry.substr(equals + 1).find('/') != std::string_view::npos)
        return name;
    return std::nullopt;
}

std::optional<std::string> loaderOverrideIn(std::string_view environ) {
    while (!environ.empty()) {
        // The last entry may lack its NUL: for "A=1" the end becomes 3, and the removal below is
        // capped at 3 as well.
        const auto end = std::min(environ.find('\0'), environ.size());
        const auto entry = environ.substr(0, end);
        environ.remove_prefix(std::min(end + 1, environ.size()));
        if (const auto name = loaderVariableOf(entry)) return std::string(*name);
    }
    return std::nullopt;
}

} // namespace sorvane::LoaderEnvironment
