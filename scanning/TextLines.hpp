#pragma once

#include <string_view>

namespace sorvane {

// Calls `line` with each line of `text`, without its line break; a final line without one counts too.
template <class Function> void forEachLine(std::string_view text, Function line) {
    while (!text.empty()) {
        const auto end = text.find('\n');
        line(text.substr(0, end));
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
}

} // namespace sorvane
