#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "scanning/SimilarPhoto.hpp"

namespace sorvane {

// Groups photos in a given order by comparing each with the `window` photos after it; likeness chains,
// so A, B and C form one group when A is like B and B like C.
struct SimilarPhotoClustering {
    // `isSimilar` gets two positions, the smaller first. Groups of two or more, each ordered larger
    // photos first, then larger files, then newer (undated last); groups by reclaimable bytes, largest first.
    [[nodiscard]] static std::vector<SimilarPhotoGroup>
    groups(const std::vector<SimilarPhoto>& photos, std::int64_t window,
           const std::function<bool(std::size_t, std::size_t)>& isSimilar);
};

} // namespace sorvane
