/*
 * Measures nesting with a flat scan and lets the parser see only text within the limit.
 */
#include "core/BoundedJson.hpp"

#include <algorithm>

namespace sorvane {

int jsonNestingDepth(std::string_view text) {
    int depth = 0;
    int deepest = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        // Brackets inside strings do not nest, so ["[["] has depth 1; an escaped quote does not
        // end the string.
        if (inString) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        switch (c) {
        case '"': inString = true; break;
        case '[':
        case '{': deepest = std::max(deepest, ++depth); break;
        case ']':
        // Stopping at zero keeps stray closers from hiding later nesting: "]][" still counts 1.
        case '}': depth = std::max(0, depth - 1); break;
        default: break;
        }
    }
    return deepest;
}

std::optional<nlohmann::json> parseBoundedJson(std::string_view text, int maxDepth) {
    if (jsonNestingDepth(text) > maxDepth) return std::nullopt;
    // The false turns exceptions off, so malformed text comes back as a discarded value.
    auto document = nlohmann::json::parse(text, nullptr, false);
    if (document.is_discarded()) return std::nullopt;
    return document;
}

} // namespace sorvane
