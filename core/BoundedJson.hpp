#pragma once

#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

namespace sorvane {

// None of the documents the program reads nests deeper; a deeper one is damaged or hostile.
inline constexpr int maxJsonDepth = 32;

// How deeply the arrays and objects of a JSON text nest, counted without parsing it, so a file of
// millions of "[" costs one pass and no memory.
[[nodiscard]] int jsonNestingDepth(std::string_view text);

// The document in `text`, or nothing when it is not JSON or nests deeper than `maxDepth`.
[[nodiscard]] std::optional<nlohmann::json> parseBoundedJson(std::string_view text,
                                                             int maxDepth = maxJsonDepth);

} // namespace sorvane
