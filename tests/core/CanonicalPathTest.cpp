/*
 * Checks how absolute path text becomes a value with two sides: the components as they were
 * spelled, which description() prints, and a key, which equality, hashing and containment go by.
 * Most tests parse through parsed() and then compare paths with each other or with literal text,
 * often from a table of cases. On gnuLinux the key is Unicode-normalised but keeps case. On macOS
 * it also folds case, and the parser rewrites system aliases and the data volume prefix.
 */
#include <gtest/gtest.h>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/CanonicalPath.hpp"

namespace sorvane {
namespace {

using Error = CanonicalPath::ParseError;

// A failed parse is recorded as a non-fatal failure, and the default path, which equals the root,
// is returned so that the test can go on.
CanonicalPath parsed(std::string_view text, PathPlatform platform = PathPlatform::gnuLinux) {
    auto result = CanonicalPath::parse(text, platform);
    EXPECT_TRUE(result) << text;
    return result.value_or(CanonicalPath{});
}

TEST(CanonicalPath, RefusesWhatIsNotAnAbsolutePathWithoutDots) {
    const struct {
        // This is a std::string because two cases hold a NUL: as a C string, "/a\0b" would end at
        // "/a", which is a valid path.
        std::string text;
        Error error;
    } cases[] = {
        {"", Error::empty},
        {"a/b", Error::relative},
        {std::string("/a\0b", 4), Error::containsNUL},
        {std::string("a\0", 2), Error::containsNUL}, // NUL is reported before relative
        {"/a/./b", Error::dotComponent},
        {"/a/b/..", Error::dotComponent},
        {"/..", Error::dotComponent},
        {"/.", Error::dotComponent},
    };
    for (const auto& [text, error] : cases) {
        for (const auto platform : {PathPlatform::gnuLinux, PathPlatform::macOS}) {
            const auto result = CanonicalPath::parse(text, platform);
            // This must be the fatal form, since error() may only be read from a result that
            // failed.
            ASSERT_FALSE(result) << text;
            EXPECT_EQ(result.error(), error) << text;
        }
    }
}

TEST(CanonicalPath, DropsEmptyPiecesAndPrintsCleanly) {
    const auto path = parsed("//a///b/");
    // Cut at its slashes, "//a///b/" gives seven pieces, five of them empty; only "a" and "b"
    // remain.
    EXPECT_EQ(path.components(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(path.description(), "/a/b");
    EXPECT_EQ(path.text(), "/a/b");

    const auto root = parsed("///");
    EXPECT_TRUE(root.isRoot());
    EXPECT_EQ(root.description(), "/");
    EXPECT_FALSE(root.parent());
    EXPECT_FALSE(root.lastComponent());
    EXPECT_EQ(root, CanonicalPath{});
}

// An alias counts only as a whole first component, in any case: "/tmpx" and "/a/tmp" stay as they
// are. The data volume prefix comes off once and before the aliases are looked up, so
// "/System/Volumes/Data/tmp/x" becomes "/tmp/x" and then "/private/tmp/x".
TEST(CanonicalPath, MacAliasesAndDataVolumePrefixResolveOnlyThere) {
    const struct {
        std::string text;
        std::string onMac;
    } cases[] = {
        {"/tmp/x", "/private/tmp/x"},
        {"/TMP/x", "/private/tmp/x"},
        {"/var/log", "/private/var/log"},
        {"/etc", "/private/etc"},
        {"/private/tmp/x", "/private/tmp/x"},
        {"/tmpx", "/tmpx"},
        {"/a/tmp", "/a/tmp"},
        {"/System/Volumes/Data/Users/a", "/Users/a"},
        {"/system/VOLUMES/data", "/"},
        {"/System/Volumes/Data/System/Volumes/Data/x", "/System/Volumes/Data/x"},
        {"/System/Volumes/x", "/System/Volumes/x"},
        {"/System/Volumes/Data/tmp/x", "/private/tmp/x"},
    };
    for (const auto& [text, onMac] : cases) {
        EXPECT_EQ(parsed(text, PathPlatform::macOS).description(), onMac) << text;
        // None of the texts has doubled or trailing slashes, so on gnuLinux each must come back
        // exactly as written.
        EXPECT_EQ(parsed(text, PathPlatform::gnuLinux).description(), text);
    }
}

TEST(CanonicalPath, LinuxKeysAreCaseSensitiveButNormalisedMacKeysFoldCase) {
    const std::string composed = "/Users/caf\xc3\xa9";    // é as one scalar
    const std::string decomposed = "/Users/cafe\xcc\x81"; // e and a combining acute

    EXPECT_NE(parsed("/Users/Alice"), parsed("/users/alice"));
    EXPECT_EQ(parsed(composed), parsed(decomposed));
    // Equal paths must hash alike, or an unordered set could hold both spellings and miss one on
    // lookup.
    EXPECT_EQ(std::hash<CanonicalPath>{}(parsed(composed)), std::hash<CanonicalPath>{}(parsed(decomposed)));

    const auto upper = parsed("/Users/Alice", PathPlatform::macOS);
    const auto lower = parsed("/users/alice", PathPlatform::macOS);
    EXPECT_EQ(upper, lower);
    EXPECT_EQ(std::hash<CanonicalPath>{}(upper), std::hash<CanonicalPath>{}(lower));
    // Only the key is folded; each path still prints the case it was given.
    EXPECT_EQ(upper.description(), "/Users/Alice");
    EXPECT_EQ(lower.description(), "/users/alice");
    EXPECT_EQ(parsed(composed, PathPlatform::macOS), parsed("/USERS/CAFE\xcc\x81", PathPlatform::macOS));

    // Folding for deny checks applies on Linux too, without touching the key.
    EXPECT_EQ(parsed("/Users/Alice").foldedKey(), parsed("/users/alice").foldedKey());
    EXPECT_EQ(parsed("/Users/Alice").comparisonKey(), (std::vector<std::string>{"Users", "Alice"}));
}

TEST(CanonicalPath, NamesThatAreNotUtf8KeepTheirBytesAndStayDistinct) {
    const auto invalidA = parsed("/a/\xff");
    const auto invalidB = parsed("/a/\xfe");
    const auto replacement = parsed("/a/\xef\xbf\xbd"); // U+FFFD, what a repair would make of both
    EXPECT_EQ(invalidA.components().back(), "\xff");
    EXPECT_NE(invalidA, invalidB);
    EXPECT_NE(invalidA, replacement);
    // The same invalid byte still compares equal once the extra slashes are dropped.
    EXPECT_EQ(invalidA, parsed("//a/\xff/"));
    const std::unordered_set<CanonicalPath> set{invalidA, invalidB, replacement};
    EXPECT_EQ(set.size(), 3U);
    // "/A" and "/a" fold to one key on macOS, so only the raw bytes can keep these two apart.
    EXPECT_NE(parsed("/A/\xff", PathPlatform::macOS), parsed("/a/\xfe", PathPlatform::macOS));
}

TEST(CanonicalPath, ContainmentComparesKeys) {
    const struct {
        std::string path;
        std::string other;
        bool linuxWithin;
        bool macWithin;
        // This column is checked on macOS only; a path lies within itself, but not strictly.
        bool strictly;
    } cases[] = {
        {"/a/b", "/a", true, true, true},    {"/a/b", "/A", false, true, true},
        {"/a", "/a", true, true, false},     {"/ab", "/a", false, false, false},
        {"/a", "/a/b", false, false, false}, {"/a/b", "/", true, true, true},
        {"/", "/", true, true, false},
    };
    // Whole components are compared, not text: "/ab" begins with "/a" but is not within it.
    for (const auto& c : cases) {
        EXPECT_EQ(parsed(c.path).isWithin(parsed(c.other)), c.linuxWithin) << c.path << " in " << c.other;
        const auto macPath = parsed(c.path, PathPlatform::macOS);
        const auto macOther = parsed(c.other, PathPlatform::macOS);
        EXPECT_EQ(macPath.isWithin(macOther), c.macWithin) << c.path << " in " << c.other;
        EXPECT_EQ(macPath.isStrictlyWithin(macOther), c.strictly) << c.path << " in " << c.other;
    }
}

TEST(CanonicalPath, DerivedPathsKeepTheirKeys) {
    const auto path = parsed("/a/B/c", PathPlatform::macOS);
    // The prefixes run from the root to the path itself: "/", "/a", "/a/B", "/a/B/c".
    const auto prefixes = path.prefixes();
    ASSERT_EQ(prefixes.size(), 4U);
    EXPECT_EQ(prefixes[0].description(), "/");
    EXPECT_EQ(prefixes[2].description(), "/a/B");
    EXPECT_EQ(prefixes[2], parsed("/A/b", PathPlatform::macOS));
    EXPECT_EQ(prefixes[3], path);

    EXPECT_EQ(path.parent()->description(), "/a/B");
    EXPECT_EQ(path.parent(), parsed("/A/b", PathPlatform::macOS));
    EXPECT_EQ(parsed("/a").parent(), CanonicalPath{});
    EXPECT_EQ(path.lastComponent(), "c");

    // The appended name is normalised for the key, so it matches the decomposed spelling, while
    // its case still counts and its own bytes are printed.
    const auto appended = parsed("/a").appending("Caf\xc3\xa9");
    EXPECT_EQ(appended, parsed("/a/Cafe\xcc\x81"));
    EXPECT_NE(appended, parsed("/a/cafe\xcc\x81"));
    EXPECT_EQ(appended.description(), "/a/Caf\xc3\xa9");
    EXPECT_EQ(parsed("/a/b").prefixes().back(), parsed("/a/b"));
}

} // namespace
} // namespace sorvane
