#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

namespace sorvane {

// One still image of the photo library.
struct PhotoAsset {
    std::string localIdentifier;
    std::int64_t pixelWidth = 0;
    std::int64_t pixelHeight = 0;
    std::optional<std::chrono::system_clock::time_point> creationDate;
    std::optional<std::int64_t> fileSize; // bytes of its stored file, when known

    friend bool operator==(const PhotoAsset&, const PhotoAsset&) = default;
};

// Decoded pixels: 8-bit red, green, blue per pixel, rows top to bottom without padding.
struct PhotoBitmap {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;

    [[nodiscard]] bool isValid() const {
        return width > 0 && height > 0 && rgb.size() == static_cast<std::size_t>(width) * height * 3;
    }
};

enum class PhotoContentMode {
    aspectFit,  // the whole photo inside the target size
    aspectFill, // the photo covering the target size; the longer side overhangs and is not cut
};

struct PhotoLibraryError {
    std::string message;
    // Identifiers of the photos that did leave the library before the failure.
    std::vector<std::string> removed;

    friend bool operator==(const PhotoLibraryError&, const PhotoLibraryError&) = default;
};

// The seam to the user's photo library: the similar-photo search runs against it, tests against a substitute.
class PhotoLibrary {
public:
    virtual ~PhotoLibrary() = default;

    // Whether the library may be read and changed.
    [[nodiscard]] virtual bool isAuthorized() const = 0;
    // Asks for that right where the platform asks; answers whether it is granted. May block.
    virtual bool requestAccess() = 0;
    // At most `limit` images, newest creation date first.
    [[nodiscard]] virtual std::vector<PhotoAsset> fetchNewestImages(std::int64_t limit) const = 0;
    [[nodiscard]] virtual std::optional<PhotoAsset> asset(const std::string& localIdentifier) const = 0;
    // The image decoded at reduced scale for a target of `side` by `side`; nothing when it cannot be decoded.
    // May be called from several threads at once.
    [[nodiscard]] virtual std::optional<PhotoBitmap> image(const PhotoAsset& asset, int side,
                                                           PhotoContentMode mode) const = 0;
    // Removes the photos with these identifiers from the library, in one change where the library allows;
    // else the error lists those that went.
    virtual std::expected<void, PhotoLibraryError>
    deleteAssets(const std::vector<std::string>& localIdentifiers) = 0;
};

} // namespace sorvane
