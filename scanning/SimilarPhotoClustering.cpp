#include "scanning/SimilarPhotoClustering.hpp"

#include <algorithm>
#include <map>
#include <numeric>

namespace sorvane {

std::vector<SimilarPhotoGroup>
SimilarPhotoClustering::groups(const std::vector<SimilarPhoto>& photos, std::int64_t window,
                               const std::function<bool(std::size_t, std::size_t)>& isSimilar) {
    const std::size_t n = photos.size();
    std::vector<std::size_t> parent(n);
    std::iota(parent.begin(), parent.end(), std::size_t{0});
    const auto root = [&](std::size_t k) {
        while (parent[k] != k) {
            parent[k] = parent[parent[k]];
            k = parent[k];
        }
        return k;
    };
    const std::size_t reach = window > 0 ? static_cast<std::size_t>(window) : 0;
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = i + 1; j < n && j - i <= reach; ++j) {
            if (isSimilar(i, j)) parent[root(j)] = root(i);
        }
    }

    // Buckets by root, each in increasing position; visited in order of their first member.
    std::map<std::size_t, std::vector<std::size_t>> buckets;
    std::vector<std::size_t> order;
    for (std::size_t k = 0; k < n; ++k) {
        auto& bucket = buckets[root(k)];
        if (bucket.empty()) order.push_back(root(k));
        bucket.push_back(k);
    }

    using Date = std::chrono::system_clock::time_point;
    std::vector<SimilarPhotoGroup> result;
    for (const std::size_t key : order) {
        const auto& members = buckets[key];
        if (members.size() < 2) continue;
        SimilarPhotoGroup group;
        for (const std::size_t k : members) group.photos.push_back(photos[k]);
        std::ranges::stable_sort(group.photos, [](const SimilarPhoto& a, const SimilarPhoto& b) {
            if (a.pixels != b.pixels) return a.pixels > b.pixels;
            // At equal pixels the larger file is the better encode; a newer re-save is often the worse.
            if (a.size != b.size) return a.size > b.size;
            return a.date.value_or(Date::min()) > b.date.value_or(Date::min());
        });
        result.push_back(std::move(group));
    }
    std::ranges::stable_sort(result, std::ranges::greater{}, &SimilarPhotoGroup::reclaimableBytes);
    return result;
}

} // namespace sorvane
