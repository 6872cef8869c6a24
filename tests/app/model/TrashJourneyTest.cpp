// The Trash's figures through a user's journey on a fixture home whose Trash is the one the shipped rules
// list: items moved there by clean-ups of every kind (a link among them), the Trash emptied on the Junk page,
// then emptied by another program. Each figure is checked against what the disk holds.

#include <algorithm>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "app/checkup/ReportPresenter.hpp"
#include "app/shell/MonthCardPresenter.hpp"
#include "app/model/TextFormatting.hpp"
#include "tests/app/model/AppModelFixture.hpp"

namespace sorvane {
namespace {

using testing::AppModelTest;
using testing::waitUntil;
namespace fs = std::filesystem;
using Mode = CleanupItem::Mode;

// What `du` counts below a folder, the folder itself left out; links are counted, never followed.
std::int64_t allocatedBelow(const fs::path& folder) {
    std::int64_t total = 0;
    std::error_code error;
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        struct stat status {};
        if (::lstat(it->path().c_str(), &status) == 0) total += static_cast<std::int64_t>(status.st_blocks) * 512;
    }
    return total;
}

std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        names.push_back(it->path().filename().string());
    std::ranges::sort(names);
    return names;
}

class TrashJourneyTest : public AppModelTest {
protected:
    TrashJourneyTest() { fs::create_directories(trash / "files"); }

    static CleanupResult await(QFuture<CleanupResult> future) {
        EXPECT_TRUE(waitUntil([&] { return future.isFinished(); }));
        return future.isFinished() && future.resultCount() == 1 ? future.result() : CleanupResult{};
    }
    static void await(const QFuture<void>& future) { ASSERT_TRUE(waitUntil([&] { return future.isFinished(); })); }
    CleanupItem toTrash(const std::string& path, std::int64_t listed) const {
        return {path, path.substr(0, path.rfind('/')), ByteCount{listed}, Mode::trash};
    }
    QString bytes(const AppModel& model, std::int64_t value) const {
        return formatFileBytes(model.t(), value).replace(QLatin1Char(' '), QChar(0x00A0));
    }
    // Moves the fixture's junk, a large file, a duplicate copy and a startup unit's link to the Trash, each
    // by its own kind of clean-up.
    void trashEverything(AppModel& model) {
        const std::string cache = home.dir(".cache/thumbnails");
        home.file(".cache/thumbnails/normal/0a1b.png", 90'000);
        home.file(".cache/thumbnails/large/0a1b.png", 250'000);
        EXPECT_EQ(await(model.execute({toTrash(cache, 344'064)}, "junk", std::nullopt)).removedItems, 1);
        const std::string movie = home.file("Videos/holiday 2024.mkv", 2'400'000);
        EXPECT_EQ(await(model.execute({toTrash(movie, 2'400'256)}, "large-files", std::nullopt)).removedItems, 1);
        const std::string copy = home.file("Documents/report (copy).pdf", 1'200'000);
        EXPECT_EQ(await(model.execute({toTrash(copy, 1'200'128)}, "duplicates", std::nullopt)).removedItems, 1);
        // Startup entries are listed without a size: each is measured where it lies in the Trash.
        const std::string entry = home.write(".config/autostart/notes.desktop", "[Desktop Entry]\nExec=notes\n");
        EXPECT_EQ(await(model.execute({toTrash(entry, 0)}, "startup", "notes")).removedItems, 1);
        const std::string unitFolder = home.dir(".config/systemd/user/default.target.wants");
        fs::create_symlink("../sync.service", unitFolder + "/sync.service");
        EXPECT_EQ(await(model.execute({toTrash(unitFolder + "/sync.service", 0)}, "startup", "sync")).removedItems, 1);
    }

    const fs::path trash = home.path() / ".local/share/Trash";
};

TEST_F(TrashJourneyTest, TheFiguresFollowTheTrashEmptiedHereAndElsewhere) {
    const auto model = makeHomeModel();
    MonthCardPresenter card;
    card.setPollInterval(std::chrono::milliseconds(20));
    card.setModel(model.get());
    ReportPresenter report;
    report.setModel(model.get());

    trashEverything(*model);
    ASSERT_EQ(namesIn(trash / "files"), (std::vector<std::string>{"holiday 2024.mkv", "notes.desktop",
                                                                   "report (copy).pdf", "sync.service", "thumbnails"}));
    EXPECT_TRUE(fs::is_symlink(trash / "files/sync.service"));
    const auto lines = model->activityLog().entries();
    ASSERT_EQ(lines.size(), 5U);
    struct stat entry {};
    ASSERT_EQ(::lstat((trash / "files/notes.desktop").c_str(), &entry), 0);
    EXPECT_EQ(lines[3].kind, "startup");
    EXPECT_GT(lines[3].trashedBytes, 0);
    EXPECT_EQ(lines[3].trashedBytes, static_cast<std::int64_t>(entry.st_blocks) * 512);
    for (const auto& line : lines) EXPECT_EQ(line.trashed.size(), 1U) << line.kind;

    // In the Trash: what the Trash holds, its records included.
    const std::int64_t held = allocatedBelow(trash / "files") + allocatedBelow(trash / "info");
    ASSERT_TRUE(waitUntil([&] { return card.freedText().contains(bytes(*model, held)); }))
        << card.freedText().toStdString() << " / " << held;
    EXPECT_EQ(card.freedText(), model->t().format(QStringLiteral("month.trashed"), {bytes(*model, held)}));

    // Emptied on the Junk page: the Trash's row lists the link too, and each item goes with its record.
    JunkModel& junk = *model->junk();
    await(junk.scan());
    ASSERT_TRUE(junk.report());
    std::vector<std::string> listed;
    for (const JunkGroup& group : junk.report()->groups) {
        const bool trashRow = group.rule.id == "trash.home";
        junk.setRuleSelected(group.rule, trashRow);
        if (trashRow)
            for (const JunkItem& item : group.items) listed.push_back(*item.path.lastComponent());
        // Every record has its item, so the records' own row has nothing to list.
        EXPECT_NE(group.rule.id, "trash.home.info");
    }
    std::ranges::sort(listed);
    EXPECT_EQ(listed, namesIn(trash / "files"));
    EXPECT_EQ(junk.selectedBytes().bytes, held);

    const std::int64_t diskBefore = allocatedBelow(trash);
    await(junk.clean(false, true));
    ASSERT_TRUE(model->lastCleanup());
    const CleanupResult& emptied = *model->lastCleanup();
    EXPECT_EQ(emptied.removedItems, 5);
    EXPECT_TRUE(emptied.skipped.empty());
    // Every byte the disk gained, the emptied folders' own blocks included, and what the row said.
    EXPECT_EQ(emptied.freedBytes, held);
    EXPECT_EQ(emptied.freedBytes, diskBefore - allocatedBelow(trash));
    EXPECT_TRUE(namesIn(trash / "files").empty());
    EXPECT_TRUE(namesIn(trash / "info").empty());
    // The link went as a link: what it named is still there.
    EXPECT_TRUE(fs::exists(home.path() / ".config/systemd/user/default.target.wants"));

    // Freed once, in the Trash no more; the report no longer says it is to be freed.
    ASSERT_TRUE(waitUntil([&] {
        return card.freedText() == model->t().format(QStringLiteral("month.freed"), {bytes(*model, held)});
    })) << card.freedText().toStdString();
    ASSERT_TRUE(waitUntil([&] { return !report.trashedText().isEmpty(); }));
    std::int64_t moved = 0;
    for (const auto& line : lines) moved += line.trashedBytes;
    EXPECT_EQ(report.trashedText(),
              model->t().format(QStringLiteral("report.trashed"), {formatFileBytes(model->t(), moved)}));

    // Moved again, then emptied by another program: the Trash's figure follows the disk, the freed one stays.
    const std::string log = home.file("Downloads/setup.log", 600'000);
    EXPECT_EQ(await(model->execute({toTrash(log, 602'112)}, "junk", std::nullopt)).removedItems, 1);
    const std::int64_t again = allocatedBelow(trash / "files") + allocatedBelow(trash / "info");
    ASSERT_TRUE(waitUntil([&] { return card.freedText().contains(bytes(*model, again)); })) << card.freedText().toStdString();
    // The report follows the Trash on its own, not with the card.
    EXPECT_TRUE(waitUntil([&] { return report.trashedText().contains(formatFileBytes(model->t(), again)); }))
        << report.trashedText().toStdString();
    for (const char* folder : {"files", "info"}) {
        fs::remove_all(trash / folder);
        fs::create_directory(trash / folder);
    }
    ASSERT_TRUE(waitUntil([&] {
        return card.freedText() == model->t().format(QStringLiteral("month.freed"), {bytes(*model, held)});
    })) << card.freedText().toStdString();
    ASSERT_TRUE(waitUntil([&] { return !report.trashedText().contains(formatFileBytes(model->t(), again)); }));
}

} // namespace
} // namespace sorvane
