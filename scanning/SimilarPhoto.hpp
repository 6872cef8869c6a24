#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/ByteCount.hpp"

namespace sorvane {

// One photo of the photo library; identified by `path`, "photos://" followed by its local identifier.
struct SimilarPhoto {
    std::string path;
    ByteCount size;
    std::int64_t pixels = 0; // width × height
    std::optional<std::chrono::system_clock::time_point> date;

    // The part after the last "/".
    [[nodiscard]] std::string name() const;

    friend bool operator==(const SimilarPhoto&, const SimilarPhoto&) = default;
};

// Photos judged alike, the one to keep first; identified by the first photo's path.
struct SimilarPhotoGroup {
    std::vector<SimilarPhoto> photos;

    [[nodiscard]] std::string id() const;
    // The sizes of every photo but the first.
    [[nodiscard]] ByteCount reclaimableBytes() const;

    friend bool operator==(const SimilarPhotoGroup&, const SimilarPhotoGroup&) = default;
};

// True when the path names a photo of the photo library rather than a file.
bool isPhotoLibraryPath(std::string_view path);

} // namespace sorvane
