/*
 * Checks how one junk group is turned into a row: its texts, bar, ticks and item list. The fixture
 * writes junk and rules into temporary folders, scan() builds a model over them, and row() puts a
 * presenter on that model. The tests then compare the row with the model's report, or use the
 * row's controls and look at the choices the model holds. scan() has to run first, because row()
 * and group() both use the model it creates. The last three tests call static functions of the
 * presenter and need no scan.
 */
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "app/diskclean/JunkGroupRowPresenter.hpp"
#include "app/model/TextFormatting.hpp"
#include "scanning/StaticRunningApps.hpp"
#include "tests/app/model/AppModelFixture.hpp"
#include "tests/app/model/JunkFixture.hpp"

namespace sorvane {
namespace {

using testing::ensureCoreApplication;
using testing::JunkFiles;
using testing::SignalCount;
using testing::TempDir;
using testing::waitUntil;

// Builds texts from the bundle in the source tree. Without SORVANE_SOURCE_DIR the path is relative
// to the working directory, so the tests then have to be started from the folder that holds
// resources.
Localizer localizer(AppLanguage language) {
    const char* source = std::getenv("SORVANE_SOURCE_DIR");
    const std::filesystem::path bundle =
        std::filesystem::path(source ? source : ".") / "resources/SorvaneKit_Localization.bundle";
    return Localizer(language, {QStringLiteral("en")}, LocalizationBundle(QString::fromStdString(bundle)));
}

// Keys in the order the list shows them.
std::vector<std::string> keys(const JunkItemList& items) {
    std::vector<std::string> keys;
    for (const auto& row : items.rows()) keys.push_back(row.key);
    return keys;
}

// Rows over a scanned fixture home whose rules also hold one whose root is a plain file, so its group is
// unreadable.
class JunkGroupRowTest : public ::testing::Test {
protected:
    JunkGroupRowTest() {
        ensureCoreApplication();
        testing::writeJunkRules(rulesFolder);
        // This rule goes into the same folder as the fixture's own rules, so one load picks up
        // both. Its group is expected at the end of the list.
        rulesFolder.write("20-unreadable.json", R"({"version": 1, "rules": [{
            "id": "test.unreadable", "category": "mail", "title": "Mail", "explanation": "Old mail",
            "root": "~/plain-file", "match": {"depth": 1, "exclude": []}, "safety": "reviewable",
            "skipIfAppRunning": false, "defaultSelected": false, "requiresHelper": false}]})");
        // The rule above names this path as its root. It has to exist as a file, since a root that
        // is no folder is what makes the group unreadable here.
        home.file("plain-file", 10);
    }

    // Replaces the model, so a row made before a second call would be left with a destroyed one.
    // The ASSERT inside returns from this helper alone; the calling test still goes on after a
    // timeout.
    void scan() {
        // The callback turns whatever the loader reports into a test failure, so a mistake in the
        // rule text above shows up here instead of as an absent group later.
        RuleSet rules = RuleSet::loadForApplication(home.str(), rulesFolder.path(),
                                                    [](const std::string& l) { ADD_FAILURE() << l; });
        junk = std::make_unique<JunkModel>(
            home.str(), std::move(rules),
            std::make_shared<StaticRunningApps>(std::unordered_set<std::string>{"busyapp"}));
        const auto scanned = junk->scan();
        ASSERT_TRUE(waitUntil([&] { return scanned.isFinished(); }));
    }
    // The model is handed over last, when language, fraction and rule id are already set. The
    // default fraction of 0.5 is what the bar width of 36 in the first test comes from.
    std::unique_ptr<JunkGroupRowPresenter> row(const QString& ruleId, double fraction = 0.5,
                                               AppLanguage language = AppLanguage::english) {
        auto presenter = std::make_unique<JunkGroupRowPresenter>();
        presenter->setLocalizer(localizer(language));
        presenter->setFraction(fraction);
        presenter->setRuleId(ruleId);
        presenter->setJunk(junk.get());
        return presenter;
    }
    const JunkGroup& group(const std::string& id) const {
        for (const JunkGroup& candidate : junk->report()->groups)
            if (candidate.id() == id) return candidate;
        // An unknown id ends the test with an exception, so callers can use the reference without
        // a check.
        throw std::out_of_range(id);
    }

    // Order matters here: writeJunk() needs the home folder to exist, and the model, declared
    // last, is destroyed before the folders it scanned.
    TempDir home;
    TempDir rulesFolder;
    JunkFiles files = testing::writeJunk(home);
    std::unique_ptr<JunkModel> junk;
};

TEST_F(JunkGroupRowTest, AGroupToCheckFirstWithItsTextsBarAndItems) {
    scan();
    const auto logs = row(QStringLiteral("test.logs"));
    EXPECT_TRUE(logs->found());
    EXPECT_EQ(logs->symbolName(), "doc.text");
    EXPECT_EQ(logs->title(), "test.logs title");
    EXPECT_EQ(logs->explanation(), "test.logs explanation");
    EXPECT_TRUE(logs->checkFirst());
    EXPECT_EQ(logs->checkFirstText(), "Check first");
    // The expected text is worked out from the report, so the test does not depend on the number
    // of bytes the scan measured.
    EXPECT_EQ(logs->sizeText(),
              formatFileBytes(localizer(AppLanguage::english), group("test.logs").availableBytes().bytes));
    EXPECT_TRUE(logs->showsBar());
    // Half of the full width of 72.
    EXPECT_DOUBLE_EQ(logs->barFillWidth(), 36);
    // Not selected by default: its items keep their ticks but cannot be changed.
    EXPECT_FALSE(logs->selected());
    ASSERT_EQ(logs->items()->count(), 1);
    const auto& item = logs->items()->rows()[0];
    EXPECT_EQ(item.name, "old.log");
    EXPECT_EQ(item.pathText, "~/logs/old.log");
    EXPECT_TRUE(item.checked);
    EXPECT_FALSE(item.checkable);
    EXPECT_EQ(logs->moreText(), "");

    EXPECT_EQ(row(QStringLiteral("test.logs"), 0.5, AppLanguage::simplifiedChinese)->title(), "日志");
    EXPECT_FALSE(row(QStringLiteral("test.caches"))->checkFirst());
    EXPECT_FALSE(row(QStringLiteral("no.such.rule"))->found());
}

TEST_F(JunkGroupRowTest, AnItemInUseIsUntickedAndCannotBeTicked) {
    scan();
    const auto caches = row(QStringLiteral("test.caches"));
    // The fixture's cache items come in the order alpha, beta, busy, so index 2 is the one held by
    // the running application.
    const auto& rows = caches->items()->rows();
    ASSERT_EQ(rows.size(), 3U);
    EXPECT_EQ(rows[2].key, files.busy);
    EXPECT_TRUE(rows[2].inUse);
    EXPECT_FALSE(rows[2].checked);
    EXPECT_FALSE(rows[2].checkable);
    EXPECT_TRUE(rows[0].checkable);
    EXPECT_EQ(caches->inUseText(), "In use");
    EXPECT_EQ(caches->ignoreText(), "Ignore");
    EXPECT_EQ(caches->ignoreHelp(), "Never show this item again");
}

TEST_F(JunkGroupRowTest, AnUnreadableGroupShowsADashAndNoBarOrExplanation) {
    scan();
    // Makes sure the scan really marked the group; otherwise the checks below could pass for a
    // group that is merely empty.
    ASSERT_TRUE(group("test.unreadable").unreadable);
    const auto mail = row(QStringLiteral("test.unreadable"));
    EXPECT_EQ(mail->symbolName(), "envelope");
    EXPECT_EQ(mail->sizeText(), "—");
    EXPECT_FALSE(mail->showsBar());
    EXPECT_EQ(mail->explanation(), "");
    EXPECT_EQ(mail->items()->count(), 0);
    // Still listed, and still switchable.
    EXPECT_EQ(junk->groups()->rows().back().ruleId, "test.unreadable");
    mail->setGroupSelected(true);
    EXPECT_TRUE(mail->selected());
}

TEST_F(JunkGroupRowTest, TwoHundredItemsAreListedAndTheRestSummedUpInOneLine) {
    // With the three cache items of the fixture this makes 201, one more than the list shows.
    for (int i = 0; i < 198; ++i) home.file(".cache/more" + std::to_string(i) + "/f", 1);
    scan();
    const auto caches = row(QStringLiteral("test.caches"));
    EXPECT_EQ(caches->items()->count(), 200);
    EXPECT_EQ(caches->moreText(), "and 1 more");

    // Ignoring the first listed item leaves exactly 200: no more line.
    const std::string first = caches->items()->rows()[0].key;
    caches->ignoreItem(0);
    EXPECT_EQ(caches->items()->count(), 200);
    EXPECT_EQ(caches->moreText(), "");
    // The item held back before has moved up, so the count stays at 200 and only the key shows
    // that the right one left.
    EXPECT_EQ(std::ranges::count(keys(*caches->items()), first), 0);
}

TEST_F(JunkGroupRowTest, TheRowsControlsChangeTheModelsChoices) {
    scan();
    const auto caches = row(QStringLiteral("test.caches"));
    SignalCount changed(caches.get(), &JunkGroupRowPresenter::changed);

    // Index 1 is beta. Unticking an item updates its row in the list without the row's own signal,
    // whereas switching the group below emits it once.
    caches->setItemSelected(1, false);
    EXPECT_TRUE(junk->deselectedItems().contains(files.beta));
    EXPECT_FALSE(caches->items()->rows()[1].checked);
    EXPECT_EQ(changed.count(), 0);

    caches->setGroupSelected(false);
    EXPECT_TRUE(junk->deselectedRules().contains("test.caches"));
    EXPECT_FALSE(caches->selected());
    EXPECT_EQ(changed.count(), 1);
    // Switched off, the items keep their own ticks and cannot be changed.
    EXPECT_TRUE(caches->items()->rows()[0].checked);
    EXPECT_FALSE(caches->items()->rows()[0].checkable);

    caches->setGroupSelected(true);
    EXPECT_TRUE(caches->items()->rows()[0].checkable);
    // Out of range does nothing.
    caches->setItemSelected(7, false);
    caches->ignoreItem(-1);
    // The one entry is beta from the first step. With three items the valid indexes are 0 to 2, so
    // neither 7 nor -1 added to it.
    EXPECT_EQ(junk->deselectedItems().size(), 1U);
}

TEST_F(JunkGroupRowTest, TheListGivesEachGroupItsShareOfTheLargest) {
    scan();
    const auto& rows = junk->groups()->rows();
    ASSERT_EQ(rows.size(), 4U);
    const double largest = static_cast<double>(group("test.caches").availableBytes().bytes);
    EXPECT_DOUBLE_EQ(rows[0].fraction, 1.0);
    EXPECT_DOUBLE_EQ(rows[1].fraction,
                     static_cast<double>(group("test.logs").availableBytes().bytes) / largest);
    // The unreadable group comes last and has no bytes to show, so its share is zero.
    EXPECT_DOUBLE_EQ(rows[3].fraction, 0.0);
}

// The width is 72 times the fraction with a floor of 4: 0.01 gives 0.72 and is raised to 4. NaN
// has to end at the floor too. Comparisons with NaN are false, so the order of operands in the
// clamp decides whether it gets through.
TEST(JunkGroupRowPresenter, BarFillNeverDropsBelowFourPoints) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const auto& [fraction, width] :
         std::vector<std::pair<double, double>>{{0, 4}, {0.01, 4}, {0.5, 36}, {1, 72}, {nan, 4}}) {
        EXPECT_DOUBLE_EQ(JunkGroupRowPresenter::barFill(fraction), width) << fraction;
    }
}

// The prefix has to end at a path component: /Users/ab begins with the text /Users/a but is
// another folder and stays as it is.
TEST(JunkGroupRowPresenter, PathsInTheHomeFolderStartWithATilde) {
    const std::string home = "/Users/a";
    for (const auto& [path, shown] : std::vector<std::pair<std::string, std::string>>{
             {"/Users/a/Library/Caches/x", "~/Library/Caches/x"},
             {"/Users/a", "~"},
             {"/Users/ab/x", "/Users/ab/x"},
             {"/Library/Caches/x", "/Library/Caches/x"},
         }) {
        EXPECT_EQ(JunkGroupRowPresenter::displayPath(CanonicalPath::parse(path).value(), home).toStdString(),
                  shown);
    }
}

// The loop checks the categories listed here, so a new category needs its own line to be covered.
TEST(JunkGroupRowPresenter, EachCategoryHasItsSymbol) {
    const std::vector<std::pair<Category, QString>> symbols{
        {Category::userCaches, "shippingbox"},
        {Category::containerCaches, "shippingbox"},
        {Category::userLogs, "doc.text"},
        {Category::systemCaches, "shippingbox"},
        {Category::systemLogs, "doc.text"},
        {Category::developer, "hammer"},
        {Category::downloads, "arrow.down.circle"},
        {Category::trash, "trash"},
        {Category::mail, "envelope"},
        {Category::privacy, "trash"},
    };
    for (const auto& [category, symbol] : symbols)
        EXPECT_EQ(JunkGroupRowPresenter::symbolFor(category), symbol);
}

} // namespace
} // namespace sorvane
