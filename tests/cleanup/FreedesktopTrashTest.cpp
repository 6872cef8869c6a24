/*
 * Checks trashing by the freedesktop layout, where an item goes to a "files" folder and a matching
 * ".trashinfo" file records its old path and deletion date. Most cases run on a fixture with its
 * own data folder and read the results back through namesIn and recordedPath. Cases that need
 * fewer rights or extra mounts do their work in a child process and report through a number. The
 * pure naming, encoding and data folder rules are checked directly.
 */
#include <cerrno>
#include <filesystem>
#include <gtest/gtest.h>
#include <sched.h>
#include <set>
#include <string>
#include <string_view>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include "cleanup/FreedesktopTrash.hpp"
#include "tests/support/AsNobody.hpp"
#include "tests/support/CheckedItem.hpp"
#include "tests/support/TempDir.hpp"

namespace sorvane {
namespace {

using testing::checkedItem;
using testing::readFile;
using testing::TempDir;
namespace fs = std::filesystem;

// Uses lstat, so a link counts as present even when its target is gone, as happens to a link whose
// target has been trashed too.
bool exists(const std::string& path) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0;
}

// A missing folder gives the same empty set as an empty one, so comparing with an empty set does
// not prove that the folder exists.
std::set<std::string> namesIn(const std::string& folder) {
    std::set<std::string> names;
    if (!fs::exists(folder)) return names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

// A local date and time as "YYYY-MM-DDThh:mm:ss".
bool isDeletionDate(std::string_view text) {
    // In this pattern "d" stands for one digit and any other character must match itself. Only the
    // form is checked: "9999-99-99T99:99:99" would pass.
    constexpr std::string_view form = "dddd-dd-ddTdd:dd:dd";
    if (text.size() != form.size()) return false;
    for (std::size_t i = 0; i < form.size(); ++i) {
        const bool digit = text[i] >= '0' && text[i] <= '9';
        if (form[i] == 'd' ? !digit : text[i] != form[i]) return false;
    }
    return true;
}

// The info file's "Path=" value, after checking the rest of its form.
std::string recordedPath(const std::string& infoFile) {
    const std::string contents = readFile(infoFile);
    constexpr std::string_view head = "[Trash Info]\nPath=";
    constexpr std::string_view dateKey = "\nDeletionDate=";
    const auto date = contents.find(dateKey);
    // The order of these conditions matters: the date is cut out only after the key was found and
    // a final newline seen. As the key ends in "=", that newline lies after it, so the length
    // cannot underflow.
    const bool wellFormed =
        contents.starts_with(head) && date != std::string::npos && contents.ends_with('\n') &&
        isDeletionDate(std::string_view(contents).substr(date + dateKey.size(),
                                                         contents.size() - 1 - date - dateKey.size()));
    EXPECT_TRUE(wellFormed) << contents;
    // The value is returned still percent-encoded. A malformed file fails the expectation and
    // gives an empty string, so the caller's comparison fails as well instead of stopping the
    // test.
    return wellFormed ? contents.substr(head.size(), date - head.size()) : std::string();
}

class FreedesktopTrashTest : public ::testing::Test {
protected:
    // Members are built in this order, and each one needs the one before: data lies inside tmp,
    // and trash takes data.
    TempDir tmp;
    std::string data = tmp / "data/share";
    FreedesktopTrash trash{data, ::geteuid()};

    std::string files() const { return data + "/Trash/files"; }
    std::string info() const { return data + "/Trash/info"; }
};

TEST_F(FreedesktopTrashTest, MovesFilesFoldersAndLinksIntoANewHomeTrashWithTheirInfo) {
    const std::string file = tmp.write("work/notes.txt", "keep me");
    tmp.file("work/project/src/main.cpp", 10);
    const std::string folder = tmp / "work/project";
    const std::string link = tmp / "work/link";
    fs::create_symlink(file, link);

    // The link goes first, while its target still exists. Trashing the file afterwards succeeds
    // only if the link itself was moved and not what it points to.
    ASSERT_TRUE(trash.trash(checkedItem(link)));
    ASSERT_TRUE(trash.trash(checkedItem(file)));
    ASSERT_TRUE(trash.trash(checkedItem(folder)));

    EXPECT_EQ(namesIn(tmp / "work"), std::set<std::string>{});
    EXPECT_EQ(namesIn(files()), (std::set<std::string>{"notes.txt", "project", "link"}));
    EXPECT_EQ(readFile(files() + "/notes.txt"), "keep me");
    EXPECT_TRUE(fs::is_symlink(files() + "/link"));
    EXPECT_TRUE(exists(files() + "/project/src/main.cpp"));
    EXPECT_EQ(recordedPath(info() + "/notes.txt.trashinfo"), file);
    EXPECT_EQ(recordedPath(info() + "/project.trashinfo"), folder);
    // The mask leaves out the sticky and set-id bits and compares only the rwx bits, which must be
    // 0700.
    EXPECT_EQ((fs::status(data + "/Trash").permissions() & fs::perms::all), fs::perms::owner_all);
}

TEST_F(FreedesktopTrashTest, TakesAFreeNameWhenTheNameIsTakenOrLeftByAnInterruptedTrashing) {
    std::vector<std::string> originals;
    for (const char* folder : {"a", "b", "c"})
        originals.push_back(tmp.write(std::string(folder) + "/report.pdf", folder));
    // An item without an info file is what an interrupted trashing leaves behind. It must block
    // its name even though the info name is free.
    tmp.write("data/share/Trash/files/report.2.pdf", "orphan without info");

    for (const auto& original : originals) ASSERT_TRUE(trash.trash(checkedItem(original)));

    // The first report takes the plain name. The second finds report.pdf taken and report.2.pdf
    // held by the orphan, so it gets 3, and the third gets 4.
    EXPECT_EQ(namesIn(files()),
              (std::set<std::string>{"report.pdf", "report.2.pdf", "report.3.pdf", "report.4.pdf"}));
    EXPECT_EQ(readFile(files() + "/report.2.pdf"), "orphan without info");
    EXPECT_EQ(recordedPath(info() + "/report.pdf.trashinfo"), originals[0]);
    EXPECT_EQ(recordedPath(info() + "/report.3.pdf.trashinfo"), originals[1]);
    EXPECT_EQ(recordedPath(info() + "/report.4.pdf.trashinfo"), originals[2]);
    // Trying the orphan's name must not leave an info file there, as that would tie the orphan to
    // a path it did not come from.
    EXPECT_FALSE(exists(info() + "/report.2.pdf.trashinfo"));
}

TEST_F(FreedesktopTrashTest, RecordsOddNamesPercentEncodedAndKeepsTheirBytes) {
    // Mixes a two-byte UTF-8 letter, a literal percent sign and the byte FF, which is not valid
    // UTF-8. The trashed name keeps these bytes, and only the recorded path is encoded.
    const std::string odd = "caf\xC3\xA9 100% #1\xFF.txt";
    const std::string path = tmp.write("work/" + odd, "x");
    ASSERT_TRUE(trash.trash(checkedItem(path)));
    EXPECT_TRUE(exists(files() + "/" + odd));
    // The folder part goes through encodePath because the temporary path is not known beforehand.
    // The encoding of the name is spelled out, with the percent sign itself as %25.
    EXPECT_EQ(recordedPath(info() + "/" + odd + ".trashinfo"),
              FreedesktopTrash::encodePath(tmp / "work/") + "caf%C3%A9%20100%25%20%231%FF.txt");
}

TEST_F(FreedesktopTrashTest, ShortensALongNameSoItsInfoFileFits) {
    // The name has 240 + 7 = 247 bytes, and ".trashinfo" adds 10. That makes 257, over the usual
    // limit of 255 for one file name, so the kept name must shrink to 245 bytes.
    const std::string name = std::string(240, 'n') + ".tar.gz";
    const std::string path = tmp.write("work/" + name, "x");
    ASSERT_TRUE(trash.trash(checkedItem(path)));
    const auto trashed = namesIn(files());
    ASSERT_EQ(trashed.size(), 1U);
    const std::string kept = *trashed.begin();
    EXPECT_EQ(kept.size() + std::string(".trashinfo").size(), 255U);
    EXPECT_TRUE(kept.ends_with(".gz"));
    // Only the name inside the trash is shortened. The record keeps the full original name,
    // without which the item could not be put back as it was.
    EXPECT_EQ(recordedPath(info() + "/" + kept + ".trashinfo"), tmp / ("work/" + name));
}

TEST_F(FreedesktopTrashTest, LeavesWhatItCannotMoveAndNoInfoFileBehind) {
    // An item that is gone by the time it is trashed is reported as changed, with ENOENT and its
    // path in the text. The root folder is refused with EINVAL.
    EXPECT_EQ(trash.trash(checkedItem(tmp / "missing.txt")).error(),
              TrashError::changed(ENOENT, tmp / "missing.txt changed since it was checked"));
    EXPECT_EQ(trash.trash(checkedItem("/")).error().code, EINVAL);

    // A folder the user may not change: the refusal is a permission refusal, and the item stays.
    const std::string locked = tmp.write("shared/locked/file.txt", "x");
    // Other users need the execute bit here to reach anything below, including the folder prepared
    // for them.
    fs::permissions(tmp.path(), fs::perms::owner_all | fs::perms::others_exec);
    fs::permissions(tmp / "shared", fs::perms::owner_all | fs::perms::others_all);
    // Others may list and enter this folder but not write to it. Moving a file out changes its
    // folder, so the move is refused whatever the file's own mode is.
    fs::permissions(tmp / "shared/locked",
                    fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    // This lies in the folder open to all users, so the trash itself can be created and the
    // refusal comes from the item's folder.
    const std::string nobodyData = tmp / "shared/data";
    // The child answers 0 for a permission refusal, 1 if the item was trashed after all, and 2 for
    // any other error.
    const auto outcome = testing::runAsNobody([&]() -> std::int64_t {
        const auto result = FreedesktopTrash(nobodyData, 65534).trash(checkedItem(locked));
        if (result) return 1;
        return result.error().isPermissionRefusal() ? 0 : 2;
    });
    EXPECT_EQ(outcome, 0);
    EXPECT_TRUE(exists(locked));
    EXPECT_EQ(namesIn(nobodyData + "/Trash/info"), std::set<std::string>{});
}

TEST(FreedesktopTrashNames, EncodeAndCandidateNames) {
    // Slashes, letters, digits and the marks - _ . ~ stay as they are. The other characters tried
    // become a percent sign with two upper-case hex digits, so a space turns into %20.
    EXPECT_EQ(FreedesktopTrash::encodePath("/home/u/a-b_c.d~e/F 9"), "/home/u/a-b_c.d~e/F%209");
    EXPECT_EQ(FreedesktopTrash::encodePath("/x/?&=+:@"), "/x/%3F%26%3D%2B%3A%40");

    // The first attempt keeps the name, and later ones put their number before the last extension,
    // so a.tar.gz becomes a.tar.2.gz. A leading dot does not start an extension, so .bashrc gets
    // its number at the end.
    const struct {
        const char* name;
        int attempt;
        const char* expected;
    } cases[] = {
        {"photo.jpg", 1, "photo.jpg"}, {"photo.jpg", 2, "photo.2.jpg"}, {"notes", 3, "notes.3"},
        {".bashrc", 2, ".bashrc.2"},   {"a.tar.gz", 2, "a.tar.2.gz"},   {"x.", 2, "x.2."},
    };
    for (const auto& c : cases) EXPECT_EQ(FreedesktopTrash::candidateName(c.name, c.attempt), c.expected);

    // Cut between characters, never inside one.
    std::string accents;
    // These are 125 letters of two bytes, 250 in all. With 245 bytes allowed and two used by ".2",
    // 243 remain, which would split a letter, so the cut falls at 242.
    for (int i = 0; i < 125; ++i) accents += "\xC3\xA9";
    const std::string cut = FreedesktopTrash::candidateName(accents, 2);
    EXPECT_EQ(cut.size(), 242U + 2U);
    EXPECT_TRUE(cut.ends_with("\xC3\xA9.2"));
}

TEST(FreedesktopTrashData, FollowsXdgDataHomeThenHome) {
    const char* savedData = std::getenv("XDG_DATA_HOME");
    const char* savedHome = std::getenv("HOME");
    // The values are copied because the setenv calls below may invalidate the pointers. After that
    // the pointers serve only to tell unset from set.
    const std::string keepData = savedData ? savedData : "";
    const std::string keepHome = savedHome ? savedHome : "";

    ::setenv("XDG_DATA_HOME", "/tmp/elsewhere/data", 1);
    ::setenv("HOME", "/tmp/elsewhere/home", 1);
    // An absolute XDG_DATA_HOME wins over HOME. A relative one is ignored just like a missing one,
    // and both lead to .local/share under HOME.
    EXPECT_EQ(FreedesktopTrash::currentDataHome(), "/tmp/elsewhere/data");
    ::setenv("XDG_DATA_HOME", "relative/data", 1);
    EXPECT_EQ(FreedesktopTrash::currentDataHome(), "/tmp/elsewhere/home/.local/share");
    ::unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(FreedesktopTrash::currentDataHome(), "/tmp/elsewhere/home/.local/share");

    // The checks above are EXPECT and not ASSERT, so a failed one still reaches this point and
    // later tests get their environment back.
    savedData ? ::setenv("XDG_DATA_HOME", keepData.c_str(), 1) : ::unsetenv("XDG_DATA_HOME");
    savedHome ? ::setenv("HOME", keepHome.c_str(), 1) : ::unsetenv("HOME");
}

// Mounts happen in a private mount namespace of a child, so nothing leaks into the machine.
TEST(FreedesktopTrashMounts, UsesTheTrashOfTheItemsOwnMountAndTrustsOnlyOwnFolders) {
    TempDir tmp;
    const std::string data = tmp / "data";
    const std::string drive = tmp.dir("drive");
    const std::string other = tmp.dir("other");
    // Kept apart from the step numbers 1 to 6, so the parent can tell a machine without mount
    // rights from a failed check.
    constexpr std::int64_t kCannotMount = 100;

    int status = 0;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child leaves through _exit, which skips the destructors, so the temporary folder stays
    // the parent's to delete. Expectations that fail in here do not reach the parent, hence the
    // numbered results.
    if (child == 0) {
        const auto run = [&]() -> int {
            // A new namespace may still share mount events with the old one. Making the whole tree
            // private stops the mounts below from spreading back.
            if (::unshare(CLONE_NEWNS) != 0 ||
                ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
                return kCannotMount;
            if (::mount("tmpfs", drive.c_str(), "tmpfs", 0, nullptr) != 0 ||
                ::mount("tmpfs", other.c_str(), "tmpfs", 0, nullptr) != 0) {
                return kCannotMount;
            }
            const FreedesktopTrash trash(data, ::geteuid());
            const std::string uid = std::to_string(::geteuid());

            // No shared trash: ".Trash-<uid>", with a path relative to the mount's top folder.
            fs::create_directories(drive + "/music/old");
            tmp.write("drive/music/old/song.ogg", "x");
            if (!trash.trash(checkedItem(drive + "/music/old/song.ogg"))) return 1;
            if (!exists(drive + "/.Trash-" + uid + "/files/song.ogg") ||
                recordedPath(drive + "/.Trash-" + uid + "/info/song.ogg.trashinfo") != "music/old/song.ogg") {
                return 2;
            }
            // An item on another mount must not create the home trash, as moving it there would
            // mean copying across file systems.
            if (exists(data)) return 3;

            // A sticky shared ".Trash" gets a folder per user.
            fs::create_directory(drive + "/.Trash");
            ::chmod((drive + "/.Trash").c_str(), 01777);
            tmp.write("drive/clip.mp4", "x");
            if (!trash.trash(checkedItem(drive + "/clip.mp4")) ||
                !exists(drive + "/.Trash/" + uid + "/files/clip.mp4"))
                return 4;

            // A ".Trash" without the sticky bit and a ".Trash-<uid>" that is a link are not trusted.
            fs::create_directory(other + "/.Trash");
            fs::create_directory(other + "/decoy");
            fs::create_directory_symlink(other + "/decoy", other + "/.Trash-" + uid);
            tmp.write("other/doc.txt", "x");
            // With both candidate folders refused, trashing must fail and leave the document where
            // it is, not fall back to the home trash.
            if (trash.trash(checkedItem(other + "/doc.txt")) || !exists(other + "/doc.txt")) return 5;
            if (!namesIn(other + "/decoy").empty() || !namesIn(other + "/.Trash").empty()) return 6;
            return 0;
        };
        ::_exit(run());
    }
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child killed by a signal has no exit status, so a crash fails here and is not mistaken for
    // a result.
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == kCannotMount) GTEST_SKIP() << "mounts are not possible here";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

} // namespace
} // namespace sorvane
