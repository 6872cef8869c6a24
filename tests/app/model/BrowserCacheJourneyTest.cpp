// Firefox's cache as two pages show it: the Junk page's "mozilla" row among the application caches and the
// Privacy page's "Firefox cache". Both name one folder, so both show one figure, what the disk holds there;
// cleaned from the Privacy page the folder goes to the Trash with that figure, and emptying the Trash on the
// Junk page frees every byte of it.

#include <algorithm>
#include <filesystem>
#include <string>
#include <sys/stat.h>

#include <QCryptographicHash>

#include "app/diskclean/JunkGroupRowPresenter.hpp"
#include "app/model/TextFormatting.hpp"
#include "app/privacy/PrivacyPresenter.hpp"
#include "tests/app/model/AppModelFixture.hpp"

namespace sorvane {
namespace {

using testing::AppModelTest;
using testing::waitUntil;
namespace fs = std::filesystem;

// What `du -B1` counts for a path: the path itself and everything below it, links never followed.
std::int64_t allocated(const fs::path& path) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) return 0;
    std::int64_t total = static_cast<std::int64_t>(status.st_blocks) * 512;
    std::error_code error;
    if (S_ISDIR(status.st_mode)) {
        for (fs::recursive_directory_iterator it(path, error), end; !error && it != end;
             it.increment(error)) {
            if (::lstat(it->path().c_str(), &status) == 0)
                total += static_cast<std::int64_t>(status.st_blocks) * 512;
        }
    }
    return total;
}

class BrowserCacheJourneyTest : public AppModelTest {
protected:
    // A Debian desktop's Firefox ESR cache: the profile in use, with its network cache, start-up cache and
    // thumbnails, and the cache an older profile left behind; another program's cache beside it.
    BrowserCacheJourneyTest() {
        const std::string profile = ".cache/mozilla/firefox/k3x9w2ab.default-esr/";
        home.file(profile + "cache2/index", 2'112);
        const std::size_t entries[] = {412'000, 96'000, 61'500, 33'000, 8'200, 1'100, 350};
        for (std::size_t i = 0; i < std::size(entries); ++i)
            home.file(profile + "cache2/entries/" + entryName(static_cast<int>(i)), entries[i]);
        home.dir(profile + "cache2/doomed");
        home.file(profile + "startupCache/startupCache.8.little", 1'310'720);
        home.file(profile + "startupCache/scriptCache-current.bin", 540'000);
        home.file(profile + "thumbnails/" + entryName(40) + ".png", 18'400);
        home.file(".cache/mozilla/firefox/r7p2m4qd.default-release/cache2/entries/" + entryName(50), 250'000);
        home.file(".cache/fontconfig/4c599c202bc5c08e2d34565a40eac3b2-le64.cache-8", 24'000);
    }

    static std::string entryName(int seed) {
        return QCryptographicHash::hash(QByteArray::number(seed), QCryptographicHash::Sha1)
            .toHex()
            .toUpper()
            .toStdString();
    }

    static void await(const QFuture<void>& future) {
        ASSERT_TRUE(waitUntil([&] { return future.isFinished(); }));
    }

    static const JunkGroup* groupOf(const std::optional<JunkReport>& report, const std::string& id) {
        if (!report) return nullptr;
        const auto found = std::ranges::find(report->groups, id, &JunkGroup::id);
        return found == report->groups.end() ? nullptr : &*found;
    }

    const fs::path mozilla = home.path() / ".cache/mozilla";
    const fs::path trash = home.path() / ".local/share/Trash";
};

TEST_F(BrowserCacheJourneyTest, BothPagesShowTheFolderAsTheDiskHoldsItAndCleaningFreesThat) {
    const auto model = makeHomeModel();
    const std::int64_t onDisk = allocated(mozilla);
    const QString shown = formatFileBytes(model->t(), onDisk);

    JunkModel& junk = *model->junk();
    await(junk.scan());
    const JunkGroup* caches = groupOf(junk.report(), "user.caches");
    ASSERT_NE(caches, nullptr);
    const auto row = std::ranges::find(caches->items, std::string("mozilla"),
                                       [](const JunkItem& item) { return *item.path.lastComponent(); });
    ASSERT_NE(row, caches->items.end());
    EXPECT_EQ(row->size.bytes, onDisk);
    JunkGroupRowPresenter junkRow;
    junkRow.setLocalizer(model->t());
    junkRow.setRuleId(QStringLiteral("user.caches"));
    junkRow.setJunk(&junk);
    const auto& junkRows = junkRow.items()->rows();
    const auto junkShown = std::ranges::find(junkRows, QStringLiteral("mozilla"), &JunkItemList::Row::name);
    ASSERT_NE(junkShown, junkRows.end());
    EXPECT_EQ(junkShown->sizeText, shown);

    PrivacyModel& privacy = *model->privacy();
    await(privacy.scan());
    const JunkGroup* firefox = groupOf(privacy.report(), "privacy.firefox.cache");
    ASSERT_NE(firefox, nullptr);
    ByteCount privacyBytes;
    for (const JunkItem& item : firefox->items) privacyBytes += item.size;
    EXPECT_EQ(privacyBytes.bytes, onDisk);
    PrivacyPresenter privacyPage;
    privacyPage.setModel(model.get());
    QString privacyShown;
    for (const QVariant& section : privacyPage.sections())
        for (const QVariant& rule : section.toMap().value(QStringLiteral("rows")).toList())
            if (rule.toMap().value(QStringLiteral("id")) == QStringLiteral("privacy.firefox.cache"))
                privacyShown = rule.toMap().value(QStringLiteral("size")).toString();
    EXPECT_EQ(privacyShown, shown);

    // Cleaned on the Privacy page: the whole folder moves to the Trash, with the figure both pages showed.
    privacy.setRuleSelected("privacy.firefox.cache", true);
    await(privacy.clean());
    ASSERT_TRUE(privacy.privacyResult());
    EXPECT_TRUE(privacy.privacyResult()->skipped.empty());
    EXPECT_EQ(privacy.privacyResult()->trashedBytes, onDisk);
    EXPECT_FALSE(fs::exists(mozilla));
    EXPECT_EQ(allocated(trash / "files/mozilla"), onDisk);
    const auto lines = model->activityLog().entries();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().trashedBytes, onDisk);
    EXPECT_TRUE(fs::exists(home.path() / ".cache/fontconfig"));

    // Emptied on the Junk page: what the Trash's row said is what the disk gains, the folders' own blocks
    // included.
    await(junk.scan());
    const JunkGroup* trashRow = groupOf(junk.report(), "trash.home");
    ASSERT_NE(trashRow, nullptr);
    for (const JunkGroup& group : junk.report()->groups)
        junk.setRuleSelected(group.rule, group.id() == "trash.home");
    const std::int64_t held =
        allocated(trash / "files/mozilla") + allocated(trash / "info/mozilla.trashinfo");
    EXPECT_EQ(junk.selectedBytes().bytes, held);
    const std::int64_t before = allocated(trash);
    await(junk.clean(false, true));
    ASSERT_TRUE(model->lastCleanup());
    EXPECT_TRUE(model->lastCleanup()->skipped.empty());
    EXPECT_EQ(model->lastCleanup()->freedBytes, held);
    EXPECT_EQ(model->lastCleanup()->freedBytes, before - allocated(trash));
    EXPECT_FALSE(fs::exists(trash / "files/mozilla"));
}

} // namespace
} // namespace sorvane
