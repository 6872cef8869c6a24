/*
 * Checks a label against a fixed set of characters, refusing it at the first breach.
 */
#include "core/LaunchLabel.hpp"

namespace sorvane {

bool isValidLabel(std::string_view label) {
    if (label.empty() || label.size() > 200) return false;
    if (label.front() == '.' || label.front() == '-') return false;
    if (label.find("..") != std::string_view::npos) return false;
    // Plain byte ranges do not depend on the locale, and each byte of a non-ASCII UTF-8 character
    // falls outside them.
    for (const char c : label) {
        const bool allowed = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                             c == '.' || c == '-' || c == '_';
        if (!allowed) return false;
    }
    return true;
}

} // namespace sorvane
