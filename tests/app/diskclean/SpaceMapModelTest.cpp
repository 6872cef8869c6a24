#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/diskclean/SpaceMapModel.hpp"
#include "app/diskclean/SpaceMapPresenter.hpp"
#include "tests/app/model/AppModelFixture.hpp"

namespace sorvane {
namespace {

using testing::TempDir;
using testing::waitUntil;

// A measured entry; the last flag is the one that tests switch off for an unmeasured entry.
SpaceNode folder(std::string path, std::int64_t bytes) {
    return {std::move(path), ByteCount{bytes}, true, true};
}

// Listings by folder; a held folder's measure waits until it is released or cancelled, and a cancelled
// one gives nothing.
class FakeDisk {
public:
    // The returned function points at this object, so the disk has to outlive the model that uses
    // it.
    SpaceMapModel::Measure measure() {
        return [this](const SpaceMap::Request& request, const CancelTest& isCancelled,
                      const SpaceMap::Progress& progress) {
            std::unique_lock lock(mutex_);
            // Noted before the wait, so calls() shows that a measure has begun even while its
            // folder is held.
            calls_.push_back(request.folder);
            // Waits in steps of 2 ms because a cancel does not wake the condition variable; it has
            // to be asked for again and again. The wait gives up the mutex, which lets the test
            // call release() and calls() in the meantime.
            while (held_.contains(request.folder) && !isCancelled())
                changed_.wait_for(lock, std::chrono::milliseconds(2));
            if (isCancelled()) return std::vector<SpaceNode>{};
            // The callback may be empty, and calling an empty one would throw.
            if (progress) progress(1);
            // A folder that was not listed gives an empty listing, not an error.
            return listings_[request.folder];
        };
    }
    void list(const std::string& path, std::vector<SpaceNode> nodes) {
        const std::lock_guard lock(mutex_);
        listings_[path] = std::move(nodes);
    }
    void hold(const std::string& path) {
        const std::lock_guard lock(mutex_);
        held_.insert(path);
    }
    void release(const std::string& path) {
        const std::lock_guard lock(mutex_);
        // Removed under the lock before the wake-up, so a woken measure finds its folder free.
        held_.erase(path);
        changed_.notify_all();
    }
    // Returns a copy, as a measure may add to the list while the test reads it.
    std::vector<std::string> calls() {
        const std::lock_guard lock(mutex_);
        return calls_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::map<std::string, std::vector<SpaceNode>> listings_;
    std::set<std::string> held_;
    std::vector<std::string> calls_;
};

class SpaceMapModelTest : public ::testing::Test {
protected:
    SpaceMapModelTest() {
        testing::ensureCoreApplication();
        // The folder /h/c is not among the children of /h, but it has a listing of its own and can
        // be opened directly.
        disk.list("/h", {folder("/h/a", 300), folder("/h/b", 100)});
        disk.list("/h/a", {folder("/h/a/x", 200)});
        disk.list("/h/b", {folder("/h/b/y", 90)});
        disk.list("/h/c", {folder("/h/c/z", 5)});
    }
    static void await(const QFuture<void>& future) {
        ASSERT_TRUE(waitUntil([&] { return future.isFinished(); }));
    }
    ScanPhase phase() const { return model.spaceRun().state.phase; }

    // Declared before the model, which takes its measure function from it and is destroyed first.
    FakeDisk disk;
    SpaceMapModel model{"/h", disk.measure()};
};

TEST_F(SpaceMapModelTest, AMeasuredFolderComesBackFromTheCacheUnlessForced) {
    await(model.open("/h", false));
    EXPECT_EQ(model.session().nodes.size(), 2U);
    EXPECT_EQ(phase(), ScanPhase::done);
    await(model.open("/h/a", false));
    await(model.open("/h", false));
    const auto logged = model.spaceRun().log.lines().size();
    // Three openings but two measures: going back to /h was answered from the cache. The forced
    // opening below adds the third.
    EXPECT_EQ(disk.calls(), (std::vector<std::string>{"/h", "/h/a"}));
    EXPECT_EQ(model.session().nodes.size(), 2U);
    EXPECT_EQ(model.spaceRun().log.lines().size(), logged);

    await(model.open("/h", true));
    EXPECT_EQ(disk.calls().size(), 3U);
}

TEST_F(SpaceMapModelTest, CancellingAMeasureBringsBackTheFolderBefore) {
    await(model.open("/h", false));
    // Keeps the measure from ending by itself, so the cancel is sure to meet it running.
    disk.hold("/h/a");
    const auto opening = model.open("/h/a", false);
    // The session moves to the new folder at once, with no entries yet. Cancelling therefore has
    // to put back both the path and the entries of /h.
    EXPECT_EQ(model.session().path, "/h/a");
    EXPECT_TRUE(model.session().nodes.empty());
    model.requestCancel();
    await(opening);
    EXPECT_EQ(model.session().path, "/h");
    EXPECT_EQ(model.session().nodes.size(), 2U);
    EXPECT_TRUE(model.spaceCancelled()->visible());
    // A cancelled measure gives an empty listing. If that were cached, the folder would look empty
    // the next time it is opened.
    EXPECT_FALSE(model.session().cache.contains("/h/a"));
    EXPECT_EQ(phase(), ScanPhase::done);
}

// The folder opened last is the one shown, and an opening overtaken while it waited measures nothing.
TEST_F(SpaceMapModelTest, OpeningAnotherFolderWhileOneIsMeasuredShowsTheNewOne) {
    await(model.open("/h", false));
    disk.hold("/h/a");
    const auto first = model.open("/h/a", false);
    // Opening b cancels the measure of a, which is why waiting for the first future works although
    // /h/a is not released.
    const auto second = model.open("/h/b", false);
    await(first);
    await(second);
    EXPECT_EQ(model.session().path, "/h/b");
    EXPECT_EQ(model.session().nodes, (std::vector<SpaceNode>{folder("/h/b/y", 90)}));
    EXPECT_TRUE(model.spaceCancelled()->visible());
    EXPECT_FALSE(model.session().cache.contains("/h/a"));

    disk.hold("/h/a");
    const auto a = model.open("/h/a", false);
    const auto c = model.open("/h/c", false); // waits for /h/a to end
    const auto back = model.open("/h", false); // cached: shown at once, and /h/c is overtaken
    disk.release("/h/a");
    await(a);
    await(c);
    await(back);
    EXPECT_EQ(model.session().path, "/h");
    // By the time the measure of a had ended, /h was already shown, so the waiting opening of /h/c
    // gave up before it asked the disk.
    EXPECT_EQ(std::ranges::count(disk.calls(), std::string("/h/c")), 0);
}

TEST_F(SpaceMapModelTest, AnOlderOpeningNeverEndsANewerMeasure) {
    disk.hold("/h");
    const auto first = model.open("/h", true);
    // The same folder again, forced, so the path cannot tell the two openings apart.
    const auto second = model.open("/h", true);
    // Let the second measure start before the first caller resumes.
    ASSERT_TRUE(waitUntil([&] { return disk.calls().size() == 2; }));
    disk.release("/h");
    await(first);
    await(second);
    // The entries of the second measure, not the empty listing of the first.
    EXPECT_EQ(model.session().nodes.size(), 2U);
    EXPECT_TRUE(model.session().cache.contains("/h"));
    EXPECT_EQ(phase(), ScanPhase::done);
}

TEST_F(SpaceMapModelTest, ClearingTheCacheKeepsTheShownFolder) {
    await(model.open("/h", false));
    await(model.open("/h/a", false));
    // Empties the cache but leaves the session on screen alone. Both folders had been measured, so
    // opening /h again costs a third measure instead of a cache hit.
    model.clearCache();
    EXPECT_EQ(model.session().path, "/h/a");
    EXPECT_EQ(model.session().nodes.size(), 1U);
    await(model.open("/h", false));
    EXPECT_EQ(disk.calls().size(), 3U);
    EXPECT_TRUE(model.totals().folders.size() == 2U);
}

// The real disk: what may go to the Trash, and how little is walked again after it went.
class SpaceMapTrashTest : public ::testing::Test {
protected:
    SpaceMapTrashTest() {
        testing::ensureCoreApplication();
        model.setServices(SpaceMapModel::Services{
            .hasFullDiskAccess = [] { return true; },
            .execute =
                [this](std::vector<CleanupItem> items, std::string kind, std::optional<std::string>) {
                    executed.push_back({items.at(0).path, kind});
                    // Out of the home folder, as the Trash would take it.
                    std::filesystem::rename(items.at(0).path, elsewhere / "gone");
                    // Reports the planned size as freed, so the result depends on the node the
                    // test passed in.
                    return QtFuture::makeReadyFuture(CleanupResult{1, items.at(0).estimatedSize.bytes, {}, 0});
                },
            .onCleanupDone = [this](const CleanupResult& result) { reported.push_back(result); },
        });
    }
    static void await(const QFuture<void>& future) {
        ASSERT_TRUE(waitUntil([&] { return future.isFinished(); }));
    }

    TempDir home;
    TempDir elsewhere;
    std::vector<SpaceMap::Request> requests;
    // Calls the real walk but keeps each request first, so tests can see which sizes the model
    // already knew.
    SpaceMapModel model{home.str(), [this](const SpaceMap::Request& request, const CancelTest& cancel,
                                           const SpaceMap::Progress& progress) {
                            requests.push_back(request);
                            return SpaceMap::children(request, cancel, progress);
                        }};
    std::vector<std::pair<std::string, std::string>> executed;
    std::vector<CleanupResult> reported;
};

TEST_F(SpaceMapTrashTest, SettingsKeysAndPersonalFoldersAreRefusedAnOrdinaryFolderGoes) {
    // Besides settings, keys and personal folders the list holds the home folder itself, a folder
    // whose path merely begins with the same text, a file outside home, and a path that reaches
    // .ssh through a parent step.
    const std::string refused[] = {home / ".config",   home / ".local",     home / ".local/share",
                                   home / ".ssh",      home / ".gnupg",     home / ".gnupg/private-keys-v1.d",
                                   home / "Documents", home / "Desktop",    home / "Music/Music",
                                   home.str(),         home.str() + "2/old",
                                   "/etc/passwd",      home / "a/../.ssh"};
    SpaceMapModel fresh(home.str());
    for (const std::string& path : refused) EXPECT_FALSE(fresh.canTrash(path)) << path;
    // Reached if trash() relied on its callers to ask canTrash() first; it has to refuse these
    // entries by itself.
    fresh.setServices({.execute = [](std::vector<CleanupItem>, std::string, std::optional<std::string>) {
        ADD_FAILURE() << "a refused entry reached the clean-up runner";
        return QtFuture::makeReadyFuture(CleanupResult::empty());
    }});
    // The future still has to finish for a refused entry, or the wait would fail.
    for (const std::string& path : refused) await(fresh.trash(SpaceNode{path, ByteCount{1}, true, true}));

    home.file("old-project/build/out.o", 4096);
    EXPECT_TRUE(model.canTrash(home / "old-project"));
    await(model.open(home.str(), false));
    await(model.trash(SpaceNode{home / "old-project", ByteCount{8192}, true, true}));
    // The kind tells the clean-up runner that this came from the space map; junk cleans use
    // another one.
    EXPECT_EQ(executed, (std::vector<std::pair<std::string, std::string>>{{home / "old-project", "space-map"}}));
    EXPECT_EQ(reported.size(), 1U);
}

TEST_F(SpaceMapTrashTest, AfterATrashOnlyTheChangedPathIsWalkedAgain) {
    // The sizes differ clearly because the test picks entries by position: the larger 2019 folder
    // is expected first and 2020 second.
    home.file("photos/2019/a.jpg", 64'000);
    home.file("photos/2020/b.jpg", 32'000);
    home.file("music/song.flac", 16'000);
    await(model.open(home.str(), false));
    await(model.open(home / "photos", false));
    ASSERT_EQ(model.session().nodes.size(), 2U);
    // Copied now, since trashing replaces the session's entries.
    const ByteCount photos2020 = model.session().nodes.at(1).size;

    await(model.trash(model.session().nodes.at(0))); // photos/2019
    // Home, photos, and photos again after the trash.
    ASSERT_EQ(requests.size(), 3U);
    // The other year's total was kept, so the reopening walked nothing.
    EXPECT_EQ(requests.back().knownSizes, (std::map<std::string, ByteCount>{{home / "photos/2020", photos2020}}));
    EXPECT_EQ(model.session().nodes, (std::vector<SpaceNode>{{home / "photos/2020", photos2020, true, true}}));
    // The cached listing of home still counted the trashed folder, so it had to go. Opening home
    // again below is therefore a new request and not a cache hit.
    EXPECT_FALSE(model.session().cache.contains(home.str()));

    // Going up lists the home folder with the photos folder's total less what went, still unwalked.
    await(model.open(home.str(), false));
    ASSERT_EQ(requests.size(), 4U);
    // Both totals are passed along, so neither folder has to be walked to list home again.
    EXPECT_TRUE(requests.back().knownSizes.contains(home / "photos"));
    EXPECT_TRUE(requests.back().knownSizes.contains(home / "music"));
}

// Inside the home folder the trail starts at Home and its parents are left out. The folder
// /home/me2 begins with the same text but is no part of it, so its trail starts at the root.
TEST(SpaceMapPage, BreadcrumbFromTheHomeFolderOnlyForWholeComponents) {
    using Crumb = SpaceMapPresenter::Crumb;
    struct Case {
        std::string path;
        std::vector<Crumb> crumbs;
    };
    const Case cases[] = {
        {"/home/me", {{"Home", "/home/me"}}},
        {"/home/me/.cache/thumbnails",
         {{"Home", "/home/me"}, {".cache", "/home/me/.cache"}, {"thumbnails", "/home/me/.cache/thumbnails"}}},
        {"/home/me2/x", {{"/", "/"}, {"home", "/home"}, {"me2", "/home/me2"}, {"x", "/home/me2/x"}}},
        {"/opt/tools", {{"/", "/"}, {"opt", "/opt"}, {"tools", "/opt/tools"}}},
        {"/", {{"/", "/"}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SpaceMapPresenter::breadcrumb(c.path, "/home/me", QStringLiteral("Home")), c.crumbs) << c.path;
}

TEST(SpaceMapPage, FourteenTilesAndTheOtherTileInsideTheCard) {
    std::vector<SpaceNode> nodes;
    // Sizes fall from 2000 to 1050 in steps of 50, so the first 14 entries are the largest.
    for (int i = 0; i < 20; ++i) nodes.push_back(folder("/h/e" + std::to_string(i), 2000 - 50 * i));
    // Gets no tile and adds nothing to the other tile.
    nodes.push_back({"/h/unmeasured", ByteCount::zero, true, false});
    const auto tiles = SpaceMapPresenter::tilesFor(nodes, 900, 340);
    ASSERT_EQ(tiles.size(), 15U);
    std::int64_t rest = 0;
    // The six entries left over, 1300 down to 1050, add up to 7050.
    for (int i = 14; i < 20; ++i) rest += 2000 - 50 * i;
    // Own tiles use the indexes 0 to 13, so 14 marks the shared one. It stands for several entries
    // and so carries no node.
    const auto other = std::ranges::find(tiles, 14, &SpaceMapPresenter::Tile::index);
    ASSERT_NE(other, tiles.end());
    EXPECT_FALSE(other->node);
    EXPECT_EQ(other->bytes, rest);
    for (const auto& tile : tiles) {
        // The tolerance allows for rounding when the widths of neighbouring tiles are added up.
        EXPECT_GE(tile.x, 10 - 1e-9);
        EXPECT_GE(tile.y, 10 - 1e-9);
        EXPECT_LE(tile.x + tile.width, 900 - 10 + 1e-9);
        EXPECT_LE(tile.y + tile.height, 340 - 10 + 1e-9);
        EXPECT_EQ(tile.showsLabel, tile.width > 84 && tile.height > 46);
    }
    // With exactly 14 entries nothing is left over, so there is no other tile.
    EXPECT_EQ(SpaceMapPresenter::tilesFor(std::vector<SpaceNode>(nodes.begin(), nodes.begin() + 14), 900, 340).size(), 14U);
}

TEST(SpaceMapPage, ALabelNeedsMoreThan84By46) {
    // One tile fills the card: its shape is the card less 2 × (8 + 2) each way.
    const std::vector<SpaceNode> one{folder("/h/a", 10)};
    // A card of 104 by 66 leaves 84 by 46, which is not enough because both limits have to be
    // exceeded. At 104.5 the width passes but the height does not; 105 by 67 leaves 85 by 47 and
    // gets its label.
    const std::pair<std::pair<double, double>, bool> cases[] = {
        {{104, 66}, false}, {{104.5, 66}, false}, {{105, 67}, true}, {{105, 66}, false}, {{104, 67}, false}};
    for (const auto& [size, label] : cases) {
        const auto tiles = SpaceMapPresenter::tilesFor(one, size.first, size.second);
        ASSERT_EQ(tiles.size(), 1U);
        EXPECT_EQ(tiles[0].showsLabel, label) << size.first << "×" << size.second;
    }
}

TEST(SpaceMapPage, RowColoursAndBars) {
    // A row's dot takes its tile's shade: unmeasured entries have no tile, and those after the first 14
    // measured ones share the other tile.
    std::vector<SpaceNode> nodes(17);
    for (SpaceNode& node : nodes) node.measured = true;
    nodes[1].measured = false;
    // Entry 0 has tile 0 and entry 1 has none. The other 15 take 1 to 13 and then 14 twice: with
    // 16 measured entries, the last two share the other tile.
    std::vector<int> expected{0, -1};
    for (int i = 1; i <= 15; ++i) expected.push_back(std::min(i, 14));
    EXPECT_EQ(SpaceMapPresenter::tileIndexes(nodes), expected);
    // The width is the entry's share of the largest, with a floor of 4: 500 of 1000 gives 150 of
    // 300, while 1 of 1000 would give 0.3 and is raised to 4.
    EXPECT_DOUBLE_EQ(SpaceMapPresenter::barFill(500, 1000, 300), 150);
    EXPECT_DOUBLE_EQ(SpaceMapPresenter::barFill(1000, 1000, 300), 300);
    EXPECT_DOUBLE_EQ(SpaceMapPresenter::barFill(0, 1000, 300), 4);
    EXPECT_DOUBLE_EQ(SpaceMapPresenter::barFill(1, 1000, 300), 4);
}

} // namespace
} // namespace sorvane
