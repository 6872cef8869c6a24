/*
 * Derives a photo's name, a group's id and its reclaimable size on demand from the stored fields,
 * so putting another photo first changes both the group's id and its total.
 */
#include "scanning/SimilarPhoto.hpp"

#include "scanning/PhotoLibraryFinder.hpp"

namespace sorvane {

std::string SimilarPhoto::name() const {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string SimilarPhotoGroup::id() const {
    return photos.empty() ? std::string() : photos.front().path;
}

ByteCount SimilarPhotoGroup::reclaimableBytes() const {
    ByteCount total = ByteCount::zero;
    // Empty and single-photo groups give zero.
    for (std::size_t i = 1; i < photos.size(); ++i) total += photos[i].size;
    return total;
}

bool isPhotoLibraryPath(std::string_view path) {
    return path.starts_with(PhotoLibraryFinder::pathPrefix);
}

} // namespace sorvane
