#pragma once

#include <optional>
#include <vector>

#include "scanning/PhotoLibrary.hpp"

namespace sorvane {

// A compact description of what a photo shows, robust to scaling, recompression and slight cropping: the
// low spatial frequencies of its brightness (their pattern, not their strength, so exposure changes little)
// and of its colour, from the photo stretched to a square. Distances are scaled so that near-duplicates
// (resized, recompressed, cropped by a few percent) fall well below 0.35 and different photos above it.
class PhotoFeaturePrint {
public:
    static constexpr int kGrid = 32;      // the square the photo is stretched to
    static constexpr int kLumaBand = 8;   // brightness frequencies u, v below this, without the mean
    static constexpr int kChromaBand = 3; // colour frequencies u, v below this, with the mean

    // Nothing for an empty or malformed bitmap.
    [[nodiscard]] static std::optional<PhotoFeaturePrint> of(const PhotoBitmap& bitmap);

    // Non-negative; nothing when the two prints are not of one kind.
    [[nodiscard]] std::optional<float> distance(const PhotoFeaturePrint& other) const;

    [[nodiscard]] const std::vector<float>& values() const { return values_; }
    explicit PhotoFeaturePrint(std::vector<float> values) : values_(std::move(values)) {}

private:
    std::vector<float> values_;
};

} // namespace sorvane
