/*
 * Checks how a file is classified by the Debian package that lists it and the MD5 recorded for it,
 * with the package name reported as signer. A fixture builds a small system root in a temporary
 * folder, writes dpkg-style lists and checksums into it, and hands that root and an expected owner
 * id to the inspector. The tests then vary content, permissions, owner, readability or the
 * database. Folding of merged /usr paths is tested on PackageDatabase itself, and the last test
 * reads the machine's own database if it has one.
 */
#include <filesystem>
#include <gtest/gtest.h>
#include <initializer_list>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "scanning/CodeSignatureInspector.hpp"
#include "scanning/PackageDatabase.hpp"
#include "tests/support/AsNobody.hpp"
#include "tests/support/TempDir.hpp"

namespace sorvane {
namespace {

using testing::TempDir;
using Trust = SigningInfo::Trust;
namespace fs = std::filesystem;

constexpr std::string_view abcDigest = "900150983cd24fb0d6963f7d28e17f72"; // MD5 of "abc"
constexpr std::string_view xyzDigest = "d16fb36f0911f878998c136191af705e"; // MD5 of "xyz"

// A system root with a merged /usr ("bin" links to "usr/bin") and a package database under it.
class PackageFixture {
public:
    PackageFixture() {
        temp.dir("usr/bin");
        // The link target is relative, so it resolves inside the temporary root and not to the
        // host's /usr/bin.
        fs::create_directory_symlink("usr/bin", temp.path() / "bin");
    }

    void package(const std::string& name, std::initializer_list<std::string_view> paths) const {
        std::string list = "/.\n";
        for (const auto path : paths) list.append(path).push_back('\n');
        temp.write("var/lib/dpkg/info/" + name + ".list", list);
    }
    // Unlike the lists, checksum lines carry paths without the leading slash, after the digest and
    // two spaces.
    void digests(const std::string& name,
                 std::initializer_list<std::pair<std::string_view, std::string_view>> lines) const {
        std::string text;
        for (const auto& [digest, path] : lines)
            text.append(digest).append("  ").append(path).push_back('\n');
        temp.write("var/lib/dpkg/info/" + name + ".md5sums", text);
    }

    // The owner defaults to the user running the tests, because that user owns the files the
    // fixture creates. Another value makes the same files look like someone else's.
    [[nodiscard]] CodeSignatureInspector inspector(std::uint32_t owner = ::geteuid()) const {
        return CodeSignatureInspector({temp.path() / "var/lib/dpkg/info", temp.path(), owner});
    }

    TempDir temp;
};

class CodeSignatureInspectorTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Lists written before the merge still name "/bin".
        fixture.package("tools:amd64", {"/bin", "/bin/tool", "/usr/bin/altered", "/usr/bin/shared"});
        fixture.digests(
            "tools:amd64",
            {{abcDigest, "bin/tool"}, {abcDigest, "usr/bin/altered"}, {abcDigest, "usr/bin/shared"}});
        // This package gets no checksums, so its ownership of the file is known but the content
        // cannot be confirmed: untrusted, with the package still named.
        fixture.package("nodigests", {"/usr/bin/plain"});
        // Two packages list one path with different digests. The file holds "abc", which matches
        // diverter's digest and not original's, so diverter is the expected signer.
        fixture.package("original", {"/usr/bin/diverted"});
        fixture.digests("original", {{xyzDigest, "usr/bin/diverted"}});
        fixture.package("diverter", {"/usr/bin/diverted"});
        fixture.digests("diverter", {{abcDigest, "usr/bin/diverted"}});
        for (const auto name : {"tool", "plain", "loose", "diverted", "shared"})
            fixture.temp.write("usr/bin/" + std::string(name), "abc");
        fixture.temp.write("usr/bin/altered", "abd");
        // Content and owner are as good as those of tool; the write bit for others is what brings
        // this file down to untrusted.
        fs::permissions(fixture.temp.path() / "usr/bin/shared", fs::perms::others_write,
                        fs::perm_options::add);
        fs::create_symlink("tool", fixture.temp.path() / "usr/bin/link");
    }

    PackageFixture fixture;
};

TEST_F(CodeSignatureInspectorTest, MapsPackageOwnershipAndChecksumsToTrust) {
    struct Case {
        std::string_view path;
        SigningInfo expected;
    };
    // The first three rows reach one file by three paths and must agree. A folder is invalid
    // without a signer, even though tools:amd64 lists "/bin", which folds to the same place. That
    // differs from loose, a regular file that no package lists, which is unsigned.
    const Case cases[] = {
        {"usr/bin/tool", {Trust::appleIssued, "tools:amd64", std::nullopt}},
        {"bin/tool", {Trust::appleIssued, "tools:amd64", std::nullopt}},
        {"usr/bin/link", {Trust::appleIssued, "tools:amd64", std::nullopt}},
        {"usr/bin/diverted", {Trust::appleIssued, "diverter", std::nullopt}},
        {"usr/bin/altered", {Trust::invalid, "tools:amd64", std::nullopt}},
        {"usr/bin/plain", {Trust::untrusted, "nodigests", std::nullopt}},
        {"usr/bin/shared", {Trust::untrusted, "tools:amd64", std::nullopt}},
        {"usr/bin/loose", {Trust::unsigned_, std::nullopt, std::nullopt}},
        {"usr/bin/missing", {Trust::invalid, std::nullopt, std::nullopt}},
        {"usr/bin", {Trust::invalid, std::nullopt, std::nullopt}},
    };
    const auto inspector = fixture.inspector();
    for (const auto& [path, expected] : cases) {
        EXPECT_EQ(inspector.inspect(fixture.temp / path), expected) << path;
    }
}

TEST_F(CodeSignatureInspectorTest, FileOwnedByAnotherUserIsNotThePlatforms) {
    // One above the current user id is sure to differ from the files' real owner, so a matching
    // digest alone does not earn the platform's trust.
    EXPECT_EQ(fixture.inspector(::geteuid() + 1).inspect(fixture.temp / "usr/bin/tool"),
              (SigningInfo{Trust::untrusted, "tools:amd64", std::nullopt}));
}

TEST_F(CodeSignatureInspectorTest, UnreadablePackagedFileIsInvalidAndKeepsItsPackage) {
    // Others must reach the fixture for the unprivileged reader to get as far as the file.
    fs::permissions(fixture.temp.path(), fs::perms::others_read | fs::perms::others_exec,
                    fs::perm_options::add);
    fs::permissions(fixture.temp.path() / "usr/bin/tool", fs::perms::none, fs::perm_options::replace);
    // Built before the switch of user: the default owner is read from geteuid() here, so it stays
    // the id of the files' owner and does not become nobody's.
    const auto inspector = fixture.inspector();
    // The callback returns one integer, so both results are packed into it: trust times ten, plus
    // one if the package name was kept.
    const auto result = testing::runAsNobody([&] {
        const auto info = inspector.inspect(fixture.temp / "usr/bin/tool");
        return static_cast<std::int64_t>(info.trust) * 10 + (info.signer == "tools:amd64" ? 1 : 0);
    });
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, static_cast<std::int64_t>(Trust::invalid) * 10 + 1);
}

TEST_F(CodeSignatureInspectorTest, EmptyOrMissingDatabaseLeavesEverythingUnsigned) {
    const CodeSignatureInspector inspector({fixture.temp / "nowhere", fixture.temp.path(), ::geteuid()});
    EXPECT_EQ(inspector.inspect(fixture.temp / "usr/bin/tool").trust, Trust::unsigned_);
}

TEST(PackageDatabaseTest, FoldsOnlyFoldersThatLinkIntoUsr) {
    TempDir temp;
    temp.dir("usr/bin");
    temp.dir("usr/lib");
    temp.dir("usr/sbin");
    temp.dir("elsewhere");
    fs::create_directory_symlink("usr/bin", temp.path() / "bin");
    fs::create_directory_symlink("elsewhere", temp.path() / "sbin");
    temp.dir("lib");
    // sbin is a link but leads outside usr, and lib is a real folder, so bin is the one name whose
    // paths get folded.
    EXPECT_EQ(PackageDatabase::mergedFolders(temp.path()), std::vector<std::string>{"bin"});

    const auto database = PackageDatabase::load(temp / "info", temp.path());
    EXPECT_EQ(database.key(temp / "usr/bin/x"), "/usr/bin/x");
    EXPECT_EQ(database.key(temp / "bin/x"), "/usr/bin/x");
    // A prefix has to end at a path separator: "binaries" starts with "bin" but is another folder.
    // The same goes for the root below, where "-other" after its path makes a sibling, which has
    // no key.
    EXPECT_EQ(database.key(temp / "binaries/x"), "/binaries/x");
    EXPECT_EQ(database.key(temp / "lib/x"), "/lib/x");
    EXPECT_EQ(database.key(temp.str() + "-other/usr/bin/x"), std::nullopt);
    EXPECT_EQ(database.key("relative/x"), std::nullopt);
}

// The machine's own database, read only: a packaged shell must come out as the platform's.
TEST(CodeSignatureInspectorSystemTest, PackagedShellOfThisMachineIsThePlatforms) {
    if (!fs::exists("/var/lib/dpkg/info/dash.list") || !fs::exists("/bin/dash"))
        GTEST_SKIP() << "no package database";
    const auto info = CodeSignatureInspector().inspect("/bin/dash");
    EXPECT_EQ(info.trust, Trust::appleIssued);
    EXPECT_EQ(info.signer, "dash");
}

} // namespace
} // namespace sorvane
