#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/SizeCalculator.hpp"
#include "scanning/PhotoLibrary.hpp"
#include "scanning/SimilarPhoto.hpp"

namespace sorvane {

// The similar-photo search over a photo library: the newest photos, read as small thumbnails, put in date
// order and clustered by the distance of their feature prints.
struct PhotoLibraryFinder {
    float threshold = 0.35F;   // alike when the distance is strictly below it
    std::int64_t window = 40;  // each photo is compared with this many following it in date order
    std::int64_t limit = 5000; // newest photos read

    static constexpr std::string_view pathPrefix = "photos://";
    static constexpr int thumbnailSide = 360;

    // The path without its first nine characters, whatever they are.
    [[nodiscard]] static std::string localIdentifier(std::string_view path);

    [[nodiscard]] static bool isAuthorized(const PhotoLibrary& library) { return library.isAuthorized(); }
    static bool requestAccess(PhotoLibrary& library) { return library.requestAccess(); }

    // Never fails: without access no groups and no progress; else progress 0.9 × (i + 1) / n before the
    // i-th of n photos and 1.0 at the end. Photos are decoded on one thread per available processor. A
    // cancelled search clusters the photos handed out before it.
    [[nodiscard]] std::vector<SimilarPhotoGroup> find(const PhotoLibrary& library,
                                                      const CancelTest& isCancelled,
                                                      const std::function<void(double)>& progress) const;

    // Removes the photos among `paths` (those beginning with "photos://"); other paths are ignored, and with
    // none left the library is not touched.
    static std::expected<void, PhotoLibraryError> deletePhotos(PhotoLibrary& library,
                                                               const std::vector<std::string>& paths);

    // The photo scaled to cover `side` by `side`; nothing when it is gone or cannot be decoded.
    [[nodiscard]] static std::optional<PhotoBitmap> previewImage(const PhotoLibrary& library,
                                                                 std::string_view path, double side);
};

} // namespace sorvane
