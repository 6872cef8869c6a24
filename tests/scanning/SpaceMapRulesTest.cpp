/*
 * Pins down, with literal paths and no files on disk, the text rules that say which folders go
 * unmeasured, which paths may go to the trash and which names count as packages. The last test
 * covers how a node takes its display name from its path. The tests share no state, so they can
 * run in any order.
 */
#include <gtest/gtest.h>
#include <set>
#include <string>

#include "scanning/SpaceMapRules.hpp"
#include "scanning/SpaceNode.hpp"

namespace sorvane {
namespace {

TEST(SpaceMapRules, UnmeasuredPathsLeaveOutTheHomeFolder) {
    // Home's own Library joins a fixed list and home itself drops out of it: with home "/Users"
    // the entry "/Users" is gone, while home "/Users/u" leaves it in.
    EXPECT_EQ(SpaceMapRules::unmeasuredPaths("/Users/u"),
              (std::set<std::string>{"/Users/u/Library", "/Library", "/System", "/private", "/Users"}));
    EXPECT_EQ(SpaceMapRules::unmeasuredPaths("/Users"),
              (std::set<std::string>{"/Users/Library", "/Library", "/System", "/private"}));
    EXPECT_EQ(SpaceMapRules::unmeasuredPaths("/private"),
              (std::set<std::string>{"/private/Library", "/Library", "/System", "/Users"}));
}

TEST(SpaceMapRules, SkippedFolders) {
    const std::set<std::string> excluded{"/h/Library"};
    EXPECT_TRUE(SpaceMapRules::isSkipped("/h/Library", excluded));
    EXPECT_TRUE(SpaceMapRules::isSkipped("/h/Pictures/Shots.photoslibrary", excluded));
    EXPECT_TRUE(SpaceMapRules::isSkipped("/x.photoslibrary", {}));
    // Matching is on the whole path, so the contents of an excluded folder do not match; a walk
    // that stops at "/h/Library" never gets to them.
    EXPECT_FALSE(SpaceMapRules::isSkipped("/h/Library/Caches", excluded));
    EXPECT_FALSE(SpaceMapRules::isSkipped("/h/Library2", excluded));
}

TEST(SpaceMapRules, OnlyPathsStrictlyInsideHomeCanBeTrashed) {
    struct Case {
        const char* path;
        bool expected;
    };
    // A shared text prefix is not enough ("/Users/uv/x"), and a "." or ".." component rules a path
    // out, while "..hidden" is an ordinary name.
    const Case cases[] = {
        {"/Users/u/Downloads/a.dmg", true},
        {"/Users/u/x", true},
        {"/Users/u", false},
        {"/Users/u/", false},
        {"/Users/uv/x", false},
        {"/Users", false},
        {"/Users/u/..", false},
        {"/Users/u/../v/x", false},
        {"/Users/u/.", false},
        {"/Users/u//", false},
        {"/Users/u/a/../../v", false},
        {"/Users/u/..hidden", true},
    };
    for (const Case& c : cases) EXPECT_EQ(SpaceMapRules::canTrash(c.path, "/Users/u"), c.expected) << c.path;
}

TEST(SpaceMapRules, PackagesByExtension) {
    for (const char* name :
         {"Thing.app", "Thing.APP", "Shots.photoslibrary", "Kit.framework", "a.b.bundle"}) {
        EXPECT_TRUE(SpaceMapRules::isPackage(name)) << name;
    }
    // The last dot decides and needs text on both sides: ".app" has no name, "Thing." no
    // extension.
    for (const char* name : {"app", ".app", "Thing.apps", "Thing.app.old", "Documents", "Thing."}) {
        EXPECT_FALSE(SpaceMapRules::isPackage(name)) << name;
    }
}

TEST(SpaceNode, NameIsTheLastComponent) {
    EXPECT_EQ((SpaceNode{"/a/b/c.txt", {}, false, true}.name()), "c.txt");
    EXPECT_EQ((SpaceNode{"/top", {}, true, true}.name()), "top");
    EXPECT_EQ((SpaceNode{"plain", {}, false, true}.name()), "plain");
}

} // namespace
} // namespace sorvane
