/*
 * Follows a browsing session that keeps the folder on screen (path and nodes) next to a cache of
 * listings keyed by folder path. Opening a folder either answers from the cache or asks for a
 * measurement and hands back a snapshot to restore; the measured listing arrives later through
 * store. Storing changes the screen only for the open folder, and invalidating or clearing the
 * cache leaves the screen alone.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "scanning/SpaceMapSession.hpp"

namespace sorvane {
namespace {

// The size runs through to both nodes (100 gives 100 and 50), so listings made with different
// sizes never compare equal.
std::vector<SpaceNode> listing(const std::string& folder, std::int64_t size) {
    return {{folder + "/a", ByteCount{size}, true, true}, {folder + "/b", ByteCount{size / 2}, false, true}};
}

// Gives the keys in the cache's own order; the expected lists further down are written in text
// order to match.
std::vector<std::string> keys(const SpaceMapSession& session) {
    std::vector<std::string> result;
    for (const auto& [key, nodes] : session.cache) result.push_back(key);
    return result;
}

TEST(SpaceMapSession, StartsEmptyAndMeasuresAnUnknownFolder) {
    SpaceMapSession session("/home/u");
    EXPECT_EQ(session, (SpaceMapSession{"/home/u"}));
    EXPECT_TRUE(session.nodes.empty());
    EXPECT_TRUE(session.cache.empty());

    const auto opening = session.open("/home/u", false);
    // The opening carries the path and nodes that were on screen before it; here no nodes had been
    // shown yet.
    EXPECT_EQ(opening, SpaceMapSession::Opening::measure({"/home/u", {}}));
    session.store("/home/u", listing("/home/u", 100));
    EXPECT_EQ(session.nodes, listing("/home/u", 100));
}

TEST(SpaceMapSession, CachedFoldersOpenAtOnceUnlessForced) {
    SpaceMapSession session("/home/u");
    session.store("/home/u", listing("/home/u", 100));
    // Opening first makes this the folder on screen, so the store that follows belongs to it and
    // not to the folder before.
    session.open("/home/u/a", false);
    session.store("/home/u/a", listing("/home/u/a", 40));

    EXPECT_EQ(session.open("/home/u", false), SpaceMapSession::Opening::cached());
    EXPECT_EQ(session.path, "/home/u");
    EXPECT_EQ(session.nodes, listing("/home/u", 100));

    // The model measures its own folder again after a trash, passing its own path.
    const auto forced = session.open(session.path, true);
    // Forcing passes over the cached listing and empties the screen, while the snapshot holds the
    // old nodes so that they can be put back.
    EXPECT_EQ(forced, SpaceMapSession::Opening::measure({"/home/u", listing("/home/u", 100)}));
    EXPECT_EQ(session.path, "/home/u");
    EXPECT_TRUE(session.nodes.empty());
    EXPECT_EQ(session.cache.at("/home/u"), listing("/home/u", 100)); // kept until a new listing comes
}

TEST(SpaceMapSession, RestoringASnapshotUndoesTheOpening) {
    SpaceMapSession session("/home/u");
    session.store("/home/u", listing("/home/u", 100));
    const SpaceMapSession before = session;
    const auto opening = session.open("/home/u/a", false);
    ASSERT_FALSE(opening.isCached());
    session.restore(*opening.restoring);
    // Whole sessions are compared, so path, nodes and cache must all be as they were before the
    // opening.
    EXPECT_EQ(session, before);
}

TEST(SpaceMapSession, ListingForAnotherFolderOnlyGoesIntoTheCache) {
    SpaceMapSession session("/home/u");
    session.store("/home/u", listing("/home/u", 100));
    session.store("/home/u/a", listing("/home/u/a", 7));
    EXPECT_EQ(session.nodes, listing("/home/u", 100));
    EXPECT_EQ(session.cache.at("/home/u/a"), listing("/home/u/a", 7));
}

TEST(SpaceMapSession, InvalidationForgetsContainingAndContainedFolders) {
    const std::vector<std::string> all{"/",
                                       "/Users",
                                       "/Users/u",
                                       "/Users/u/Doc",
                                       "/Users/u/Documents",
                                       "/Users/u/Documents/old",
                                       "/Users/u/Music",
                                       "/Users/u/"};
    struct Case {
        std::string changed;
        std::vector<std::string> kept;
    };
    // For "/Users/u/Documents/a.txt" the folders above it go, "/Users/u/" included, while the
    // sibling "old" and the mere text prefix "Doc" stay. Even a path outside the user folders
    // drops "/", which contains it.
    const Case cases[] = {
        {"/Users/u/Documents/a.txt", {"/Users/u/Doc", "/Users/u/Documents/old", "/Users/u/Music"}},
        {"/Users/u/Documents", {"/Users/u/Doc", "/Users/u/Music"}},
        {"/Users/u/Documents/", {"/Users/u/Doc", "/Users/u/Music"}},
        {"/", {}},
        {"/Users/u", {}},
        {"/Other/x",
         {"/Users", "/Users/u", "/Users/u/", "/Users/u/Doc", "/Users/u/Documents", "/Users/u/Documents/old",
          "/Users/u/Music"}},
    };
    for (const Case& c : cases) {
        // Music is on screen, so of all the listings stored below only its own reaches nodes. Some
        // cases drop Music from the cache, and the screen must stay the same even then.
        SpaceMapSession session("/Users/u/Music");
        for (const auto& key : all) session.store(key, listing(key, 10));
        const auto nodes = session.nodes;
        session.invalidate(c.changed);
        EXPECT_EQ(keys(session), c.kept) << c.changed;
        EXPECT_EQ(session.path, "/Users/u/Music");
        EXPECT_EQ(session.nodes, nodes);
    }
}

TEST(SpaceMapSession, KeysAreExactTextAndClearingKeepsTheScreen) {
    SpaceMapSession session("/Users/u");
    session.store("/Users/u", listing("/Users/u", 10));
    // The trailing slash makes a second key for the same folder, so the sizes 10 and 20 live side
    // by side and the exact text asked for picks one.
    session.store("/Users/u/", listing("/Users/u", 20));
    EXPECT_EQ(session.cache.size(), 2U);
    EXPECT_EQ(session.open("/Users/u/", false), SpaceMapSession::Opening::cached());
    EXPECT_EQ(session.nodes, listing("/Users/u", 20));

    session.clearCache();
    EXPECT_TRUE(session.cache.empty());
    EXPECT_EQ(session.path, "/Users/u/");
    EXPECT_EQ(session.nodes, listing("/Users/u", 20));
}

} // namespace
} // namespace sorvane
