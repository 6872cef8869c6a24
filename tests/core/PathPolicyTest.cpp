/*
 * Pins which paths a PathPolicy built by forHome denies on macOS and Linux, and which path
 * deniedMatch reports for each denial. The table tests build a policy for one home and hand it to
 * expectCases, which parses every path for the given platform and compares the reported match. Two
 * kinds of denial have to be told apart: a protected subtree covers whatever lies below it, while
 * other entries cover just the path itself and leave its contents to later checks. The remaining
 * tests cover localised folders read from a config file, homes in unusual places and the
 * consistency of the fixed lists.
 */
#include <algorithm>
#include <gtest/gtest.h>
#include <optional>
#include <span>
#include <string>

#include "core/Denylist.hpp"
#include "core/PathPolicy.hpp"
#include "tests/support/TempDir.hpp"

namespace sorvane {
namespace {

struct Case {
    std::string path;
    // Empty: allowed; "*": denied by one of several entries (which one is not fixed); else the reported path.
    std::string reported;
};

// An ASSERT in here leaves this helper but not the calling test: the remaining rows of that table
// are skipped, and the caller goes on with its next statement.
void expectCases(const PathPolicy& policy, std::span<const Case> cases, PathPlatform platform) {
    for (const auto& c : cases) {
        const auto path = CanonicalPath::parse(c.path, platform);
        ASSERT_TRUE(path) << c.path;
        // The reported path depends on the kind of entry. Inside a protected subtree it is the top
        // of that tree, so /Users/alice/.ssh/known_hosts reports /Users/alice/.ssh. For a folder
        // denied by its place, such as /Users/bob, it is the folder itself.
        const auto match = policy.deniedMatch(*path);
        if (c.reported.empty()) {
            EXPECT_FALSE(match) << c.path << " denied by " << match.value_or(CanonicalPath{});
        } else {
            ASSERT_TRUE(match) << c.path;
            if (c.reported != "*") {
                EXPECT_EQ(match->description(), c.reported) << c.path;
            }
        }
    }
}

// Letter case is ignored when matching, but a list entry is reported in its own spelling:
// /users/ALICE/library/CACHES reports /Users/alice/Library/Caches. Parsing for macOS also turns
// /tmp into /private/tmp before the match. A library or keychain extension has to match as a
// whole, so x.keychain-dbx is allowed.
TEST(PathPolicy, MacListsForAHomeUnderUsers) {
    const auto policy = PathPolicy::forHome("/Users/alice", PathPlatform::macOS);
    ASSERT_TRUE(policy);
    // forHome adds no allowed roots; whoever uses the policy for validation has to append them.
    EXPECT_TRUE(policy->allowedRoots.empty());
    const Case cases[] = {
        {"/Users/alice", "*"},
        {"/Users/alice/Library", "*"},
        {"/Users/alice/Library/Caches", "/Users/alice/Library/Caches"},
        {"/users/ALICE/library", "*"},
        {"/users/ALICE/library/CACHES", "/Users/alice/Library/Caches"},
        {"/Users/alice/.ssh/known_hosts", "/Users/alice/.ssh"},
        {"/Users/alice/Library/Keychains/login.keychain-db", "/Users/alice/Library/Keychains"},
        {"/Users/bob", "/Users/bob"},
        {"/Volumes/Backup", "/Volumes/Backup"},
        {"/private/var/db", "/private/var/db"},
        {"/Users/alice/Pictures/Photos Library.photoslibrary/database/x",
         "/Users/alice/Pictures/Photos Library.photoslibrary/database/x"},
        {"/tmp/Old.PhotosLibrary", "/private/tmp/Old.PhotosLibrary"},
        {"/Users/alice/Music/x.musiclibrary", "/Users/alice/Music/x.musiclibrary"},
        {"/Users/alice/Library/Caches/SomeApp", ""},
        {"/Users/bob/Library/Caches/x", ""},
        {"/Volumes/Backup/old/file", ""},
        {"/Library/Caches/x", ""},
        {"/private/var/folders/x", ""},
        {"/tmp/x.keychain-dbx", ""},
        {"/tmp/x", ""},
    };
    expectCases(*policy, cases, PathPlatform::macOS);
    // Folders that contain a denied entry: which entry is reported is not fixed.
    for (const auto* text : {"/", "/Users", "/Library", "/private/var", "/System/Volumes/Data/Users"}) {
        EXPECT_TRUE(policy->deniedMatch(CanonicalPath::parse(text, PathPlatform::macOS).value())) << text;
    }
}

// The table pairs each folder denied as itself with something allowed inside it: /var/cache is
// denied and /var/cache/man is not. /var/cache/apt shows the other kind, since a package file deep
// below it is still denied and reports /var/cache/apt.
TEST(PathPolicy, LinuxListsProtectSystemTreesHomesAndCredentials) {
    // The platform argument is left out, so this also exercises the default of forHome, against
    // paths that are parsed as gnuLinux below.
    const auto policy = PathPolicy::forHome("/home/alice");
    ASSERT_TRUE(policy);
    const Case cases[] = {
        {"/home/alice", "*"},
        {"/home/alice/.cache", "/home/alice/.cache"},
        {"/home/alice/.config", "/home/alice/.config"},
        {"/home/alice/.local/share", "*"},
        {"/home/alice/.local/share/Trash/files", "/home/alice/.local/share/Trash/files"},
        {"/home/alice/.ssh/id_ed25519", "/home/alice/.ssh"},
        {"/home/alice/.SSH/id_ed25519", "/home/alice/.ssh"}, // folding only makes deny checks stricter
        {"/home/alice/.gnupg", "/home/alice/.gnupg"},
        {"/home/alice/.local/share/keyrings/login.keyring", "/home/alice/.local/share/keyrings"},
        {"/home/alice/.pki/nssdb/cert9.db", "/home/alice/.pki"},
        {"/home/alice/.thunderbird/x.default/Mail", "/home/alice/.thunderbird"},
        {"/home/alice/Videos", "/home/alice/Videos"},
        {"/home/alice/Desktop", "/home/alice/Desktop"},
        {"/home/bob", "/home/bob"},
        {"/media/alice", "/media/alice"},
        {"/mnt/disk", "/mnt/disk"},
        {"/run/media/alice", "/run/media/alice"},
        {"/etc/passwd", "/etc"},
        {"/ETC/passwd", "/etc"},
        {"/usr/lib/x", "/usr"},
        {"/boot/vmlinuz", "/boot"},
        {"/proc/1", "/proc"},
        {"/var/lib/dpkg/status", "/var/lib"},
        {"/var/cache", "/var/cache"},
        {"/var/cache/apt", "/var/cache/apt"},
        {"/var/cache/apt/archives/x.deb", "/var/cache/apt"},
        {"/var/cache/debconf", "/var/cache/debconf"},
        {"/var/log/journal/abc/system.journal", "/var/log/journal"},
        {"/var/log/wtmp", "/var/log/wtmp"},
        {"/var/log/dpkg.log", "/var/log/dpkg.log"},
        {"/var/spool/cron", "/var/spool"},
        {"/tmp", "/tmp"},
        // The macOS entries stay.
        {"/Library/Caches", "/Library/Caches"},
        {"/Users/bob", "/Users/bob"},
        {"/home/alice/Library/Keychains/x", "/home/alice/Library/Keychains"},
        {"/home/alice/Pictures/a.photoslibrary", "/home/alice/Pictures/a.photoslibrary"},
        // Allowed by the policy (the allowed roots decide).
        {"/home/alice/.cache/thumbnails", ""},
        {"/home/alice/.config/Code/Cache", ""},
        {"/home/alice/.local/share/Trash/files/old.txt", ""},
        {"/home/bob/.cache/x", ""},
        {"/media/alice/USB/x", ""},
        {"/var/cache/man", ""},
        {"/var/log/syslog.1", ""},
        {"/var/tmp/x", ""},
        {"/tmp/x", ""},
        {"/private/var/folders/x", ""},
    };
    expectCases(*policy, cases, PathPlatform::gnuLinux);
    for (const auto* text : {"/", "/home", "/var", "/var/log", "/run", "/run/media", "/media", "/mnt"}) {
        EXPECT_TRUE(policy->deniedMatch(CanonicalPath::parse(text).value())) << text;
    }
}

// The localised folders of a German desktop are denied as whole paths like the English ones, and are the
// user's own work.
TEST(PathPolicy, LocalisedUserFoldersCountLikeTheEnglishOnes) {
    testing::TempDir home;
    // This file has to be written before forHome runs, because the localised names come from it.
    // $HOME in it must resolve to the home passed to forHome, or the paths built from the
    // temporary folder would not match.
    home.write(".config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n"
                                         "XDG_DOWNLOAD_DIR=\"$HOME/Herunterladen\"\n"
                                         "XDG_TEMPLATES_DIR=\"$HOME/Vorlagen\"\n");
    const auto policy = PathPolicy::forHome(home.str(), PathPlatform::gnuLinux);
    ASSERT_TRUE(policy);
    const auto path = [&](const std::string& relative) { return *CanonicalPath::parse(home / relative); };
    // Documents is in the list although the config names Dokumente instead: the English names stay
    // denied next to the localised ones.
    for (const char* folder : {"Dokumente", "Herunterladen", "Vorlagen", "Documents"})
        EXPECT_EQ(policy->deniedMatch(path(folder)), path(folder)) << folder;
    // The denial covers the folder alone, so a document inside it has no match.
    EXPECT_FALSE(policy->deniedMatch(path("Dokumente/Entwurf.odt")));
    const auto& personal = policy->personalFolders;
    EXPECT_NE(std::ranges::find(personal, path("Dokumente")), personal.end());
    // The download folder is denied like the others but does not count as personal, so
    // personalFolders must not be filled from everything the config names.
    EXPECT_EQ(std::ranges::find(personal, path("Herunterladen")), personal.end());
}

TEST(PathPolicy, HomeOutsideTheUsualPlaces) {
    const auto rootHome = PathPolicy::forHome("/", PathPlatform::macOS);
    ASSERT_TRUE(rootHome);
    // With / as home the entries become top-level paths. Desktop lands in deniedPaths, which
    // protects the folder itself, and .ssh in deniedSubtrees, which protects its contents too.
    EXPECT_TRUE(
        rootHome->deniedPaths.contains(CanonicalPath::parse("/Desktop", PathPlatform::macOS).value()));
    EXPECT_TRUE(
        rootHome->deniedSubtrees.contains(CanonicalPath::parse("/.ssh", PathPlatform::macOS).value()));

    const auto helper = PathPolicy::forHome("/var/empty", PathPlatform::macOS);
    ASSERT_TRUE(helper);
    // Home and expected path are both parsed as macOS, so whatever the parser does to the /var
    // prefix happens on both sides.
    EXPECT_TRUE(helper->deniedPaths.contains(
        CanonicalPath::parse("/var/empty/Library/Caches", PathPlatform::macOS).value()));

    // A home that does not parse gives back the parser's error and no policy, so a caller cannot
    // go on with lists built from a bad home.
    EXPECT_EQ(PathPolicy::forHome("home/alice").error(), CanonicalPath::ParseError::relative);
    EXPECT_EQ(PathPolicy::forHome("").error(), CanonicalPath::ParseError::empty);
    EXPECT_EQ(PathPolicy::forHome("/home/../root").error(), CanonicalPath::ParseError::dotComponent);
}

// Every fixed entry must parse as written, and a folder that holds a protected tree must itself be denied,
// or deleting the folder would take the tree with it.
TEST(PathPolicy, EveryListEntryParsesAndEveryProtectedTreeHasDeniedAncestors) {
    // The Linux policy carries macOS entries as well, so the lists are parsed under both platforms
    // and not just under their own.
    for (const auto platform : {PathPlatform::gnuLinux, PathPlatform::macOS}) {
        for (const auto list : {std::span<const std::string_view>(Denylist::systemPaths),
                                std::span<const std::string_view>(Denylist::deniedChildren),
                                std::span<const std::string_view>(Denylist::linuxSystemPaths),
                                std::span<const std::string_view>(Denylist::linuxSystemSubtrees),
                                std::span<const std::string_view>(Denylist::linuxDeniedChildren)}) {
            for (const auto text : list) {
                const auto path = CanonicalPath::parse(text, platform);
                ASSERT_TRUE(path) << text;
                // The text is compared on gnuLinux alone, because parsing for macOS may rewrite a
                // path, as it does with /tmp.
                if (platform == PathPlatform::gnuLinux) {
                    EXPECT_EQ(path->description(), text);
                }
            }
        }
        const auto policy = PathPolicy::forHome("/home/alice", platform);
        ASSERT_TRUE(policy);
        // Take /home/alice/.ssh: /home/alice and /home have to be denied too. A new subtree entry
        // therefore needs a denied entry for each folder above it, or this loop fails.
        for (const auto& tree : policy->deniedSubtrees) {
            for (const auto& prefix : tree.prefixes()) {
                EXPECT_TRUE(policy->deniedMatch(prefix)) << prefix << " holds " << tree;
            }
        }
        // Folders whose direct children are denied need the same care, since removing such a
        // folder would remove those children with it.
        for (const auto& folder : policy->deniedChildrenOf) {
            for (const auto& prefix : folder.prefixes())
                EXPECT_TRUE(policy->deniedMatch(prefix)) << prefix;
        }
    }
}

} // namespace
} // namespace sorvane
