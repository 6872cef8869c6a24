/*
 * Reads the newest photos of a library as thumbnails, turns them into feature prints on worker
 * threads and groups the alike ones. The calling thread hands out indices and reports progress;
 * workers write to slots of their own, which are read only after the workers have been joined.
 * Photos and prints are then put in date order together, so one index names both when the
 * clustering asks for a distance. Deletion and preview turn the same prefixed paths back into
 * library identifiers.
 */
#include "scanning/PhotoLibraryFinder.hpp"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <limits>
#include <mutex>
#include <numeric>
#include <system_error>
#include <thread>

#include "scanning/DirectoryWalk.hpp"
#include "scanning/PhotoFeaturePrint.hpp"
#include "scanning/SimilarPhotoClustering.hpp"

namespace sorvane {

std::string PhotoLibraryFinder::localIdentifier(std::string_view path) {
    return std::string(path.substr(std::min(path.size(), pathPrefix.size())));
}

std::vector<SimilarPhotoGroup> PhotoLibraryFinder::find(const PhotoLibrary& library,
                                                        const CancelTest& isCancelled,
                                                        const std::function<void(double)>& progress) const {
    if (!library.isAuthorized()) return {};
    const auto report = [&](double fraction) {
        if (progress) progress(fraction);
    };
    const auto assets = library.fetchNewestImages(limit);
    const std::size_t n = assets.size();

    // Photos are handed out one by one from this thread, each once a decoder is free, so a cancellation
    // leaves only the photos already handed out to finish.
    std::vector<std::optional<PhotoFeaturePrint>> printOf(n);
    // One char per photo rather than vector<bool>, whose packed bits would make writes to
    // neighbouring photos from different threads a data race.
    std::vector<char> decoded(n, 0);
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::size_t> queue;
    // Photos queued plus photos being decoded. It falls only after decodeOne returns, so it never
    // exceeds the number of decoders.
    std::size_t busy = 0;
    bool closed = false;
    const auto decodeOne = [&](std::size_t i) {
        const auto bitmap = library.image(assets[i], thumbnailSide, PhotoContentMode::aspectFit);
        if (!bitmap || !bitmap->isValid()) return;
        printOf[i] = PhotoFeaturePrint::of(*bitmap);
        // Set even when no print came out: the photo stays in the list, at an infinite distance
        // from the others.
        decoded[i] = 1;
    };
    const auto decode = [&] {
        std::unique_lock lock(mutex);
        while (true) {
            changed.wait(lock, [&] { return !queue.empty() || closed; });
            // An empty queue ends the thread, not `closed` alone: photos queued before closing are
            // still decoded.
            if (queue.empty()) return;
            const std::size_t i = queue.front();
            queue.pop_front();
            lock.unlock();
            decodeOne(i);
            lock.lock();
            --busy;
            // Decoders and the calling thread wait on one condition variable for different
            // conditions, so waking a single waiter could pick one that cannot go on.
            changed.notify_all();
        }
    };
    {
        std::vector<std::jthread> decoders;
        for (unsigned t = 0; t < std::min<std::size_t>(availableProcessors(), n); ++t) {
            try {
                decoders.emplace_back(decode);
            } catch (const std::system_error&) {
                break; // fewer decoders still decode
            }
        }
        const std::size_t running = decoders.size();
        for (std::size_t i = 0; i < n; ++i) {
            if (isCancelled && isCancelled()) break;
            report(0.9 * static_cast<double>(i + 1) / static_cast<double>(n));
            if (running == 0) {
                decodeOne(i);
                continue;
            }
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return busy < running; });
            queue.push_back(i);
            ++busy;
            changed.notify_all();
        }
        // This lock is released before `decoders`, declared earlier, is destroyed; its destructor
        // joins threads that need the mutex to see `closed` and finish.
        std::lock_guard lock(mutex);
        closed = true;
        changed.notify_all();
    }

    std::vector<SimilarPhoto> photos;
    std::vector<std::optional<PhotoFeaturePrint>> prints;
    for (std::size_t i = 0; i < n; ++i) {
        if (decoded[i] == 0) continue;
        const PhotoAsset& asset = assets[i];
        photos.push_back({std::string(pathPrefix) + asset.localIdentifier,
                          ByteCount{asset.fileSize.value_or(0)}, asset.pixelWidth * asset.pixelHeight,
                          asset.creationDate});
        prints.push_back(std::move(printOf[i]));
    }

    // Date order, oldest first, undated first; equal dates keep the fetch order.
    using Date = std::chrono::system_clock::time_point;
    std::vector<std::size_t> order(photos.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::ranges::stable_sort(order, [&](std::size_t a, std::size_t b) {
        return photos[a].date.value_or(Date::min()) < photos[b].date.value_or(Date::min());
    });
    std::vector<SimilarPhoto> sortedPhotos;
    std::vector<std::optional<PhotoFeaturePrint>> sortedPrints;
    for (const std::size_t k : order) {
        sortedPhotos.push_back(std::move(photos[k]));
        sortedPrints.push_back(std::move(prints[k]));
    }
    report(1.0);

    return SimilarPhotoClustering::groups(sortedPhotos, window, threshold, [&](std::size_t i, std::size_t j) {
        // Infinity is never strictly below the threshold, so a photo without a comparable print
        // matches nothing.
        constexpr float unknown = std::numeric_limits<float>::infinity();
        if (!sortedPrints[i] || !sortedPrints[j]) return unknown;
        return sortedPrints[i]->distance(*sortedPrints[j]).value_or(unknown);
    });
}

std::expected<void, PhotoLibraryError>
PhotoLibraryFinder::deletePhotos(PhotoLibrary& library, const std::vector<std::string>& paths) {
    std::vector<std::string> identifiers;
    for (const auto& path : paths) {
        if (isPhotoLibraryPath(path)) identifiers.push_back(localIdentifier(path));
    }
    if (identifiers.empty()) return {};
    return library.deleteAssets(identifiers);
}

std::optional<PhotoBitmap> PhotoLibraryFinder::previewImage(const PhotoLibrary& library,
                                                            std::string_view path, double side) {
    const auto asset = library.asset(localIdentifier(path));
    // The form !(side > 0) refuses NaN as well. Checking the range before rounding keeps the
    // result within an int: 359.6 becomes 360.
    if (!asset || !(side > 0) || side > 16'384) return std::nullopt;
    auto bitmap = library.image(*asset, static_cast<int>(std::lround(side)), PhotoContentMode::aspectFill);
    if (!bitmap || !bitmap->isValid()) return std::nullopt;
    return bitmap;
}

} // namespace sorvane
