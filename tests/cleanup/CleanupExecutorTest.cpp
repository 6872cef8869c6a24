/*
 * Exercises CleanupExecutor against real temporary folders: each test lays out files, hands run()
 * a list of items with their modes, and compares the removed counts, byte totals and ordered skip
 * reasons with what is left on disk. The collaborators are doubles around real behaviour: trash
 * folders that log or interfere, a file system with altered answers, and recorders for the helper,
 * the flatpak command and the package service. The fixture owns them and executor() shares them
 * with the object under test, so a test must set its hooks before calling run(). Tests needing
 * mounts, another user or file attributes isolate or skip themselves.
 */
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <sched.h>
#include <set>
#include <string>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "cleanup/CleanupExecutor.hpp"
#include "cleanup/FreedesktopTrash.hpp"
#include "cleanup/UninstallPlanner.hpp"
#include "core/FileIdentity.hpp"
#include "scanning/DebianPackages.hpp"
#include "scanning/ProgramFolder.hpp"
#include "tests/support/AsNobody.hpp"
#include "tests/support/DpkgStatus.hpp"
#include "tests/support/PrivateMounts.hpp"
#include "tests/support/SameInode.hpp"
#include "tests/support/TempDir.hpp"

namespace sorvane {

// GoogleTest finds this printer by argument-dependent lookup, so it has to sit in the namespace of
// CleanupResult; moved into the unnamed namespace below, it would no longer be found and failed
// comparisons would print Skip as raw bytes.
void PrintTo(const CleanupResult::Skip& skip, std::ostream* out) {
    *out << skip.path << " (" << skip.reason << ")";
}

namespace {

using testing::readFile;
using testing::remakeInPlace;
using testing::TempDir;
using Mode = CleanupItem::Mode;
using Skips = std::vector<CleanupResult::Skip>;
namespace fs = std::filesystem;

// Uses lstat, so a link counts as existing even when its target is missing. A failure of any kind,
// such as a folder that may not be entered, reads as "does not exist".
bool exists(const std::string& path) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0;
}

// Disk space taken, not file length: st_blocks counts units of 512 bytes, so a 5000-byte file on 4
// KiB blocks gives 16 * 512 = 8192. Links are measured as themselves. A missing path fails the
// test and yields 0, so sizes have to be read before the run that deletes the file.
std::int64_t blocksOf(const std::string& path) {
    struct stat status {};
    EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
    return static_cast<std::int64_t>(status.st_blocks) * 512;
}

// Moves what it is given into a folder of its own, and refuses the paths it is told to.
class FolderTrash final : public Trashing {
public:
    // The folder is made up front because rename() in trash() needs an existing parent. It must
    // lie on the same file system as the items, since a rename cannot cross from one to another.
    explicit FolderTrash(std::string folder) : folder_(std::move(folder)) { fs::create_directories(folder_); }

    // The errno each refused path fails with.
    std::map<std::string, int> refuse;

    // The path is logged before anything can fail, so calls() also lists refused items. The length
    // of that log then names the moved file: the first call moves to "1", the third to "3", even
    // if the second was refused, and two items with equal names never collide.
    std::expected<void, TrashError> trash(const ValidatedPath& item, const Recheck& recheck) const override {
        const std::string path = item.path.description();
        calls_.push_back(path);
        // A refusal returns before the rename, so the item stays in its place and only the errno
        // travels back to the executor.
        if (const auto refused = refuse.find(path); refused != refuse.end())
            return std::unexpected(TrashError::system(refused->second, "refused"));
        const std::string there = folder_ + "/" + std::to_string(calls_.size());
        fs::rename(path, there);
        // The recheck gets the new location, as the item no longer lies at its old path. An empty
        // recheck counts as consent; one that says no has the move undone before the error is
        // returned.
        if (recheck && !recheck(there)) {
            fs::rename(there, path);
            return std::unexpected(TrashError::changed(0, "put back"));
        }
        return {};
    }
    [[nodiscard]] const std::vector<std::string>& calls() const { return calls_; }

private:
    std::string folder_;
    // Mutable because trash() is const in the interface, yet has to record each call.
    mutable std::vector<std::string> calls_;
};

// Stands in for the helper: records each request and gives the reply it was set up with.
struct FakeHelper {
    // An empty optional stands for no answer at all, which differs from the default: a well-formed
    // answer that mentions no item.
    std::optional<HelperResponse> reply = HelperResponse::items({});
    std::vector<HelperRequest> requests;

    // The returned function keeps a pointer to this object, so the helper must outlive the
    // executor holding it. The reply is read when a request arrives, not when call() is made, so a
    // test may change it between runs.
    CleanupExecutor::HelperCall call() {
        return [this](const HelperRequest& request) {
            requests.push_back(request);
            return reply;
        };
    }
};

// The real file system, with answers changed for chosen paths: the flags, devices and failures the machine
// cannot produce on demand, and a change made right after a path was first looked at.
class HookedFileSystem final : public FileSystem {
public:
    // Paths are matched as exact strings: the key must be spelled just as the executor asks for
    // it, or the real answer comes through unchanged.
    std::map<std::string, FileSystemError> errors;
    std::map<std::string, std::uint32_t> flags;
    std::map<std::string, std::uint64_t> devices;
    // Mutable since stat() is const but uses up the hook it runs.
    mutable std::map<std::string, std::function<void()>> afterFirstStat;

    std::expected<FileStat, FileSystemError> stat(const std::string& path) const override {
        // A planted error wins over everything else: the real file is not looked at and no hook
        // runs for that path.
        if (const auto error = errors.find(path); error != errors.end())
            return std::unexpected(error->second);
        auto status = real_.stat(path);
        if (status) {
            // Flags are added to the real ones, whereas the device number replaces the real one.
            // Both apply only if the real stat succeeded.
            if (const auto flag = flags.find(path); flag != flags.end()) status->flags |= flag->second;
            if (const auto device = devices.find(path); device != devices.end())
                status->device = device->second;
        }
        // The status was already read above, so the caller receives the state from before the
        // action. The hook is moved out and erased first: it runs once, the action may stat the
        // same path without calling itself again, and the function is not destroyed while running.
        if (const auto hook = afterFirstStat.find(path); hook != afterFirstStat.end()) {
            const auto action = std::move(hook->second);
            afterFirstStat.erase(hook);
            action();
        }
        return status;
    }
    std::expected<std::vector<std::string>, FileSystemError>
    listDirectory(const std::string& path) const override {
        // Listings come through unaltered; a planted answer shows only once the entry itself is
        // looked at with stat().
        return real_.listDirectory(path);
    }

private:
    RealFileSystem real_;
};

// The real Trash, with something done to the moved item before it is looked at again: what a program saving
// into the folder, or the user, may do in that moment.
class MeanwhileTrash final : public Trashing {
public:
    // The effective user id goes to the real Trash, so it works as the user running the test.
    MeanwhileTrash(std::string dataHome, std::function<void(const std::string& there)> meanwhile)
        : real_(std::move(dataHome), ::geteuid()), meanwhile_(std::move(meanwhile)) {}

    std::expected<void, TrashError> trash(const ValidatedPath& item, const Recheck& recheck) const override {
        // Wraps the caller's recheck so that the interference comes first and the check sees its
        // outcome. The reverse order would let the change slip in after the check. With no recheck
        // given, the wrapper agrees to the move.
        return real_.trash(item, [&](const std::string& there) {
            if (meanwhile_) meanwhile_(there);
            return !recheck || recheck(there);
        });
    }

private:
    FreedesktopTrash real_;
    std::function<void(const std::string&)> meanwhile_;
};

// A trash item as the uninstaller lists it: what its path is now and, for a folder, what it holds.
CleanupItem listed(const std::string& path) {
    // The identity and fingerprint are taken at this moment, so a test that wants a change noticed
    // calls this first and alters the path afterwards. The size of one byte is only a filler.
    CleanupItem item{path, UninstallPlanner::parentText(path), ByteCount{1}, CleanupItem::Mode::trash};
    item.identity = FileIdentity::of(path);
    // symlink_status keeps a link to a folder from being treated as a folder, so such an item gets
    // no fingerprint.
    if (fs::is_directory(fs::symlink_status(path))) item.fingerprint = ProgramFolder::fingerprint(path);
    return item;
}

// A folder that cannot be opened gives an empty set, the same as one without entries. Expectations
// of emptiness therefore hold too when the Trash folders were never made.
std::set<std::string> namesIn(const std::string& folder) {
    std::set<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error))
        names.insert(entry.path().filename().string());
    return names;
}

// The cancellation question passed to run(): true would mean stop, so this lets the run go to its
// end.
const std::function<bool()> kNever = [] { return false; };

// GoogleTest builds a new fixture for each test, so hooks, logs and files never carry over from
// one to the next. Members are initialised in the order written: tmp comes first because the paths
// and the trash below it are made from it, and it is destroyed last.
class CleanupExecutorTest : public ::testing::Test {
protected:
    TempDir tmp;
    std::string home = tmp.dir("home");
    std::string app = tmp.dir("home/.cache/app");
    std::shared_ptr<FolderTrash> trash = std::make_shared<FolderTrash>(tmp / "trashed");
    std::shared_ptr<HookedFileSystem> files = std::make_shared<HookedFileSystem>();
    FakeHelper helper;

    // The file system and trash are shared, so a test can still plant errors or read the log after
    // the executor exists. With withHelper false the call is an empty function, meaning there is
    // no helper to ask at all.
    CleanupExecutor executor(bool dryRun = false, bool withHelper = true) {
        return {home, files, trash, dryRun, withHelper ? helper.call() : CleanupExecutor::HelperCall{}};
    }
    // The root of the item is the app folder, the place the path is expected to lie in. The size
    // is what the listing claims and need not match the file, which lets tests tell listed sizes
    // from measured ones.
    CleanupItem local(const std::string& relative, Mode mode, std::int64_t size = 0) const {
        return {app + "/" + relative, app, ByteCount{size}, mode};
    }
    // The root stays /var/cache even for the /var/log paths some tests pass; what happens to these
    // items is decided by the helper's reply.
    static CleanupItem helperItem(std::string path) {
        return {std::move(path), "/var/cache", ByteCount{1}, Mode::helper};
    }
};

// The helper must not be bothered either: with no items, not even an empty request goes out.
TEST_F(CleanupExecutorTest, AnEmptyListDoesNothing) {
    const auto result = executor().run({}, kNever);
    EXPECT_EQ(result.removedItems, 0);
    EXPECT_EQ(result.freedBytes, 0);
    EXPECT_TRUE(result.skipped.empty());
    EXPECT_TRUE(helper.requests.empty());
}

// Helper items are interleaved with local ones on purpose, to show that they are gathered into one
// request while the local items are handled directly. The listed sizes are deliberately wrong, 500
// for a 10-byte file and 1 for a whole folder, so the totals reveal which source each one uses.
TEST_F(CleanupExecutorTest, TrashesDeletesAndSendsHelperItemsInOneRequestAfterTheRest) {
    tmp.file("home/.cache/app/old.log", 10);
    // Both files are measured before the run, since the walk deletes them and there would be
    // nothing left to ask.
    const std::string a = tmp.file("home/.cache/app/tmp/a.bin", 5000);
    const std::string b = tmp.file("home/.cache/app/tmp/sub/b.bin", 9000);
    // The folders go too, and their own blocks with them.
    const std::int64_t walked =
        blocksOf(a) + blocksOf(b) + blocksOf(app + "/tmp") + blocksOf(app + "/tmp/sub");
    // The answers come in the opposite order to the request, so they can only be matched by path.
    // The double slash is kept as it was sent, as the match is on the text of the path.
    helper.reply = HelperResponse::items(
        {{"/var/log/y", true, 100, std::nullopt}, {"//var/cache/x", false, 0, "denied(/var/cache)"}});

    const auto result = executor().run({helperItem("//var/cache/x"), local("old.log", Mode::trash, 500),
                                        helperItem("/var/log/y"), local("tmp", Mode::delete_, 1)},
                                       kNever);

    // old.log, the tmp folder and /var/log/y; the folder counts as one item however many entries
    // it held.
    EXPECT_EQ(result.removedItems, 3);
    // What went to the Trash is still on the disk: it is counted apart from what was freed.
    EXPECT_EQ(result.freedBytes, walked + 100);
    // The trash total uses the listed 500, not the 10 bytes in the file, while the deleted folder
    // above is counted by its measured blocks and not by its listed 1.
    EXPECT_EQ(result.trashedBytes, 500);
    // One of the three removed went to the Trash; the rest were deleted.
    EXPECT_EQ(result.trashedItems, 1);
    EXPECT_EQ(result.skipped, (Skips{{"//var/cache/x", "denied(/var/cache)"}}));
    EXPECT_EQ(trash->calls(), std::vector<std::string>{app + "/old.log"});
    EXPECT_FALSE(exists(app + "/old.log"));
    EXPECT_FALSE(exists(app + "/tmp"));
    // An assertion rather than an expectation, because the next line reads the first element and
    // must not be reached when there is none.
    ASSERT_EQ(helper.requests.size(), 1U);
    EXPECT_EQ(helper.requests[0], HelperRequest::removeItems({"//var/cache/x", "/var/log/y"}, false));
}

// The dry run still validates, walks and asks the helper, with the dry-run flag set in the
// request. The default reply names no item, which is why the helper's item ends up among the
// skipped.
TEST_F(CleanupExecutorTest, ADryRunCountsChecksAndWalksButChangesNothing) {
    const std::string log = tmp.file("home/.cache/app/old.log", 10);
    const std::string a = tmp.file("home/.cache/app/tmp/a.bin", 5000);
    const std::string outside = tmp.file("elsewhere/keep.txt", 10);

    const auto result = executor(true).run({local("old.log", Mode::trash, 500),
                                            {outside, app, ByteCount{7}, Mode::trash},
                                            local("tmp", Mode::delete_),
                                            helperItem("/var/cache/x")},
                                           kNever);

    EXPECT_EQ(result.removedItems, 2);
    // Measured after the run, which works only because nothing was deleted. The sum covers the
    // file and its folder, as a real walk would free both.
    EXPECT_EQ(result.freedBytes, blocksOf(a) + blocksOf(app + "/tmp"));
    EXPECT_EQ(result.trashedBytes, 500);
    EXPECT_EQ(result.trashedItems, 1);
    // The refusal by the local check is listed before the helper's, though a different item stands
    // between them, because the helper is asked last.
    EXPECT_EQ(result.skipped, (Skips{{outside, "not-allowed"}, {"/var/cache/x", "helper"}}));
    EXPECT_TRUE(exists(log) && exists(a) && exists(outside));
    EXPECT_TRUE(trash->calls().empty());
    ASSERT_EQ(helper.requests.size(), 1U);
    EXPECT_EQ(helper.requests[0], HelperRequest::removeItems({"/var/cache/x"}, true));
}

// All the cases go through a single run, which also shows that one refused item does not stop
// those after it.
TEST_F(CleanupExecutorTest, RefusedValidationsCarryTheirWords) {
    for (const char* name : {"denied-error", "other-error", "restricted", "immutable", "moved"})
        tmp.file("home/.cache/app/" + std::string(name), 1);
    tmp.file("home/.ssh/id_ed25519", 1);
    tmp.file("home/.cache/real/inside.txt", 1);
    // A link inside the allowed folder that leads to a neighbouring one: the text of
    // link/inside.txt lies below the root, but the file it reaches does not.
    fs::create_directory_symlink(tmp / "home/.cache/real", app + "/link");
    const std::string outside = tmp.file("elsewhere/file.txt", 1);
    // The two planted errors differ in kind: permissionDenied has its own word, while any other,
    // here EIO, is expected to end as "not-allowed".
    files->errors.emplace(app + "/denied-error",
                          FileSystemError{FileSystemError::Kind::permissionDenied, app + "/denied-error", 0});
    files->errors.emplace(app + "/other-error", FileSystemError{FileSystemError::Kind::other, "", EIO});
    files->flags.emplace(app + "/restricted", FileStat::kRestricted);
    files->flags.emplace(app + "/immutable", FileStat::kSystemImmutable);
    // Only the reported device number changes; the file itself stays put. It makes the path look
    // as if it lay on another file system than its surroundings.
    files->devices.emplace(app + "/moved", 999'999);

    // Each pair holds an item and the word expected for it. The first four are wrong by their
    // paths alone: one not absolute, one in a private folder, one outside its root and one that is
    // the root itself. The others depend on what is found at the path, except the last, whose root
    // is not absolute.
    const std::vector<std::pair<CleanupItem, std::string>> cases{
        {{"relative/file", app, {}, Mode::trash}, "not-allowed"},
        {{home + "/.ssh/id_ed25519", home + "/.ssh", {}, Mode::delete_}, "not-allowed"},
        {{outside, app, {}, Mode::trash}, "not-allowed"},
        {{app, app, {}, Mode::delete_}, "not-allowed"},
        {local("gone", Mode::trash), "changed"},
        {local("link/inside.txt", Mode::delete_), "changed"},
        {local("moved", Mode::trash), "changed"},
        {local("denied-error", Mode::trash), "permission"},
        {local("other-error", Mode::delete_), "not-allowed"},
        {local("restricted", Mode::trash), "protected"},
        {local("immutable", Mode::delete_), "locked"},
        {{tmp / "home/.cache/unparsable/x", "not/absolute", {}, Mode::trash}, "not-allowed"},
    };
    std::vector<CleanupItem> items;
    Skips expected;
    // The expected list is built in the same order as the items, so the comparison checks the
    // order of the skips as well as their words.
    for (const auto& [item, word] : cases) {
        items.push_back(item);
        expected.push_back({item.path, word});
    }
    const auto result = executor().run(items, kNever);
    EXPECT_EQ(result.skipped, expected);
    EXPECT_EQ(result.removedItems, 0);
    EXPECT_TRUE(trash->calls().empty());
    // The two most harmful mistakes, deleting a key file and reaching through the link, are
    // checked on disk and not only by the reported words.
    EXPECT_TRUE(exists(home + "/.ssh/id_ed25519") && exists(tmp / "home/.cache/real/inside.txt"));
}

// Two halves: first a file replaced after validation, with the real Trash, then moves that the
// trash itself refuses, with the recording one.
TEST_F(CleanupExecutorTest, TrashGoesOnlyForTheFileThatWasValidated) {
    const std::string swapped = tmp.write("home/.cache/app/swapped.txt", "scanned");
    const std::string refused = tmp.file("home/.cache/app/refused.txt", 1);
    // Another file takes the name between the check and the move.
    files->afterFirstStat.emplace(swapped, [&] {
        const std::string other = tmp.write("home/.cache/app/other.txt", "someone else's");
        fs::rename(other, swapped);
    });
    // Shares the hooked file system, so the swap fires during this run. Its Trash lies below tmp,
    // which keeps the moves on one file system and away from the user's own Trash.
    const CleanupExecutor real{
        home, files, std::make_shared<FreedesktopTrash>(tmp / "data", ::geteuid()), false, {}};
    const auto result = real.run({local("swapped.txt", Mode::trash, 5)}, kNever);
    EXPECT_EQ(result.skipped, (Skips{{swapped, "changed"}}));
    EXPECT_EQ(result.removedItems, 0);
    // The newcomer keeps its name and content, and the next check shows that no copy of it stays
    // in the Trash.
    EXPECT_EQ(readFile(swapped), "someone else's");
    EXPECT_FALSE(exists(tmp / "data/Trash/files/swapped.txt"));

    // What the Trash cannot move stays where it is, with the reason; no other route is tried.
    const std::string forbidden = tmp.file("home/.cache/app/forbidden.txt", 1);
    // The two errno values must end in different words: EACCES reads as a matter of permission,
    // EIO as a plain failure of the Trash.
    trash->refuse = {{refused, EIO}, {forbidden, EACCES}};
    const auto failed = executor().run(
        {local("refused.txt", Mode::trash, 5), local("forbidden.txt", Mode::trash, 5)}, kNever);
    EXPECT_EQ(failed.skipped, (Skips{{refused, "trash-failed"}, {forbidden, "permission"}}));
    EXPECT_EQ(failed.freedBytes, 0);
    // One attempt for each item. The first half used another trash object, so its item is not in
    // this log.
    EXPECT_EQ(trash->calls(), (std::vector<std::string>{refused, forbidden}));
    EXPECT_TRUE(exists(refused) && exists(forbidden));
}

// A second thread keeps exchanging a folder on the item's way with a link to the user's documents. Every
// round either trashes the checked file or skips it as changed; the file of the same name in the
// documents is never moved.
TEST_F(CleanupExecutorTest, AFolderExchangedForALinkNeverLeadsTheTrashToAnotherFile) {
    const std::string downloads = tmp.dir("home/dl");
    const std::string documents = tmp.dir("home/Documents");
    const std::string sub = downloads + "/sub";
    const std::string link = downloads + "/link";
    const std::string victim = documents + "/victim.txt";
    // The link starts beside sub and points at the documents. Once the two names are exchanged,
    // the item's path sub/victim.txt leads to the user's file of the same name.
    fs::create_symlink(documents, link);
    tmp.write("home/Documents/victim.txt", "the user's own");
    const std::string data = tmp / "data";
    const CleanupExecutor real{
        home, nullptr, std::make_shared<FreedesktopTrash>(data, ::geteuid()), false, {}};
    // The path runs through sub, the name being exchanged. The item carries no identity from a
    // listing, so the run has only its own validation to tell the two files apart.
    const CleanupItem item{sub + "/victim.txt", downloads, ByteCount{4}, Mode::trash};

    // One swapper for every round, let loose while the clean-up runs and parked between rounds: once it
    // has seen the round's number it will not exchange again until the next round.
    std::atomic<bool> armed{false};
    // round is raised by the main thread only and parkedIn is written by the swapper only; the two
    // being equal means that the swapper has seen the pause.
    std::atomic<int> round{0};
    std::atomic<int> parkedIn{0};
    std::atomic<int> exchanges{0};
    // Declared after the atomics and strings it refers to, so it is destroyed before them: the
    // jthread destructor asks it to stop and joins it. Declared earlier, the thread could still
    // touch variables that are gone.
    const std::jthread swapper([&](const std::stop_token& stop) {
        while (!stop.stop_requested()) {
            if (armed) {
                // RENAME_EXCHANGE swaps both names in one step, so neither is ever missing and a
                // failed lookup cannot hide the race. Only successful exchanges are counted,
                // because park() relies on whether their number is odd.
                if (::renameat2(AT_FDCWD, sub.c_str(), AT_FDCWD, link.c_str(), RENAME_EXCHANGE) == 0)
                    ++exchanges;
                continue;
            }
            // Reached only after armed was read as false. The round number is loaded after that,
            // which makes it proof that no exchange is still under way.
            parkedIn = round.load();
            std::this_thread::yield();
        }
    });
    // Brings the swapper to a halt and puts both names back in place, so that what follows can
    // read the paths without racing.
    const auto park = [&] {
        // Cleared before the number is raised. The other way round, the swapper could record the
        // new number after an older look at armed, then find it still true and exchange again
        // while the checks run.
        armed = false;
        const int number = ++round;
        while (parkedIn != number) std::this_thread::yield();
        // An odd number leaves the names crossed: after 3 exchanges sub is the link, after 4 it is
        // the folder again. One more exchange, not counted, restores the odd case.
        if (exchanges % 2 == 1) {
            // Inside a lambda a failed assertion leaves only the lambda, so the loop below asks
            // HasFatalFailure() before starting another round.
            ASSERT_EQ(::renameat2(AT_FDCWD, sub.c_str(), AT_FDCWD, link.c_str(), RENAME_EXCHANGE), 0);
        }
        // The names are in place again, so the next round has to count from zero for the
        // odd-or-even test to hold.
        exchanges = 0;
    };

    int trashed = 0;
    int changed = 0;
    // Many rounds because the outcome depends on timing. The folder, the file and the Trash are
    // made anew in each, so no round is influenced by the one before.
    for (int number = 0; number < 3000 && !HasFatalFailure(); ++number) {
        fs::create_directory(sub);
        tmp.write("home/dl/sub/victim.txt", "junk");
        armed = true;
        const auto result = real.run({item}, kNever);
        // Must come before any of the checks: while the swapper is still running, sub could name
        // the documents folder and the reads below would mean nothing.
        park();

        ASSERT_EQ(readFile(victim), "the user's own") << "round " << number;
        if (result.removedItems == 1) {
            ++trashed;
            ASSERT_FALSE(exists(sub + "/victim.txt")) << "round " << number;
            // The name in the Trash can be relied on because the Trash is removed after each
            // round; with an older victim.txt there, the new file could not have the same name.
            ASSERT_EQ(readFile(data + "/Trash/files/victim.txt"), "junk") << "round " << number;
            const std::string info = readFile(data + "/Trash/info/victim.txt.trashinfo");
            // The record has to name the place the user knows, the path through sub, in the
            // encoding the Trash itself uses.
            ASSERT_NE(info.find("Path=" + FreedesktopTrash::encodePath(sub + "/victim.txt")),
                      std::string::npos);
        } else {
            ++changed;
            // The only other outcome allowed: reported as changed, with the junk file still in its
            // folder and not lost on the way.
            ASSERT_EQ(result.skipped, (Skips{{item.path, "changed"}})) << "round " << number;
            ASSERT_EQ(readFile(sub + "/victim.txt"), "junk") << "round " << number;
        }
        // park() has made sub the real folder again, so this removes the junk folder and leaves
        // the link for the next round.
        fs::remove_all(sub);
        fs::remove_all(data + "/Trash");
    }
    // How the rounds split between the two outcomes depends on the scheduler, so only the sum is
    // fixed. It falls short if the loop ended early.
    EXPECT_EQ(trashed + changed, 3000);
}

TEST_F(CleanupExecutorTest, WhatTheWalkLeavesIsListedAndAPartialItemStillFreesItsBytes) {
    std::string deep = "deep";
    // Goes two levels past the limit, so that there is still something below the folder at which
    // the walk gives up.
    for (int level = 0; level < CleanupExecutor::kMaxDepth + 2; ++level) deep += "/d";
    tmp.file("home/.cache/app/" + deep + "/bottom.txt", 1);
    const std::string loose = tmp.file("home/.cache/app/deep/loose.bin", 5000);
    // Read before the run, because this file is the part of the tree that does get deleted.
    const std::int64_t looseBytes = blocksOf(loose);

    const auto result = executor().run({local("deep", Mode::delete_)}, kNever);

    std::string tooDeep = app + "/deep";
    // Runs up to and including kMaxDepth, so one more than the limit. With a limit of 3, the tree
    // would have five folders named d, and the walk would report the fourth; the folders above it
    // are not listed separately.
    for (int level = 0; level <= CleanupExecutor::kMaxDepth; ++level) tooDeep += "/d";
    EXPECT_EQ(result.skipped, (Skips{{tooDeep, "too-deep"}}));
    // An item of which something remains does not count as removed, yet the bytes it did give back
    // are reported.
    EXPECT_EQ(result.removedItems, 0);
    EXPECT_EQ(result.freedBytes, looseBytes);
    EXPECT_FALSE(exists(loose));
    EXPECT_TRUE(exists(tooDeep));
}

TEST_F(CleanupExecutorTest, TheWalkCancelsAndLeavesLockedEntries) {
    tmp.file("home/.cache/app/walk/a/x.txt", 1);
    std::atomic<int> asked = 0;
    // The first question is answered with no and the second with yes, so the run starts on the
    // item and is stopped before anything in it is deleted. An answer of yes from the start is a
    // different case, tested further down.
    auto result = executor().run({local("walk", Mode::delete_)}, [&] { return ++asked > 1; });
    EXPECT_EQ(result.skipped, (Skips{{app + "/walk", "cancelled"}}));
    EXPECT_TRUE(exists(app + "/walk/a/x.txt"));

    const std::string locked = tmp.file("home/.cache/app/walk/a/locked.txt", 1);
    // Opened before the attribute is set; the same descriptor sets it and later takes it away
    // again.
    const int fd = ::open(locked.c_str(), O_RDONLY | O_CLOEXEC);
    int attributes = 0;
    // Each step runs only if the one before succeeded. The current attributes are read first and
    // the immutable bit added to them, so the others are kept. Setting that bit needs a privilege
    // and a file system that supports it, so failure here is no error of the executor.
    const bool set = fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &attributes) == 0 &&
                     (attributes |= FS_IMMUTABLE_FL, ::ioctl(fd, FS_IOC_SETFLAGS, &attributes) == 0);
    if (set) {
        result = executor().run({local("walk", Mode::delete_)}, kNever);
        // Taken off before any expectation is checked, as the temporary folder could not be
        // removed with an immutable file in it.
        attributes &= ~FS_IMMUTABLE_FL;
        ::ioctl(fd, FS_IOC_SETFLAGS, &attributes);
    }
    if (fd >= 0) ::close(fd);
    // Comes after the descriptor is closed. The cancellation half above has been checked by then,
    // so a skip here leaves out only the locked file.
    if (!set) GTEST_SKIP() << "the immutable attribute cannot be set here";
    // Only the locked file is named, not the folders a and walk that have to stay because of it.
    // The neighbour x.txt is gone, so the walk goes on past an entry it cannot delete.
    EXPECT_EQ(result.skipped, (Skips{{locked, "locked"}}));
    EXPECT_FALSE(exists(app + "/walk/a/x.txt"));
}

// Three degrees of access for another user: a file that may be deleted, one in a folder that may
// not be changed, and one in a folder that may not even be entered.
TEST_F(CleanupExecutorTest, ARefusalOfTheSystemReadsPermission) {
    const std::string mine = tmp.file("home/.cache/app/shared/mine.txt", 1);
    const std::string theirs = tmp.file("home/.cache/app/shared/theirs/file.txt", 1);
    const std::string hidden = tmp.file("home/.cache/app/closed/inner.txt", 1);
    // Execute permission without read lets others pass through the temporary folder to known paths
    // below it, but not list it.
    fs::permissions(tmp.path(), fs::perms::owner_all | fs::perms::others_exec);
    // Deleting needs write permission on the containing folder, not on the file: opening shared to
    // all makes mine.txt deletable, while theirs keeps the mode it was made with.
    fs::permissions(app + "/shared", fs::perms::all);
    fs::permissions(app + "/closed", fs::perms::owner_all);
    const auto run = executor();

    // The comparison takes place inside the body and leaves it only as a number, 0 for a match.
    // The state of the disk is checked afterwards from outside, where the closed folder can be
    // looked into.
    const auto code = testing::runAsNobody([&]() -> std::int64_t {
        const auto result =
            run.run({local("shared", Mode::delete_), local("closed/inner.txt", Mode::trash)}, kNever);
        const Skips expected{{theirs, "permission"}, {app + "/closed/inner.txt", "permission"}};
        return result.skipped == expected && result.removedItems == 0 ? 0 : 1;
    });
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(exists(mine));
    EXPECT_TRUE(exists(theirs) && exists(hidden));
}

// Mounts happen in a private mount namespace of a child, so nothing leaks into the machine.
TEST_F(CleanupExecutorTest, AMountInsideAWalkIsNotAllowedAndAReadOnlyOneIsAnError) {
    tmp.file("home/.cache/app/tree/loose.txt", 1);
    tmp.dir("home/.cache/app/tree/mounted");
    tmp.dir("home/.cache/ro");
    const std::string tree = app + "/tree";
    const std::string readOnly = tmp / "home/.cache/ro";
    const auto run = executor();

    // Kept apart from the results 0, 1 and 2 of the body and small enough for an exit status,
    // which holds only 8 bits.
    constexpr int kCannotMount = 100;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Wrapped in a lambda so that each early return ends in the _exit below. _exit runs no
        // destructors, so the child neither deletes the temporary folder the parent still uses nor
        // carries on with the other tests.
        const auto body = [&]() -> int {
            // The new namespace starts as a copy whose mounts may still be shared with the
            // original. Making the whole tree private comes before the first mount; otherwise the
            // tmpfs mounts could spread back to the machine.
            if (::unshare(CLONE_NEWNS) != 0 ||
                ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                ::mount("tmpfs", (tree + "/mounted").c_str(), "tmpfs", 0, nullptr) != 0 ||
                ::mount("tmpfs", readOnly.c_str(), "tmpfs", 0, nullptr) != 0) {
                return kCannotMount;
            }
            // Written after mounting, because a mount hides whatever lay in the folder before it.
            tmp.file("home/.cache/app/tree/mounted/on-tmpfs.txt", 1);
            tmp.file("home/.cache/ro/stuck.txt", 1);
            // The second tmpfs becomes read-only only now, since stuck.txt had to be written to it
            // first.
            if (::mount(nullptr, readOnly.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0)
                return kCannotMount;
            const auto result = run.run(
                {local("tree", Mode::delete_), {readOnly + "/stuck.txt", readOnly, {}, Mode::delete_}},
                kNever);
            const Skips expected{{tree + "/mounted", "not-allowed"}, {readOnly + "/stuck.txt", "error"}};
            if (result.skipped != expected) return 1;
            // Passes only when the walk went around the mount: the loose file beside it is deleted
            // and the file on the mounted tmpfs still there. It has to be asked in the child, as
            // the parent does not see these mounts.
            return exists(tree + "/loose.txt") || !exists(tree + "/mounted/on-tmpfs.txt") ? 2 : 0;
        };
        ::_exit(body());
    }
    int status = 0;
    // The child has to be collected and have exited by itself; after a crash by a signal,
    // WEXITSTATUS would have no meaning.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == kCannotMount) GTEST_SKIP() << "mounts are not possible here";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// Tells three situations apart: no reply to be had, a reply that settles nothing for these items,
// and a refusal of authorisation. The same two items are sent each time, so only the reply varies.
TEST_F(CleanupExecutorTest, HelperItemsWithoutAnAnswerAreSkipped) {
    const std::vector<CleanupItem> items{helperItem("/var/cache/a"), helperItem("/var/log/b")};
    const Skips unavailable{{"/var/cache/a", "helper-unavailable"}, {"/var/log/b", "helper-unavailable"}};
    const Skips unanswered{{"/var/cache/a", "helper"}, {"/var/log/b", "helper"}};

    // Without a helper function there is nothing to call, and the word is the same as for a helper
    // that gives no reply.
    EXPECT_EQ(executor(false, false).run(items, kNever).skipped, unavailable);
    helper.reply = std::nullopt;
    EXPECT_EQ(executor().run(items, kNever).skipped, unavailable);
    helper.reply = HelperResponse::failure(HelperFailure::malformedRequest());
    EXPECT_EQ(executor().run(items, kNever).skipped, unanswered);
    // A valid response of the wrong kind. It must not be taken for an answer about the items, so
    // both are skipped as after a malformed request.
    helper.reply = HelperResponse::pong(2);
    EXPECT_EQ(executor().run(items, kNever).skipped, unanswered);
    helper.reply = HelperResponse::failure(HelperFailure::notAuthorized("the approval was dismissed"));
    EXPECT_EQ(executor().run(items, kNever).skipped,
              (Skips{{"/var/cache/a", "not-authorized"}, {"/var/log/b", "not-authorized"}}));
    // Five runs but four requests: the first executor had no helper to send one to.
    EXPECT_EQ(helper.requests.size(), 4U);
}

TEST_F(CleanupExecutorTest, ANameThatIsNotUtf8FailsAloneAndTheRestStillGoToTheHelper) {
    // The byte E9 is a letter in Latin-1, but in UTF-8 it opens a sequence of three bytes, and the
    // dot after it cannot continue one. File names on Linux are plain bytes, so such a path can
    // well exist on disk.
    const std::string latin1 = "/var/log/caf\xE9.1";
    helper.reply = HelperResponse::items({{"/var/log/b.1", true, 7, std::nullopt}});
    const auto result = executor().run({helperItem(latin1), helperItem("/var/log/b.1")}, kNever);
    EXPECT_EQ(result.removedItems, 1);
    EXPECT_EQ(result.freedBytes, 7);
    EXPECT_EQ(result.skipped, (Skips{{latin1, "unsendable"}}));
    ASSERT_EQ(helper.requests.size(), 1U);
    // Only the valid name is in the request; leaving the other one in could cost the whole batch
    // its answer.
    EXPECT_EQ(helper.requests[0], HelperRequest::removeItems({"/var/log/b.1"}, false));

    // Nothing left to send, nothing is sent.
    EXPECT_EQ(executor().run({helperItem(latin1)}, kNever).skipped, (Skips{{latin1, "unsendable"}}));
    EXPECT_EQ(helper.requests.size(), 1U);
}

// Covers replies that do not line up with the request: an answer for a path nobody asked about,
// answers given twice, an item without an answer, and a path listed twice.
TEST_F(CleanupExecutorTest, EachHelperItemIsBookedOnceByTheFirstAnswerForItsPath) {
    helper.reply = HelperResponse::items({
        {"/var/cache/a", true, 10, std::nullopt},
        {"/var/cache/foreign", true, 99, std::nullopt},
        {"/var/log/b", true, 5, std::nullopt},
        {"/var/log/b", true, 5, std::nullopt},
        {"/var/cache/a", false, 0, std::nullopt},
        {"/var/cache/d", false, 3, "notFound"},
    });
    const auto result =
        executor().run({helperItem("/var/cache/a"), helperItem("/var/log/b"), helperItem("/var/cache/c"),
                        helperItem("/var/cache/a"), helperItem("/var/cache/d")},
                       kNever);
    // The first /var/cache/a and /var/log/b, with 10 + 5 = 15 bytes. The 99 bytes of the foreign
    // path, the second 5 for /var/log/b and the 3 of the item that was not removed are left out.
    EXPECT_EQ(result.removedItems, 2);
    EXPECT_EQ(result.freedBytes, 15);
    // In the order of the list: c had no answer, the repeated a is not booked a second time, and d
    // passes on the helper's own word.
    EXPECT_EQ(result.skipped,
              (Skips{{"/var/cache/c", "helper"}, {"/var/cache/a", "helper"}, {"/var/cache/d", "notFound"}}));
}

// Every item gets its own skip entry even when nothing is started, so the same path stands in the
// list twice, once for each item naming it.
TEST_F(CleanupExecutorTest, CancelledFromTheStartOrWithoutAPolicyNothingIsTouched) {
    const std::string log = tmp.file("home/.cache/app/old.log", 1);
    const std::vector<CleanupItem> items{local("old.log", Mode::trash), helperItem("/var/cache/a"),
                                         local("old.log", Mode::delete_)};

    const auto cancelled = executor().run(items, [] { return true; });
    EXPECT_EQ(cancelled.skipped,
              (Skips{{log, "cancelled"}, {"/var/cache/a", "cancelled"}, {log, "cancelled"}}));

    // A home that is not an absolute path gives no ground for deciding what may be removed, so the
    // whole list is refused, the helper's item included.
    const auto refused =
        CleanupExecutor{"relative/home", files, trash, false, helper.call()}.run(items, kNever);
    EXPECT_EQ(refused,
              (CleanupResult{0, 0, {{log, "policy"}, {"/var/cache/a", "policy"}, {log, "policy"}}, 0}));

    // Checked after both runs: the helper and the trash are the same objects in each, so a call
    // made by either would show up here.
    EXPECT_TRUE(helper.requests.empty());
    EXPECT_TRUE(trash->calls().empty());
    EXPECT_TRUE(exists(log));
}

// The package manager's side of a Flatpak removal: the commands asked for, answered with set statuses.
class RecordingRunner final : public ProcessRunning {
public:
    // Zero, the exit status of a successful command; a test sets another to let the uninstall
    // fail.
    std::int32_t status = 0;
    mutable std::vector<std::vector<std::string>> calls;
    // The executable is put in front of its arguments, so each entry in calls reads as one full
    // command line and the expectation covers the program as well.
    std::int32_t run(const std::string& executable, const std::vector<std::string>& arguments) const override {
        calls.push_back(arguments);
        calls.back().insert(calls.back().begin(), executable);
        return status;
    }
};

// The path decides everything here: below the home it stands for the user's installation, below
// /var/lib/flatpak for the system's, and its last part is the name handed to the command.
TEST_F(CleanupExecutorTest, FlatpakItemsAreUninstalledByTheirInstallationWithAFixedCommand) {
    auto runner = std::make_shared<RecordingRunner>();
    auto run = executor();
    run.runner = runner;
    const std::string user = home + "/.local/share/flatpak/app/org.example.Paint";
    // The last three must never reach the command: a name that would be read as an option, a path
    // that climbs out of its folder by "..", and one that lies in neither installation.
    const std::vector<CleanupItem> items{
        {user, UninstallPlanner::parentText(user), ByteCount{700}, Mode::flatpak},
        {"/var/lib/flatpak/app/org.example.Chat", "/var/lib/flatpak/app", ByteCount{300}, Mode::flatpak},
        {"/var/lib/flatpak/app/--help.x.y", "/var/lib/flatpak/app", ByteCount{1}, Mode::flatpak},
        {home + "/.local/share/flatpak/app/org.x.y/../../../../..", home, ByteCount{1}, Mode::flatpak},
        {"/opt/org.example.Other", "/opt", ByteCount{1}, Mode::flatpak},
    };
    auto result = run.run(items, kNever);
    EXPECT_EQ(runner->calls,
              (std::vector<std::vector<std::string>>{
                  {"/usr/bin/flatpak", "uninstall", "--user", "--noninteractive", "org.example.Paint"},
                  {"/usr/bin/flatpak", "uninstall", "--system", "--noninteractive", "org.example.Chat"}}));
    EXPECT_EQ(result.removedItems, 2);
    // 700 + 300, the listed sizes: the files are removed by flatpak and not by a walk, so no
    // blocks are counted. Neither path exists on this disk.
    EXPECT_EQ(result.freedBytes, 1000);
    EXPECT_EQ(result.skipped, (Skips{{items[2].path, "not-allowed"},
                                     {items[3].path, "not-allowed"},
                                     {items[4].path, "not-allowed"}}));

    // Any failure of the command must leave the item among the skipped, although the command was
    // started.
    runner->status = 1;
    result = run.run({items[0]}, kNever);
    EXPECT_EQ(result.skipped, (Skips{{user, "uninstall-failed"}}));
    runner->calls.clear();
    // This executor was given no runner. It is refused in a dry run too, so the preview does not
    // promise a removal that could not happen.
    EXPECT_EQ(executor(true).run({items[0]}, kNever).skipped, (Skips{{user, "not-allowed"}}));
    // With a runner set, the dry run counts the item but starts nothing; the log was emptied
    // above, so that a single call would show.
    run.dryRun = true;
    EXPECT_EQ(run.run({items[0]}, kNever).removedItems, 1);
    EXPECT_TRUE(runner->calls.empty());
}

// The package manager service's side: the packages asked for, answered with a set refusal. dpkg below
// `root` records the removal when the answer is a success, or as `dpkgRemoves` says when that is set.
class RecordingPackages final : public PackageRemoving {
public:
    std::optional<Refusal> refusal;
    std::filesystem::path root;
    // Lets the answer and the outcome disagree, for a service that reports success without
    // removing anything or a failure after the package has gone.
    std::optional<bool> dpkgRemoves;
    mutable std::vector<std::string> removed;
    bool available() const override { return true; }
    std::expected<void, Refusal> remove(const std::string& package) const override {
        removed.push_back(package);
        // The removal is written before the refusal is returned. With dpkgRemoves unset it follows
        // the answer: no refusal means removed, a refusal means still installed. With it set to
        // true and a refusal given, the package is gone and the caller is still told of a failure.
        if (dpkgRemoves.value_or(!refusal)) testing::recordRemoval(root, package);
        if (refusal) return std::unexpected(*refusal);
        return {};
    }
};

TEST_F(CleanupExecutorTest, PackageItemsRemoveTheirOwnPackageWhileItIsFreeAndStillOwnsTheEntry) {
    // Rewrites the whole status file, which also brings back packages that a run has recorded as
    // removed. It is therefore called again before each part that needs vlc installed.
    const auto install = [&] {
        tmp.write("system/var/lib/dpkg/status",
                  "Package: vlc\nStatus: install ok installed\nPriority: optional\n\n"
                  "Package: gimp\nStatus: install ok installed\nPriority: optional\n\n"
                  "Package: gimp-help-en\nStatus: install ok installed\nDepends: gimp\n\n"
                  "Package: evince\nStatus: install ok installed\n\n"
                  "Package: mpv\nStatus: install ok installed\nPriority: optional\n");
    };
    install();
    tmp.write("system/var/lib/apt/extended_states", "Package: evince\nAuto-Installed: 1\n");
    // Makes the package the owner of a desktop entry: its dpkg file list names the path relative
    // to the root, while the entry itself lies below system. The path on this disk is returned.
    const auto owns = [&](const std::string& package, const std::string& entry) {
        tmp.write("system/var/lib/dpkg/info/" + package + ".list",
                  "/.\n/usr/share/applications/" + entry + "\n");
        return tmp.write("system/usr/share/applications/" + entry, "[Desktop Entry]\n");
    };
    const std::string vlc = owns("vlc", "vlc.desktop");
    const std::string gimp = owns("gimp", "gimp.desktop");
    const std::string evince = owns("evince", "org.gnome.Evince.desktop");
    // An entry that exists but stands in no package's file list, so that an item claiming it for
    // vlc is wrong.
    const std::string nobodys = tmp.write("system/usr/share/applications/mine.desktop", "");
    const auto item = [](const std::string& entry, const std::string& package) {
        return CleanupItem{entry, UninstallPlanner::parentText(entry), ByteCount{4096}, Mode::package, {}, package};
    };
    // An entry that is a link, listed as vlc's and then led to another free package's entry.
    const std::string link = tmp / "system/usr/share/applications/player.desktop";
    fs::create_symlink(vlc, link);
    // The owner is looked up while the link still leads to vlc's entry. It is then replaced by a
    // link of the same name leading to mpv's, so the recorded package no longer fits when the run
    // checks it.
    const auto listed = item(link, *DebianPackages::load(tmp / "system").owner(link));
    EXPECT_EQ(listed.package, "vlc");
    fs::remove(link);
    fs::create_symlink(owns("mpv", "mpv.desktop"), link);

    auto packages = std::make_shared<RecordingPackages>();
    packages->root = tmp / "system";
    auto run = executor();
    run.packages = packages;
    // Ownership and status are read below this folder instead of from the machine's own dpkg
    // database.
    run.packageRoot = tmp / "system";
    // Only the first item passes. The later ones claim a package that another needs, one that is
    // protected, an entry without an owner, a link led elsewhere, a package that does not own the
    // entry and no package name at all.
    auto result = run.run({item(vlc, "vlc"), item(gimp, "gimp"), item(evince, "evince"), item(nobodys, "vlc"),
                           listed, item(vlc, "gimp"), item(vlc, "")},
                          kNever);
    // The service must not even be asked about the refused items; a refusal coming from the
    // service would still leave its name in this list.
    EXPECT_EQ(packages->removed, std::vector<std::string>{"vlc"});
    EXPECT_EQ(result.removedItems, 1);
    EXPECT_EQ(result.freedBytes, 4096);
    EXPECT_EQ(result.skipped, (Skips{{gimp, "needed-by"},
                                     {evince, "protected"},
                                     {nobodys, "changed"},
                                     {link, "changed"},
                                     {vlc, "changed"},
                                     {vlc, "changed"}}));

    install();
    using Kind = PackageRemoving::Refusal::Kind;
    // Each kind of refusal has its word for the user. As a refusal also leaves the dpkg status
    // untouched, vlc stays installed from one turn to the next.
    for (const auto& [kind, word] :
         std::vector<std::pair<Kind, std::string>>{{Kind::unavailable, "no-package-manager"},
                                                   {Kind::notInstalled, "changed"},
                                                   {Kind::neededBy, "needed-by"},
                                                   {Kind::notAuthorized, "not-authorized"},
                                                   {Kind::failed, "uninstall-failed"}}) {
        packages->refusal = PackageRemoving::Refusal{kind};
        EXPECT_EQ(run.run({item(vlc, "vlc")}, kNever).skipped, (Skips{{vlc, word}})) << word;
    }

    // The application's data goes only with it.
    tmp.write("home/.cache/app/vlcrc", "kept");
    // The data is tied to the entry through after: it may go only if that item was removed in the
    // same run. The refusal left over from the last turn of the loop, failed, is still set for the
    // first attempt.
    auto data = local("vlcrc", Mode::trash, 4);
    data.after = vlc;
    EXPECT_EQ(run.run({item(vlc, "vlc"), data}, kNever).skipped,
              (Skips{{vlc, "uninstall-failed"}, {data.path, "kept"}}));
    EXPECT_TRUE(exists(data.path));
    packages->refusal.reset();
    // Same list, now without a refusal: both the package and the data tied to it go, which makes
    // two.
    EXPECT_EQ(run.run({item(vlc, "vlc"), data}, kNever).removedItems, 2);
    EXPECT_FALSE(exists(data.path));

    install();
    packages->removed.clear();
    // The package was just installed again and the log emptied, so the count of one comes from the
    // checks alone and not from a call to the service.
    run.dryRun = true;
    EXPECT_EQ(run.run({item(vlc, "vlc")}, kNever).removedItems, 1);
    EXPECT_TRUE(packages->removed.empty());
    // Still a dry run: without a package service the item is refused, as the real run could not
    // remove it either.
    run.packages = nullptr;
    EXPECT_EQ(run.run({item(vlc, "vlc")}, kNever).skipped, (Skips{{vlc, "no-package-manager"}}));
}

// Covers both ends of a removal: before it, unfinished work of dpkg blocks the request; after it,
// the dpkg status and not the service's answer decides whether the package counts as removed.
TEST_F(CleanupExecutorTest, NoPackageRemovalStartsWhileDpkgHasWorkLeftAndDpkgSaysWhatWasRemoved) {
    const std::string vlc = tmp.write("system/usr/share/applications/vlc.desktop", "[Desktop Entry]\n");
    tmp.write("system/var/lib/dpkg/info/vlc.list", "/.\n/usr/share/applications/vlc.desktop\n");
    const CleanupItem item{vlc, UninstallPlanner::parentText(vlc), ByteCount{4096}, Mode::package, {}, "vlc"};
    auto packages = std::make_shared<RecordingPackages>();
    packages->root = tmp / "system";
    auto run = executor();
    run.packages = packages;
    run.packageRoot = tmp / "system";
    using Kind = PackageRemoving::Refusal::Kind;

    // One row sets up the dpkg state, the service's answer and what dpkg does, then states whether
    // the service is to be asked and what is skipped. An empty skipped list also means that one
    // item and its 4096 bytes are counted.
    struct Case {
        const char* what;
        std::string bystander; // another package's status, "" for none
        bool interrupted;      // dpkg's journal holds a change its status does not
        std::optional<PackageRemoving::Refusal> answer;
        std::optional<bool> dpkgRemoves;
        bool asked;
        Skips skipped;
    };
    // The bystander is a package nobody wants to remove, and its state alone is enough to block.
    // In the last three rows the service is asked: a failure with the package gone counts as
    // removed, a success with it still installed does not.
    const std::vector<Case> cases{
        {"nothing unfinished", "", false, {}, {}, true, {}},
        {"a bystander only removed leaves no work", "deinstall ok config-files", false, {}, {}, true, {}},
        {"a bystander unpacked", "install ok unpacked", false, {}, {}, false, {{vlc, "unfinished"}}},
        {"a bystander half-configured", "install ok half-configured", false, {}, {}, false, {{vlc, "unfinished"}}},
        {"a bystander half-installed", "install reinstreq half-installed", false, {}, {}, false, {{vlc, "unfinished"}}},
        {"a bystander awaiting triggers", "install ok triggers-awaited", false, {}, {}, false, {{vlc, "unfinished"}}},
        {"a bystander with triggers pending", "install ok triggers-pending", false, {}, {}, false, {{vlc, "unfinished"}}},
        {"an interrupted run", "", true, {}, {}, false, {{vlc, "unfinished"}}},
        {"removed, then a failure elsewhere", "", false, PackageRemoving::Refusal{Kind::failed}, true, true, {}},
        {"reported removed, still installed", "", false, {}, false, true, {{vlc, "uninstall-failed"}}},
        {"refused and still installed", "", false, PackageRemoving::Refusal{Kind::notAuthorized}, {}, true,
         {{vlc, "not-authorized"}}},
    };
    for (const Case& c : cases) {
        std::string status = "Package: vlc\nStatus: install ok installed\nPriority: optional\n";
        // The leading newline gives the blank line that separates two packages in the status file;
        // without it the fields would run into those of vlc.
        if (!c.bystander.empty()) status += "\nPackage: tidyup-plugins\nStatus: " + c.bystander + "\n";
        tmp.write("system/var/lib/dpkg/status", status);
        // The journal folder is emptied each time, so that an interrupted run in one row does not
        // block the rows after it.
        fs::remove_all(tmp / "system/var/lib/dpkg/updates");
        // Present in every row, also in those that must go through, so this file on its own may
        // not be taken for unfinished work. The numbered one written next is what marks the
        // interrupted run.
        tmp.write("system/var/lib/dpkg/updates/tmp.i", "");
        if (c.interrupted) tmp.write("system/var/lib/dpkg/updates/0004", "Package: tidyup-plugins\n");
        packages->removed.clear();
        packages->refusal = c.answer;
        packages->dpkgRemoves = c.dpkgRemoves;

        const auto result = run.run({item}, kNever);
        EXPECT_EQ(packages->removed, c.asked ? std::vector<std::string>{"vlc"} : std::vector<std::string>{})
            << c.what;
        EXPECT_EQ(result.skipped, c.skipped) << c.what;
        EXPECT_EQ(result.removedItems, c.skipped.empty() ? 1 : 0) << c.what;
        EXPECT_EQ(result.freedBytes, c.skipped.empty() ? 4096 : 0) << c.what;
    }

    // A dry run is refused alike: the real one would be.
    tmp.write("system/var/lib/dpkg/status", "Package: vlc\nStatus: install ok installed\n\n"
                                            "Package: tidyup-plugins\nStatus: install ok half-configured\n");
    // The last row left no journal entry behind, so the half-configured bystander written above is
    // the only reason to refuse.
    run.dryRun = true;
    EXPECT_EQ(run.run({item}, kNever).skipped, (Skips{{vlc, "unfinished"}}));
}

TEST_F(CleanupExecutorTest, TrashItemsReachTheSharedTrash) {
    const std::string report = tmp.write("home/.cache/app/report.txt", "kept for later");
    const CleanupExecutor real{
        home, nullptr, std::make_shared<FreedesktopTrash>(tmp / "data", ::geteuid()), false, {}};
    const auto result = real.run({local("report.txt", Mode::trash, 14)}, kNever);
    // The identity is read where the file lies now. A rename keeps the inode, so these are the
    // values the run should have recorded for the item.
    const auto there = FileIdentity::of(tmp / "data/Trash/files/report.txt");
    ASSERT_TRUE(there);
    const TrashedItem moved{tmp / "data/Trash/files/report.txt", there->inode, 14,
                            TrashedItem::Born{there->birth, there->stamp}};
    // The duration differs from run to run and is copied from the result itself; everything else
    // is compared. Nothing is freed, as the 14 listed bytes only moved to the Trash.
    EXPECT_EQ(result, (CleanupResult{1, 0, {}, result.duration, 14, 1, {moved}}));
    EXPECT_FALSE(exists(report));
    EXPECT_EQ(readFile(tmp / "data/Trash/files/report.txt"), "kept for later");
    EXPECT_TRUE(exists(tmp / "data/Trash/info/report.txt.trashinfo"));
}

// An item listed without a size (a startup entry) is measured where it lies in the Trash, and each item is
// recorded there so that it can be looked for later.
TEST_F(CleanupExecutorTest, TrashedItemsAreRecordedWhereTheyLieAndMeasuredWhenListedWithoutASize) {
    const std::string entry = tmp.write("home/.cache/app/notes.desktop", "[Desktop Entry]\nExec=notes\n");
    tmp.file("home/.cache/app/cache/a.bin", 9000);
    const CleanupExecutor real{home, nullptr, std::make_shared<FreedesktopTrash>(tmp / "data", ::geteuid()), false, {}};
    // The first item has size 0 and has to be measured; the second claims 77 although its folder
    // holds a 9000-byte file, so a listed size is shown to be kept as it is.
    const auto result = real.run({local("notes.desktop", Mode::trash), local("cache", Mode::trash, 77)}, kNever);
    const std::string files = tmp / "data/Trash/files";
    // Each with its inode as made, so that a new item given the same number later is not taken for it.
    const auto lying = [](const std::string& path, std::int64_t bytes) {
        const auto identity = FileIdentity::of(path).value();
        return TrashedItem{path, identity.inode, bytes, TrashedItem::Born{identity.birth, identity.stamp}};
    };
    EXPECT_EQ(result.trashed,
              (std::vector<TrashedItem>{lying(files + "/notes.desktop", blocksOf(files + "/notes.desktop")),
                                        lying(files + "/cache", 77)}));
    // Keeps the comparison above honest: had both sides come out as zero, the list would match
    // without anything having been measured.
    EXPECT_GT(result.trashed[0].bytes, 0);
    EXPECT_EQ(result.trashedBytes, result.trashed[0].bytes + 77);
    EXPECT_FALSE(exists(entry));
}

// Emptying the Trash: every item goes as itself (a link as a link, never what it names) and takes its record
// along; an item that stays keeps its record, which is then no item of its own to report.
TEST_F(CleanupExecutorTest, ATrashItemGoesWithItsRecordAndALinkAsALink) {
    const std::string trashFiles = tmp.dir("home/.local/share/Trash/files");
    const std::string trashInfo = tmp.dir("home/.local/share/Trash/info");
    const std::string target = tmp.write("home/Documents/kept.txt", "still here");
    // Makes the pair a Trash consists of, the item in files and its record of the same name plus
    // .trashinfo in info. The maker is passed in, since some items are files and others links.
    const auto trashed = [&](const std::string& name, const std::function<void(const std::string&)>& make) {
        make(trashFiles + "/" + name);
        tmp.write("home/.local/share/Trash/info/" + name + ".trashinfo",
                  "[Trash Info]\nPath=/home/ana/" + name + "\nDeletionDate=2026-12-01T10:00:00\n");
    };
    trashed("old.iso", [](const std::string& at) { std::ofstream(at) << std::string(20'000, 'x'); });
    trashed("to-file", [&](const std::string& at) { fs::create_symlink(target, at); });
    trashed("dangling", [&](const std::string& at) { fs::create_symlink("/nowhere/at/all", at); });
    // A relative link is read from the folder it lies in, so this one leads out of files to a name
    // that does not exist there. It still has to be deleted as the link it is.
    trashed("sync.service", [&](const std::string& at) { fs::create_symlink("../sync.service", at); });
    trashed("denied", [](const std::string& at) { std::ofstream(at) << "x"; });
    // The failure is planted on the item only and not on its record, so the record stays because
    // of the tie between them and not because of an error of its own.
    files->errors.emplace(trashFiles + "/denied", FileSystemError::fromErrno(EACCES, trashFiles + "/denied"));

    std::int64_t held = 0;
    std::vector<CleanupItem> items;
    for (const char* name : {"old.iso", "to-file", "dangling", "sync.service", "denied"}) {
        const std::string item = trashFiles + "/" + name;
        const std::string record = trashInfo + "/" + name + ".trashinfo";
        // Read before the run and with lstat, so a link adds its own blocks and not those of its
        // target. The denied pair is left out because neither half of it is freed.
        if (std::string(name) != "denied") held += blocksOf(item) + blocksOf(record);
        items.push_back({item, trashFiles, ByteCount{1}, Mode::delete_});
        // The record names its item in after, so it goes only once that item has gone, and
        // therefore has to follow it in the list. Marking it as a record keeps it out of the
        // counts and skips.
        items.push_back(CleanupItem{.path = record, .root = trashInfo, .mode = Mode::delete_, .after = item, .record = true});
    }

    const auto result = executor().run(items, kNever);
    // Eight of the ten entries are deleted but only four count, because the records are no items
    // of their own; their bytes are part of the sum on the next line all the same.
    EXPECT_EQ(result.removedItems, 4);
    EXPECT_EQ(result.freedBytes, held);
    EXPECT_EQ(result.skipped, (Skips{{trashFiles + "/denied", "permission"}}));
    EXPECT_EQ(namesIn(trashFiles), (std::set<std::string>{"denied"}));
    EXPECT_EQ(namesIn(trashInfo), (std::set<std::string>{"denied.trashinfo"}));
    EXPECT_EQ(readFile(target), "still here");
}

// ext4 gives a file or folder made right after another was deleted the same inode number; only when each
// was made tells them apart.
TEST_F(CleanupExecutorTest, AFileOrFolderMadeAgainInItsPlaceIsAnotherOne) {
    const std::string data = tmp / "data";
    const CleanupExecutor real{
        home, nullptr, std::make_shared<FreedesktopTrash>(data, ::geteuid()), false, {}};
    // The files and folders are made while this table is built, so all of them exist before the
    // loop lists the first one. An empty afterListing leaves the item as it was.
    const struct {
        const char* name;
        std::string path;
        std::function<void(CleanupItem&)> afterListing;
        bool goes;
    } cases[] = {
        {"as listed", tmp.write("home/.cache/quire/index.db", "index"), {}, true},
        // Empty then and now: only its birth tells.
        {"an empty cache folder made again", tmp.dir("home/.cache/pebble"),
         [](CleanupItem& item) { remakeInPlace(item.path, [&] { fs::create_directory(item.path); }); },
         false},
        {"the user's own script written where the listed one was", tmp.write("home/bin/tool", "#!/bin/sh\n"),
         [](CleanupItem& item) {
             remakeInPlace(item.path, [&] { std::ofstream(item.path) << "#!/bin/sh\necho mine\n"; });
         },
         false},
        // Where the file system reuses no inode number here, a record of another birth stands in for it.
        {"a record of a file made at another time", tmp.write("home/.config/quire/quire.conf", "x=1"),
         [](CleanupItem& item) { item.identity->stamp -= 1; }, false},
    };
    std::vector<CleanupItem> items;
    Skips expected;
    for (const auto& c : cases) {
        // The listing takes the identity first and the change comes after it, as when time passes
        // between a scan and the clean-up. Swapped, the item would describe the new file and
        // rightly be removed.
        auto item = listed(c.path);
        if (c.afterListing) c.afterListing(item);
        items.push_back(item);
        if (!c.goes) expected.push_back({c.path, "changed"});
    }
    const auto result = real.run(items, kNever);
    EXPECT_EQ(result.skipped, expected);
    EXPECT_EQ(result.removedItems, 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Checks the disk for each row: what was replaced after the listing must still be there,
        // and only the unchanged file is gone.
        EXPECT_EQ(exists(c.path), !c.goes);
    }
    EXPECT_EQ(namesIn(data + "/Trash/files"), std::set<std::string>{"index.db"});
    // The script written later is whole, so it was not merely reported as changed but also left
    // with its own content.
    EXPECT_EQ(readFile(tmp / "home/bin/tool"), "#!/bin/sh\necho mine\n");
}

// Whatever reaches a folder while it moves is seen once the folder lies in the Trash: the move is undone,
// never over what took its place meanwhile, and nothing is deleted.
TEST_F(CleanupExecutorTest, AFolderThatChangesWhileItMovesGoesBackOrStaysInTheTrash) {
    const struct {
        const char* name;
        const char* folder;
        bool saved;      // a layout saved into the folder while it moved
        bool placeTaken; // and the user made a folder of that name meanwhile
        const char* word;
    } cases[] = {
        {"nothing arrived", "Krita", false, false, nullptr},
        {"a layout saved into it", "Scribus", true, false, "changed"},
        {"its place taken as well", "Inkscape", true, true, "left-in-trash"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row gets a temporary folder of its own, so the Trash of one row cannot hold
        // anything from another.
        const TempDir root;
        const std::string place = root / ("home/Apps/" + std::string(c.folder));
        const std::string data = root / "home/.local/share";
        root.write("home/Apps/" + std::string(c.folder) + "/program", "#!/bin/sh\n");
        // Runs after the move and before the recheck. The layout is written into the folder where
        // it lies in the Trash, as a program with the folder still open would do, while the second
        // write makes a new folder at the old place.
        const auto trash = std::make_shared<MeanwhileTrash>(data, [&](const std::string& there) {
            if (c.saved)
                root.write(fs::relative(there, root.path()).string() + "/my-layouts/poster.sla", "layout");
            if (c.placeTaken)
                root.write(fs::relative(place, root.path()).string() + "/notes.txt", "the user's");
        });
        const CleanupExecutor real{root / "home", nullptr, trash, false, {}};
        // The folder is listed while it still holds only its program, so the fingerprint does not
        // cover the layout that arrives later.
        const auto result = real.run({listed(place)}, kNever);

        const std::string trashed = data + "/Trash/files/" + c.folder;
        const std::string info = data + "/Trash/info/" + c.folder + ".trashinfo";
        // No word means that the folder is expected to stay in the Trash, together with the info
        // file that allows it to be restored.
        if (c.word == nullptr) {
            EXPECT_EQ(result.removedItems, 1);
            EXPECT_TRUE(result.skipped.empty());
            EXPECT_FALSE(exists(place));
            EXPECT_TRUE(exists(trashed + "/program") && exists(info));
            continue;
        }
        EXPECT_EQ(result.removedItems, 0);
        EXPECT_EQ(result.skipped, (Skips{{place, c.word}}));
        if (c.placeTaken) {
            // Both stay whole: the moved folder in the Trash, restorable by its info file, and the new one.
            EXPECT_EQ(readFile(trashed + "/my-layouts/poster.sla"), "layout");
            EXPECT_TRUE(exists(trashed + "/program") && exists(info));
            // The new folder holds nothing but the user's note: the moved one was neither put over
            // it nor merged into it.
            EXPECT_EQ(namesIn(place), std::set<std::string>{"notes.txt"});
        } else {
            // The layout came back along with the folder, so undoing the move loses nothing that
            // was saved in between.
            EXPECT_EQ(readFile(place + "/my-layouts/poster.sla"), "layout");
            EXPECT_TRUE(exists(place + "/program"));
            // Both halves of the Trash entry have to go; an info file left behind would describe
            // an item that is not there.
            EXPECT_TRUE(namesIn(data + "/Trash/files").empty());
            EXPECT_TRUE(namesIn(data + "/Trash/info").empty());
        }
    }
}

// A folder moved into the Trash with a file system mounted in it would take that file system along, and
// emptying the Trash would delete what is on it. Mounts are made in a child's private mount namespace.
TEST_F(CleanupExecutorTest, AFolderWithAMountInItOrOnItNeverGoesToTheTrash) {
    // These two codes have messages of their own at the end, and like the 100 for mounts that
    // failed at the outset they lie outside the range 0 to 4 used for the other outcomes.
    constexpr std::int64_t kNeverMoved = 5;
    constexpr std::int64_t kCannotMountMeanwhile = 6;
    const std::string apps = tmp.dir("home/Apps");
    const std::string data = tmp / "home/.local/share";
    for (const char* tool : {"Tool3", "Tool4", "Tool5"})
        tmp.write("home/Apps/" + std::string(tool) + "/tool", "#!/bin/sh\n");
    tmp.dir("home/Apps/Tool3/data");
    // The mounts exist only in there, so the files on them are checked inside the body and the
    // outcome is passed out as one number.
    const auto outcome = testing::inPrivateMounts([&]() -> std::int64_t {
        const auto mountAt = [](const std::string& path) {
            return ::mount("tmpfs", path.c_str(), "tmpfs", 0, nullptr) == 0;
        };
        // Two different cases: Tool3 has the mount on a folder inside it, Tool4 is itself the
        // place something is mounted on.
        if (!mountAt(apps + "/Tool3/data") || !mountAt(apps + "/Tool4")) return 100;
        tmp.write("home/Apps/Tool3/data/on-tmpfs.txt", "kept");
        // Written a second time because the tmpfs now mounted on Tool4 hides the copy made
        // earlier.
        tmp.write("home/Apps/Tool4/tool", "#!/bin/sh\n");
        // Mounted in the moment between the move and the second look.
        bool reachedTheTrash = false;
        bool mountedMeanwhile = false;
        const auto trash = std::make_shared<MeanwhileTrash>(data, [&](const std::string& there) {
            // Only Tool5 is altered here, as the other two should be refused before they are
            // moved. The mount is made in the Trash, after the check that comes before the move
            // has passed.
            if (there.ends_with("/Tool5")) {
                reachedTheTrash = true;
                fs::create_directory(there + "/data");
                mountedMeanwhile = mountAt(there + "/data");
                std::ofstream(there + "/data/on-tmpfs.txt") << "kept";
            }
        });
        const CleanupExecutor real{home, nullptr, trash, false, {}};
        const auto result =
            real.run({listed(apps + "/Tool3"), listed(apps + "/Tool4"), listed(apps + "/Tool5")}, kNever);
        // A folder with no mount in it that never got as far as the Trash was refused by a mount check
        // that sees mounts where there are none.
        if (!reachedTheTrash) return kNeverMoved;
        // Both special codes are returned before the general comparison, which would fail as well
        // in these cases and hide the reason.
        if (!mountedMeanwhile) return kCannotMountMeanwhile;
        const Skips expected{
            {apps + "/Tool3", "mount"}, {apps + "/Tool4", "mount"}, {apps + "/Tool5", "mount"}};
        if (result.skipped != expected || result.removedItems != 0) return 1;
        if (readFile(apps + "/Tool3/data/on-tmpfs.txt") != "kept" || !exists(apps + "/Tool4/tool")) return 2;
        // Undoing the move renames the folder with the mount still in it, so the file on the tmpfs
        // has to be reachable again under the old path.
        if (readFile(apps + "/Tool5/data/on-tmpfs.txt") != "kept" || !exists(apps + "/Tool5/tool")) return 3;
        return namesIn(data + "/Trash/files").empty() && namesIn(data + "/Trash/info").empty() ? 0 : 4;
    });
    // Only the first mounts may lead to a skip. If those succeeded and the later one did not, that
    // is reported as a failure below.
    if (!outcome || *outcome == 100) GTEST_SKIP() << "mounts are not possible here";
    EXPECT_NE(*outcome, kNeverMoved) << "Tool5, with no mount in it when listed, was kept before it was moved";
    EXPECT_NE(*outcome, kCannotMountMeanwhile) << "the first mounts were made, the one meanwhile was not";
    EXPECT_EQ(*outcome, 0);
}

} // namespace
} // namespace sorvane
