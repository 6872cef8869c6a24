/*
 * Keeps folder sizes from earlier listings so that a later listing can reuse them. record adds
 * measured folders, removed subtracts a deleted folder from those above it, and changed forgets
 * whatever a change may have made stale. entriesOf then picks the direct children of one folder,
 * which go into the next request as knownSizes.
 */
#include <gtest/gtest.h>

#include "scanning/SpaceMap.hpp"
#include "scanning/SpaceMapTotals.hpp"
#include "tests/support/TempDir.hpp"

namespace sorvane {
namespace {

using testing::TempDir;

SpaceNode folder(std::string path, std::int64_t bytes) {
    return {std::move(path), ByteCount{bytes}, true, true};
}

TEST(SpaceMapTotals, ARemovalKeepsTheSiblingsAndLowersTheFoldersAbove) {
    SpaceMapTotals totals;
    // Of these four entries just "/h/a" and "/h/b" are kept: one of the others is a file, the
    // other is unmeasured.
    totals.record({folder("/h/a", 300), folder("/h/b", 50), {"/h/file", ByteCount{9}, false, true},
                   {"/h/mnt", ByteCount::zero, true, false}});
    totals.record({folder("/h/a/x", 200), folder("/h/a/y", 90)});
    totals.record({folder("/h/a/x/deep", 150)});
    EXPECT_EQ(totals.folders.size(), 5U); // files and unmeasured entries have no total

    totals.removed("/h/a/x", ByteCount{200});
    // "/h/a" falls from 300 to 100, and "/h/a/x" goes together with "deep" inside it. The siblings
    // "/h/a/y" and "/h/b" keep their totals.
    EXPECT_EQ(totals.folders,
              (std::map<std::string, ByteCount>{{"/h/a", ByteCount{100}}, {"/h/a/y", ByteCount{90}}, {"/h/b", ByteCount{50}}}));
    EXPECT_EQ(totals.entriesOf("/h"), (std::map<std::string, ByteCount>{{"/h/a", ByteCount{100}}, {"/h/b", ByteCount{50}}}));
    // A trailing slash asks for the same folder, and the keys come back without it.
    EXPECT_EQ(totals.entriesOf("/h/a/"), (std::map<std::string, ByteCount>{{"/h/a/y", ByteCount{90}}}));
}

TEST(SpaceMapTotals, AChangeForgetsThePathWhatItHoldsAndWhatHoldsItByWholeComponents) {
    SpaceMapTotals totals;
    totals.record({folder("/h/a", 300), folder("/h/ab", 7), folder("/h/b", 50)});
    totals.record({folder("/h/a/x", 200), folder("/h/a/x/deep", 150), folder("/h/a/y", 90)});
    // No size is given here, so the totals above cannot be corrected: "/h/a" is dropped along with
    // "/h/a/x" and its contents. "/h/ab" stays, as it shares text but not a component.
    totals.changed("/h/a/x");
    EXPECT_EQ(totals.folders,
              (std::map<std::string, ByteCount>{{"/h/a/y", ByteCount{90}}, {"/h/ab", ByteCount{7}}, {"/h/b", ByteCount{50}}}));
    totals.record({folder("/top", 5)});
    // Under "/" only "/top" is a direct child; the entries below "/h" lie deeper.
    EXPECT_EQ(totals.entriesOf("/").size(), 1U);
}

TEST(SpaceMapTotals, AListingTakesKnownTotalsWithoutWalkingThem) {
    TempDir home;
    home.file("kept/data", 40'000);
    home.file("changed/data", 8'000);
    SpaceMap::Request request;
    request.folder = home.str();
    const auto first = SpaceMap::children(request, {}, {});
    ASSERT_EQ(first.size(), 2U);
    SpaceMapTotals totals;
    totals.record(first);

    home.file("kept/more", 400'000); // a walk would see this
    // Only this folder is reported as changed, so it loses its total and has to be walked, while
    // "kept" goes into the request with its old one.
    totals.changed(home / "changed");
    home.file("changed/more", 16'000);
    request.knownSizes = totals.entriesOf(home.str());
    const auto second = SpaceMap::children(request, {}, {});
    ASSERT_EQ(second.size(), 2U);
    const auto kept = std::ranges::find(second, home / "kept", &SpaceNode::path);
    const auto changed = std::ranges::find(second, home / "changed", &SpaceNode::path);
    ASSERT_NE(kept, second.end());
    ASSERT_NE(changed, second.end());
    // The old total, without the 400,000 bytes added since, shows that the known size was taken
    // over.
    EXPECT_EQ(kept->size, totals.folders.at(home / "kept"));
    EXPECT_TRUE(kept->measured);
    EXPECT_TRUE(kept->isDirectory);
    // Both files count now: 8,000 + 16,000 bytes.
    EXPECT_GE(changed->size.bytes, 24'000);
}

} // namespace
} // namespace sorvane
