/*
 * Tests the search for similar photos from the clustering rules up to the library search and the
 * image prints below it. The clustering tests replace real images with distances looked up by
 * position, so each rule can be set exactly. The finder tests run the whole path against
 * FakeLibrary: fetch, decode a drawn picture, compare prints, group and report progress. They rely
 * on picture giving equal images for equal variants and clearly different ones otherwise.
 */
#include <atomic>
#include <gtest/gtest.h>
#include <limits>
#include <map>
#include <set>

#include "scanning/PhotoFeaturePrint.hpp"
#include "scanning/PhotoLibraryFinder.hpp"
#include "scanning/SimilarPhotoClustering.hpp"

namespace sorvane {
namespace {

using Date = std::chrono::system_clock::time_point;

Date at(int seconds) {
    return Date{std::chrono::seconds{seconds}};
}

// The defaults make photos equal in size and pixels and undated, so a test names only the
// properties it ranks by.
SimilarPhoto photo(const std::string& name, std::int64_t size = 1, std::int64_t pixels = 100,
                   std::optional<Date> date = std::nullopt) {
    return {"photos://" + name, ByteCount{size}, pixels, date};
}

// Keeps the order of groups and of photos within them, so comparisons also check which photo comes
// first as the keeper.
std::vector<std::vector<std::string>> namesOf(const std::vector<SimilarPhotoGroup>& groups) {
    std::vector<std::vector<std::string>> names;
    for (const auto& group : groups) {
        auto& list = names.emplace_back();
        for (const auto& p : group.photos) list.push_back(p.name());
    }
    return names;
}

constexpr float threshold = 0.5F;

// Distances given for pairs of positions; any other pair is far apart.
std::function<float(std::size_t, std::size_t)>
distances(std::map<std::pair<std::size_t, std::size_t>, float> given) {
    return [given = std::move(given)](std::size_t i, std::size_t j) {
        // Clustering must ask with the lower position first; the map holds each pair only that way
        // round, so a swapped pair would look far apart.
        EXPECT_LT(i, j);
        const auto found = given.find({i, j});
        // An unlisted pair gets 1.0, well above the threshold of 0.5.
        return found == given.end() ? 1.0F : found->second;
    };
}

// Likeness given as pairs of positions, all equally close.
std::function<float(std::size_t, std::size_t)>
pairs(const std::set<std::pair<std::size_t, std::size_t>>& alike) {
    std::map<std::pair<std::size_t, std::size_t>, float> given;
    for (const auto& pair : alike) given[pair] = 0.1F;
    return distances(std::move(given));
}

TEST(SimilarPhotoClustering, AGroupHoldsOnlyPhotosAllAlikeWithinTheWindowFirst) {
    std::vector<SimilarPhoto> photos;
    // Equal photos named by position, so ranking has nothing to choose by and the names show which
    // positions were joined.
    for (int i = 0; i < 8; ++i) photos.push_back(photo(std::to_string(i)));
    struct Case {
        const char* name;
        std::int64_t window;
        std::map<std::pair<std::size_t, std::size_t>, float> distance;
        std::vector<std::vector<std::string>> groups;
    };
    // Pairs join closest first, and a photo enters a group only if it is alike to every member. In
    // the third case 1 and 2 join at 0.1; 0 is close to 1, but its distance to 2 is 1.0, so it
    // stays out. The window limits how far apart in position a starting pair may be: 0 and 5 are
    // too far for window 3. With window 1, photo 2 still joins 0 and 1, because the check against
    // 0 ignores the window and finds 0.3.
    const std::vector<Case> cases{
        {"every pair alike", 2, {{{0, 1}, 0.1F}, {{1, 2}, 0.1F}, {{0, 2}, 0.2F}}, {{"0", "1", "2"}}},
        {"A like B and B like C, but A unlike C: no chain",
         2,
         {{{0, 1}, 0.1F}, {{1, 2}, 0.2F}},
         {{"0", "1"}}},
        {"the closer pair wins the shared photo", 2, {{{0, 1}, 0.3F}, {{1, 2}, 0.1F}}, {{"1", "2"}}},
        {"a chain longer than the window stays in pairs",
         1,
         {{{0, 1}, 0.1F}, {{1, 2}, 0.2F}, {{2, 3}, 0.1F}},
         {{"0", "1"}, {"2", "3"}}},
        {"members are compared beyond the window once a group holds them",
         1,
         {{{0, 1}, 0.1F}, {{1, 2}, 0.2F}, {{0, 2}, 0.3F}},
         {{"0", "1", "2"}}},
        {"at the threshold is not alike", 2, {{{0, 1}, threshold}}, {}},
        {"NaN is not alike", 2, {{{0, 1}, std::numeric_limits<float>::quiet_NaN()}}, {}},
        {"alike but beyond the window", 3, {{{0, 5}, 0.1F}}, {}},
        {"window 0 compares nothing", 0, {{{0, 1}, 0.1F}}, {}},
        {"two groups", 2, {{{0, 2}, 0.1F}, {{5, 6}, 0.1F}}, {{"0", "2"}, {"5", "6"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(namesOf(SimilarPhotoClustering::groups(photos, c.window, threshold, distances(c.distance))),
                  c.groups);
    }
    // Fewer than two photos can't form a group.
    EXPECT_TRUE(SimilarPhotoClustering::groups({}, 40, threshold, pairs({})).empty());
    EXPECT_TRUE(SimilarPhotoClustering::groups({photo("x")}, 40, threshold, pairs({})).empty());
}

TEST(SimilarPhotoClustering, KeeperIsTheLargestPhotoThenTheLargerFileThenTheNewer) {
    struct Case {
        const char* name;
        std::vector<SimilarPhoto> photos;
        std::vector<std::string> order;
    };
    // In the last case "big" leads with 300 pixels and "small" ends with 10 despite the newest
    // date. The four at 200 pixels are split by size, which puts "heavy" first, and then by date.
    const std::vector<Case> cases{
        {"more pixels win over a larger file and a newer date",
         {photo("re-encode", 900, 200, at(99)), photo("big", 10, 300, at(1))},
         {"big", "re-encode"}},
        {"equal pixels: the larger file (the better encode) before the newer",
         {photo("original", 228'000, 200, at(10)), photo("quality 35", 48'000, 200, at(20))},
         {"original", "quality 35"}},
        {"equal pixels and sizes: the newer, undated last",
         {photo("undated", 5, 200), photo("old", 5, 200, at(10)), photo("new", 5, 200, at(20))},
         {"new", "old", "undated"}},
        {"all three rules at once",
         {photo("undated", 1, 200), photo("old", 1, 200, at(10)), photo("big", 1, 300, at(1)),
          photo("new", 1, 200, at(20)), photo("small", 1, 10, at(99)), photo("heavy", 7, 200, at(5))},
         {"big", "heavy", "new", "old", "undated", "small"}},
    };
    // Everything is alike, so each case gives one group and only its order is tested.
    const auto all = [](std::size_t, std::size_t) { return 0.1F; };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(namesOf(SimilarPhotoClustering::groups(c.photos, 40, threshold, all)),
                  (std::vector<std::vector<std::string>>{c.order}));
    }
}

TEST(SimilarPhotoClustering, GroupsComeByReclaimableBytes) {
    // Keeping "c" frees 3 + 2 = 5 bytes, while keeping "a" frees only the 1 byte of "b". The group
    // of "c" therefore comes first, although "a" alone is larger than all the others together.
    const std::vector<SimilarPhoto> photos{photo("a", 100, 2), photo("b", 1, 1), photo("c", 5, 3),
                                           photo("d", 3, 2), photo("e", 2, 1)};
    const auto groups =
        SimilarPhotoClustering::groups(photos, 40, threshold, pairs({{0, 1}, {2, 3}, {3, 4}, {2, 4}}));
    EXPECT_EQ(namesOf(groups), (std::vector<std::vector<std::string>>{{"c", "d", "e"}, {"a", "b"}}));
    EXPECT_EQ(groups[0].reclaimableBytes(), ByteCount{5});
    // A group is identified by the path of its first photo, so the id changes if another photo
    // becomes the keeper.
    EXPECT_EQ(groups[0].id(), "photos://c");
    EXPECT_EQ(SimilarPhotoGroup{}.id(), "");
    // The only photo is the one kept, so nothing can be freed.
    EXPECT_EQ(SimilarPhotoGroup{{photo("x", 9)}}.reclaimableBytes(), ByteCount::zero);
}

TEST(SimilarPhoto, PathsAndNames) {
    EXPECT_TRUE(isPhotoLibraryPath("photos://a/b.jpg"));
    // The prefix counts only at the start of the path.
    EXPECT_FALSE(isPhotoLibraryPath("/home/u/photos://a"));
    EXPECT_EQ(PhotoLibraryFinder::localIdentifier("photos://2024/b.jpg"), "2024/b.jpg");
    EXPECT_EQ(PhotoLibraryFinder::localIdentifier("/abcdefghij"), "ij");
    EXPECT_EQ(PhotoLibraryFinder::localIdentifier("short"), "");
    EXPECT_EQ(photo("2024/trip/b.jpg").name(), "b.jpg");
}

// A bitmap whose print is fixed by its flat colour and one bright square at a position.
PhotoBitmap picture(int variant) {
    PhotoBitmap bitmap{64, 48, std::vector<std::uint8_t>(64 * 48 * 3)};
    for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 64; ++x) {
            // The 64 by 48 image is a grid of four columns and three rows of 16-pixel cells.
            // Variant 6 lights column 6 % 4 = 2 in row 6 / 4 = 1. Variants repeat after 12, so
            // tests needing different pictures must stay within 0 to 11; a negative variant leaves
            // the image flat.
            const bool square = variant >= 0 && (x / 16) == (variant % 4) && (y / 16) == (variant / 4 % 3);
            auto* px = &bitmap.rgb[(static_cast<std::size_t>(y) * 64 + x) * 3];
            px[0] = square ? 250 : 40;
            px[1] = square ? 250 : 90;
            px[2] = square ? 250 : 60;
        }
    }
    return bitmap;
}

// An in-memory library that draws its images on request and records decodes and deletions for the
// tests to inspect. Deleting only notes the identifiers and leaves the assets in place.
class FakeLibrary final : public PhotoLibrary {
public:
    bool authorized = true;
    std::vector<PhotoAsset> assets;      // newest first
    std::map<std::string, int> variants; // identifier → picture variant; missing: no image
    std::vector<std::vector<std::string>> deleted;
    // Mutable because image() is const, and atomic so the count holds even if images are requested
    // from several threads.
    mutable std::atomic<int> decoded = 0;

    bool isAuthorized() const override { return authorized; }
    bool requestAccess() override { return authorized; }
    std::vector<PhotoAsset> fetchNewestImages(std::int64_t limit) const override {
        // Takes the front of the list without sorting, so the order in which a test adds photos is
        // the fetch order. The cap at the list's size keeps a large limit from running past its
        // end.
        return {assets.begin(),
                assets.begin() + std::min<std::int64_t>(limit, static_cast<std::int64_t>(assets.size()))};
    }
    std::optional<PhotoAsset> asset(const std::string& id) const override {
        for (const auto& a : assets) {
            if (a.localIdentifier == id) return a;
        }
        return std::nullopt;
    }
    std::optional<PhotoBitmap> image(const PhotoAsset& asset, int side, PhotoContentMode) const override {
        EXPECT_EQ(side, PhotoLibraryFinder::thumbnailSide);
        // Counts every request, also one that yields no image.
        ++decoded;
        const auto found = variants.find(asset.localIdentifier);
        if (found == variants.end()) return std::nullopt;
        return picture(found->second);
    }
    std::expected<void, PhotoLibraryError> deleteAssets(const std::vector<std::string>& ids) override {
        deleted.push_back(ids);
        return {};
    }

    void add(const std::string& id, std::optional<int> variant, std::optional<Date> date,
             std::int64_t size = 10) {
        // The fixed 40 by 30 size gives every asset 1200 pixels, so pixels never decide the keeper
        // here. Without a variant the asset is listed but has no image.
        assets.push_back({id, 40, 30, date, size});
        if (variant) variants[id] = *variant;
    }
};

TEST(PhotoLibraryFinder, SearchClustersAlikePhotosInDateOrder) {
    FakeLibrary library;
    // Fetch order is newest first; the two copies of variant 1 lie far apart in fetch order but next to
    // each other by date.
    library.add("c/1b.jpg", 1, at(50));
    library.add("other.jpg", 5, at(40));
    library.add("noimage.jpg", std::nullopt, at(30));
    library.add("c/2a.jpg", 2, at(20));
    library.add("c/2b.jpg", 2, at(20));
    library.add("c/1a.jpg", 1, at(49), 7);
    std::vector<double> reported;
    // Threshold 0.35, window 1 and at most 5000 photos. With window 1 only neighbours are
    // compared, so "c/1b.jpg" and "c/1a.jpg" can meet only if the finder sorts by date first.
    const PhotoLibraryFinder finder{0.35F, 1, 5000};
    const auto groups = finder.find(library, {}, [&](double f) { reported.push_back(f); });
    // The first group frees 10 bytes and the second 7, the size of "c/1a.jpg", which fixes their
    // order.
    EXPECT_EQ(namesOf(groups),
              (std::vector<std::vector<std::string>>{{"2a.jpg", "2b.jpg"}, {"1b.jpg", "1a.jpg"}}));
    // Six photos give six steps of 0.9 / 6 = 0.15, the one without an image included, and a
    // closing 1.0 follows the clustering.
    ASSERT_EQ(reported.size(), 7U);
    EXPECT_DOUBLE_EQ(reported[0], 0.15);
    EXPECT_DOUBLE_EQ(reported[5], 0.9);
    EXPECT_EQ(reported[6], 1.0);
    EXPECT_EQ(groups[0].photos[0].path, "photos://c/2a.jpg");
    EXPECT_EQ(groups[0].photos[0].pixels, 1200);
}

TEST(PhotoLibraryFinder, NoAccessNoLimitNoMore) {
    FakeLibrary library;
    library.add("a", 1, at(2));
    library.add("b", 1, at(1));
    library.authorized = false;
    std::vector<double> reported;
    const PhotoLibraryFinder finder;
    // Without access the search ends before any progress is reported or any image is decoded.
    EXPECT_TRUE(finder.find(library, {}, [&](double f) { reported.push_back(f); }).empty());
    EXPECT_TRUE(reported.empty());
    EXPECT_EQ(library.decoded, 0);

    library.authorized = true;
    // A limit of 1 fetches only "a", and one photo has nothing to be similar to.
    const PhotoLibraryFinder newestOnly{0.35F, 40, 1};
    EXPECT_TRUE(newestOnly.find(library, {}, {}).empty());
    EXPECT_EQ(library.decoded, 1);
    EXPECT_EQ(finder.find(library, {}, {}).size(), 1U);

    FakeLibrary empty;
    reported.clear();
    EXPECT_TRUE(finder.find(empty, {}, [&](double f) { reported.push_back(f); }).empty());
    // An empty library still reports completion, unlike one that may not be read.
    EXPECT_EQ(reported, std::vector<double>{1.0});
}

TEST(PhotoLibraryFinder, CancelledSearchClustersWhatWasRead) {
    FakeLibrary library;
    // Only p0 and p1 share a picture; the rest use variants 6 to 9, so none of them could join a
    // group.
    for (int i = 0; i < 6; ++i) library.add("p" + std::to_string(i), i < 2 ? 3 : 4 + i, at(100 - i));
    int asked = 0;
    // The third question is answered with yes, so two images are read before the search stops, and
    // those two are still grouped.
    const auto groups = PhotoLibraryFinder{}.find(library, [&] { return ++asked > 2; }, {});
    EXPECT_EQ(library.decoded, 2);
    EXPECT_EQ(namesOf(groups), (std::vector<std::vector<std::string>>{{"p0", "p1"}}));
}

TEST(PhotoLibraryFinder, DeletionAndPreviewGoThroughTheLibrary) {
    FakeLibrary library;
    library.add("a.jpg", 1, at(1));
    // With no library paths among them there is nothing to do: that counts as success and the
    // library is not called.
    EXPECT_TRUE(PhotoLibraryFinder::deletePhotos(library, {"/home/u/a.jpg", "relative"}));
    EXPECT_TRUE(library.deleted.empty());
    // Other paths are dropped and the rest go out in a single call with the prefix removed, even
    // "b.jpg", which this library does not hold.
    EXPECT_TRUE(PhotoLibraryFinder::deletePhotos(library, {"/x", "photos://a.jpg", "photos://b.jpg"}));
    EXPECT_EQ(library.deleted, (std::vector<std::vector<std::string>>{{"a.jpg", "b.jpg"}}));
    EXPECT_FALSE(PhotoLibraryFinder::previewImage(library, "photos://gone.jpg", 320));
}

TEST(PhotoFeaturePrint, DistanceSeparatesLayoutsAndColours) {
    const auto a = PhotoFeaturePrint::of(picture(1));
    // Same colours as variant 1 with the square in another cell, so the position alone must push
    // the distance over 0.35.
    const auto b = PhotoFeaturePrint::of(picture(6));
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->distance(*a), 0.0F);
    EXPECT_GT(*a->distance(*b), 0.35F);
    EXPECT_EQ(a->distance(*b), b->distance(*a));
    // A 2 by 2 bitmap needs 12 bytes of RGB; with 3 there is no print.
    EXPECT_FALSE(PhotoFeaturePrint::of(PhotoBitmap{2, 2, {1, 2, 3}}));
    // Prints of different lengths have no distance.
    EXPECT_FALSE(a->distance(PhotoFeaturePrint({1.0F})));
    // Flat photos differ by their colour alone.
    const auto flat = PhotoFeaturePrint::of(picture(-1));
    PhotoBitmap red{8, 8, std::vector<std::uint8_t>(8 * 8 * 3, 0)};
    // Steps by three to set only the red channel of each pixel.
    for (std::size_t i = 0; i < red.rgb.size(); i += 3) red.rgb[i] = 220;
    EXPECT_GT(*flat->distance(*PhotoFeaturePrint::of(red)), 0.35F);
}

} // namespace
} // namespace sorvane
