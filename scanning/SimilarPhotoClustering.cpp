/*
 * Collects the close pairs inside the window, takes them from the closest up and merges two groups
 * when every cross pair is alike, then orders the photos and the groups. `groupOf` and `members`
 * hold the same partition from two sides and must change together. `distance` can be asked again
 * about a pair, and about pairs further apart than the window.
 */
#include "scanning/SimilarPhotoClustering.hpp"

#include <algorithm>
#include <numeric>
#include <tuple>

namespace sorvane {

std::vector<SimilarPhotoGroup>
SimilarPhotoClustering::groups(const std::vector<SimilarPhoto>& photos, std::int64_t window, float threshold,
                               const std::function<float(std::size_t, std::size_t)>& distance) {
    const std::size_t n = photos.size();
    const auto alike = [&](std::size_t a, std::size_t b) {
        return distance(std::min(a, b), std::max(a, b)) < threshold;
    };

    std::vector<std::tuple<float, std::size_t, std::size_t>> close;
    // A window of zero or less compares nothing and gives an empty result.
    const std::size_t reach = window > 0 ? static_cast<std::size_t>(window) : 0;
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = i + 1; j < n && j - i <= reach; ++j) {
            const float d = distance(i, j);
            if (d < threshold) close.emplace_back(d, i, j);
        }
    }
    // Stable, so equal distances merge in position order and the result is repeatable.
    std::ranges::stable_sort(close, {}, [](const auto& pair) { return std::get<0>(pair); });

    // Each photo's group is named by its first member; members stay in increasing position.
    std::vector<std::size_t> groupOf(n);
    std::iota(groupOf.begin(), groupOf.end(), std::size_t{0});
    std::vector<std::vector<std::size_t>> members(n);
    for (std::size_t k = 0; k < n; ++k) members[k] = {k};
    for (const auto& [d, i, j] : close) {
        const std::size_t a = groupOf[i];
        const std::size_t b = groupOf[j];
        if (a == b) continue;
        // With a window of 1 and close pairs (0,1) and (1,2), joining {0,1} and {2} still asks for
        // the distance of 0 and 2, and photo 2 stays out unless that is below the threshold too.
        const bool everyPairAlike = std::ranges::all_of(members[a], [&](std::size_t x) {
            return std::ranges::all_of(members[b], [&](std::size_t y) { return alike(x, y); });
        });
        if (!everyPairAlike) continue;
        // The lower name survives, which keeps a group named by its first member; the emptied one
        // falls to the size test below.
        const std::size_t into = std::min(a, b);
        const std::size_t from = std::max(a, b);
        for (const std::size_t k : members[from]) groupOf[k] = into;
        members[into].insert(members[into].end(), members[from].begin(), members[from].end());
        std::ranges::sort(members[into]);
        members[from].clear();
    }

    using Date = std::chrono::system_clock::time_point;
    std::vector<SimilarPhotoGroup> result;
    for (const auto& group : members) {
        if (group.size() < 2) continue;
        SimilarPhotoGroup photosOfGroup;
        for (const std::size_t k : group) photosOfGroup.photos.push_back(photos[k]);
        std::ranges::stable_sort(photosOfGroup.photos, [](const SimilarPhoto& a, const SimilarPhoto& b) {
            if (a.pixels != b.pixels) return a.pixels > b.pixels;
            // At equal pixels the larger file is the better encode; a newer re-save is often the worse.
            if (a.size != b.size) return a.size > b.size;
            return a.date.value_or(Date::min()) > b.date.value_or(Date::min());
        });
        result.push_back(std::move(photosOfGroup));
    }
    std::ranges::stable_sort(result, std::ranges::greater{}, &SimilarPhotoGroup::reclaimableBytes);
    return result;
}

} // namespace sorvane
