#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "scanning/SimilarPhoto.hpp"

namespace sorvane {

// Groups photos in a given order by comparing each with the `window` photos after it. Close pairs join
// closest first, and two groups become one only when every photo of one is close to every photo of the
// other: likeness does not chain, so two different pictures never share a group through variants that
// each resemble a little of both.
struct SimilarPhotoClustering {
    // `distance` gets two positions, the smaller first; alike means strictly below `threshold` (a NaN is
    // never alike). Groups of two or more, each ordered larger photos first, then larger files, then newer
    // (undated last); groups by reclaimable bytes, largest first.
    [[nodiscard]] static std::vector<SimilarPhotoGroup>
    groups(const std::vector<SimilarPhoto>& photos, std::int64_t window, float threshold,
           const std::function<float(std::size_t, std::size_t)>& distance);
};

} // namespace sorvane
