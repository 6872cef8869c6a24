// The junk screen in the running application, outside inert mode so the clean-up really moves the
// fixture home's junk to its Trash: scan, tick, clean with Ctrl+Return, the result, Done. Screenshots of
// each state in both appearances and both languages.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <QQuickItem>
#include <QSettings>

#include <gtest/gtest.h>

#include "app/checkup/ReportPresenter.hpp"
#include "app/diskclean/JunkPresenter.hpp"
#include "app/model/JsonSettingsStore.hpp"
#include "app/model/TextFormatting.hpp"
#include "app/settings/ActivityLogListModel.hpp"
#include "tests/app/running/RunningApp.hpp"

namespace sorvane::testing {
namespace {

namespace fs = std::filesystem;

class JunkScreenTest : public RunningApp {
protected:
    // The journey cleans and runs a checkup for real in the home that every test here shares; what they
    // record is put back once the application is gone, so the others still see the seeded history.
    JunkScreenTest()
        : RunningApp(Live{}),
          kept({model().activityLog().file, model().scoreHistory().file,
                QSettings(JsonSettingsStore::format(), QSettings::UserScope, QStringLiteral("Sorvane"),
                          QStringLiteral("Sorvane"))
                    .fileName()
                    .toStdString()}) {}
    ~JunkScreenTest() override {
        app.reset();
        kept.restore();
    }

    KeptFiles kept;

    static bool waitFor(const std::function<bool()>& condition) {
        for (int i = 0; i < 1000 && !condition(); ++i) QTest::qWait(10);
        return condition();
    }
    JunkPresenter* page() const {
        QQuickItem* screen = visibleItem(QStringLiteral("screen.junk"));
        auto* view = screen ? screen->property("item").value<QObject*>() : nullptr;
        return view ? qobject_cast<JunkPresenter*>(view->property("presenter").value<QObject*>()) : nullptr;
    }
    void openJunk() {
        click(item(QStringLiteral("sidebarRow.space")));
        click(visibleItem(QStringLiteral("tab.junk")));
        ASSERT_EQ(model().section(), AppSection::junk);
    }
    // Every appearance and language, named "junk-<state>-<appearance>[-zh-Hans]". `again` sets the state
    // up before each shot, which is taken at once.
    void shootAll(const QString& state, const std::function<void()>& again = {}) {
        for (const AppLanguage language : {AppLanguage::english, AppLanguage::simplifiedChinese}) {
            model().setLanguage(language);
            for (const AppTheme theme : {AppTheme::light, AppTheme::dark}) {
                model().setTheme(theme);
                if (again)
                    again();
                else
                    settle();
                shot(QStringLiteral("junk-") + state + u'-' + (theme == AppTheme::light ? "light" : "dark") +
                     (language == AppLanguage::english ? "" : "-zh-Hans"));
            }
        }
        model().setLanguage(AppLanguage::english);
        model().setTheme(AppTheme::light);
    }
};

TEST_F(JunkScreenTest, ScanTickCleanAndComeBack) {
    const std::string home = runningHome();
    fs::create_directories(home + "/.cache/junk-journey-a");
    fs::create_directories(home + "/.cache/junk-journey-b");
    std::ofstream(home + "/.cache/junk-journey-a/blob") << std::string(300'000, 'a');
    std::ofstream(home + "/.cache/junk-journey-b/blob") << std::string(120'000, 'b');

    // The page starts its first scan as it is made, and the scan's result can only come back through the
    // event loop, so the progress card is there until the next turn and a cancel is always in time.
    model().setSection(AppSection::junk);
    JunkPresenter* first = page();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->showsProgress());
    first->cancel();
    ASSERT_TRUE(waitFor([&] { return !first->scanning(); }));
    EXPECT_FALSE(first->hasReport());
    EXPECT_TRUE(first->cancelledVisible());
    settle();
    EXPECT_NE(visibleItem(QStringLiteral("cancelledNotice")), nullptr);
    EXPECT_NE(visibleItem(QStringLiteral("rescan")), nullptr);
    // Each shot starts a scan from no report and grabs the window before the event loop runs again.
    shootAll(QStringLiteral("scanning"), [&] {
        first->cancel();
        ASSERT_TRUE(waitFor([&] { return !first->scanning(); }));
        ASSERT_TRUE(waitFor([&] { return !first->cancelledVisible(); }));
        first->rescan();
        EXPECT_TRUE(first->showsProgress());
    });
    first->cancel();
    ASSERT_TRUE(waitFor([&] { return !first->scanning(); }));

    // The journey: the section opened from the sidebar scans by itself, as the page is new.
    model().setSection(AppSection::checkup);
    settle();
    openJunk();
    JunkPresenter* presenter = page();
    ASSERT_NE(presenter, nullptr);
    ASSERT_TRUE(waitFor([&] { return presenter->hasReport() && !presenter->scanning(); }));
    settle();
    EXPECT_EQ(presenter->listState(), "list");

    // The fixture's two cache folders make the group of application caches; tick it off and on again.
    QQuickItem* group = nullptr;
    ASSERT_TRUE(waitFor([&] { return (group = visibleItem(QStringLiteral("junkGroup:user.caches"))) != nullptr; }));
    const auto& groups = model().junk()->report()->groups;
    const auto caches = std::ranges::find(groups, std::string("user.caches"), &JunkGroup::id);
    ASSERT_NE(caches, groups.end());
    EXPECT_GE(caches->availableBytes().bytes, 420'000);
    EXPECT_EQ(group->property("presenter").value<QObject*>()->property("sizeText").toString(),
              formatFileBytes(model().t(), caches->availableBytes().bytes));
    QQuickItem* groupSwitch = find(group, QStringLiteral("groupSwitch"), true);
    click(groupSwitch);
    EXPECT_EQ(presenter->pageModeText(), "plain");
    EXPECT_EQ(visibleItem(QStringLiteral("cleanNow")), nullptr);
    click(groupSwitch);
    EXPECT_EQ(presenter->pageModeText(), "dock");
    EXPECT_NE(visibleItem(QStringLiteral("cleanNow")), nullptr);
    click(find(group, QStringLiteral("titleButton"), true));
    ASSERT_TRUE(waitFor([&] { return !presenter->cancelledVisible(); }));
    settle();
    shootAll(QStringLiteral("list"));
    model().setDryRun(true);
    model().setTrashFirst(false);
    settle();
    EXPECT_NE(visibleItem(QStringLiteral("dryRunPill")), nullptr);
    EXPECT_NE(visibleItem(QStringLiteral("deleteDetail")), nullptr);
    shootAll(QStringLiteral("dock"));
    model().setDryRun(false);
    model().setTrashFirst(true);

    const auto entriesBefore = model().activityLog().entries().size();
    QTest::keyClick(window, Qt::Key_Return, Qt::ControlModifier);
    ASSERT_TRUE(waitFor([&] { return presenter->pageModeText() == "result"; }));
    settle();
    QQuickItem* title = visibleItem(QStringLiteral("title"));
    ASSERT_NE(title, nullptr);
    EXPECT_TRUE(title->property("text").toString().endsWith(QStringLiteral(" moved to the Trash")));
    EXPECT_NE(visibleItem(QStringLiteral("openTrash")), nullptr);
    const std::string trash = qEnvironmentVariable("XDG_DATA_HOME").toStdString() + "/Trash/files/";
    for (const char* name : {"junk-journey-a", "junk-journey-b"}) {
        EXPECT_FALSE(fs::exists(home + "/.cache/" + name)) << name;
        EXPECT_TRUE(fs::exists(trash + name)) << name;
    }
    const auto entries = model().activityLog().entries();
    ASSERT_EQ(entries.size(), entriesBefore + 1);
    EXPECT_EQ(entries.back().kind, "junk");
    EXPECT_FALSE(entries.back().dryRun);
    EXPECT_EQ(visibleItem(QStringLiteral("scoreRing")), nullptr);
    shootAll(QStringLiteral("result"));

    // Once a checkup is done the health score stands beside the title; the result stays meanwhile.
    const auto checkup = model().checkup()->run();
    ASSERT_TRUE(waitFor([&] { return checkup.isFinished(); }));
    settle();
    EXPECT_EQ(presenter->pageModeText(), "result");
    EXPECT_NE(visibleItem(QStringLiteral("scoreRing")), nullptr);
    shootAll(QStringLiteral("result-score"));

    QTest::keyClick(window, Qt::Key_Return);
    settle();
    EXPECT_NE(presenter->pageModeText(), "result");
    EXPECT_NE(visibleItem(QStringLiteral("junkPage")), nullptr);
    ASSERT_TRUE(waitFor([&] { return !presenter->scanning(); }));
}

// Trash first, with the application caches and the Trash itself ticked: the caches go to the Trash and the
// Trash's letter is deleted for good. The card, the report's row and the log's line each tell both, with
// their amounts, as the disk and the log have them.
TEST_F(JunkScreenTest, AMixedCleanTellsWhatWasDeletedAndWhatWentToTheTrash) {
    const std::string home = runningHome();
    const std::string trash = dataHome() + "/Trash";
    for (const char* name : {"junk-mixed-a", "junk-mixed-b"}) {
        fs::create_directories(home + "/.cache/" + name);
        std::ofstream(home + "/.cache/" + name + "/blob") << std::string(200'000, 'm');
    }
    ASSERT_TRUE(fs::exists(trash + "/files/old draft.odt"));
    model().setTrashFirst(true);
    model().setLanguage(AppLanguage::english);
    openJunk();
    JunkPresenter* presenter = page();
    ASSERT_NE(presenter, nullptr);
    ASSERT_TRUE(waitFor([&] { return presenter->hasReport() && !presenter->scanning(); }));
    settle();
    const auto ticked = [&](const char* rule) {
        QQuickItem* group = visibleItem(QStringLiteral("junkGroup:") + QLatin1StringView(rule));
        return group && group->property("presenter").value<QObject*>()->property("selected").toBool();
    };
    for (const char* rule : {"user.caches", "trash.home"}) {
        QQuickItem* group = nullptr;
        ASSERT_TRUE(waitFor([&] {
            return (group = visibleItem(QStringLiteral("junkGroup:") + QLatin1StringView(rule))) != nullptr;
        })) << rule;
        if (!ticked(rule)) click(find(group, QStringLiteral("groupSwitch"), true));
        ASSERT_TRUE(ticked(rule)) << rule;
    }
    std::set<std::string> trashedBefore;
    for (const auto& entry : fs::directory_iterator(trash + "/info")) trashedBefore.insert(entry.path().filename());
    const auto logged = model().activityLog().entries().size();

    click(visibleItem(QStringLiteral("cleanNow")));
    ASSERT_TRUE(waitFor([&] { return visibleItem(QStringLiteral("confirmAction")) != nullptr; }));
    click(visibleItem(QStringLiteral("confirmAction")));
    ASSERT_TRUE(waitFor([&] { return presenter->pageModeText() == "result"; }));
    settle();

    // The disk: the caches are in the Trash, the letter is gone from it for good.
    EXPECT_FALSE(fs::exists(trash + "/files/old draft.odt"));
    std::int64_t trashedItems = 0;
    for (const auto& entry : fs::directory_iterator(trash + "/info"))
        if (!trashedBefore.contains(entry.path().filename())) ++trashedItems;
    for (const char* name : {"junk-mixed-a", "junk-mixed-b"}) {
        EXPECT_FALSE(fs::exists(home + "/.cache/" + name)) << name;
        EXPECT_TRUE(fs::exists(trash + "/files/" + name)) << name;
    }
    const auto entries = model().activityLog().entries();
    ASSERT_EQ(entries.size(), logged + 1);
    const ActivityLog::Entry& line = entries.back();
    EXPECT_GE(line.freedBytes, 14'000);
    EXPECT_GE(line.trashedBytes, 400'000);
    EXPECT_GE(trashedItems, 2);
    ASSERT_GT(line.removedItems, trashedItems);

    const Localizer& t = model().t();
    const QString freed = formatFileBytes(t, line.freedBytes);
    const QString trashed = formatFileBytes(t, line.trashedBytes);
    QQuickItem* hero = visibleItem(QStringLiteral("heroCard"));
    ASSERT_NE(hero, nullptr);
    EXPECT_EQ(find(hero, QStringLiteral("title"), true)->property("text").toString(),
              freed + QStringLiteral(" deleted · ") + trashed + QStringLiteral(" moved to the Trash"));
    EXPECT_EQ(find(hero, QStringLiteral("detail"), true)->property("text").toString(),
              t.string(QStringLiteral("done.mixedDetail")));
    EXPECT_EQ(visibleItem(QStringLiteral("cleanedSplit"))->property("text").toString(),
              QString::number(line.removedItems - trashedItems) + QStringLiteral(" deleted · ") +
                  QString::number(trashedItems) + QStringLiteral(" moved to the Trash"));
    EXPECT_NE(visibleItem(QStringLiteral("openTrash")), nullptr);
    shootAll(QStringLiteral("result-mixed"));

    // The log's line in the settings sheet names both amounts.
    const QString summary = logRowTexts(t, line, QTimeZone::utc()).summary;
    EXPECT_TRUE(summary.contains(freed + QStringLiteral(" freed"))) << summary.toStdString();
    EXPECT_TRUE(summary.contains(trashed + QStringLiteral(" moved to the Trash"))) << summary.toStdString();

    // The report's row for it, read as the screen opens.
    model().setSection(AppSection::report);
    QQuickItem* view = nullptr;
    ASSERT_TRUE(waitFor([&] { return (view = visibleItem(QStringLiteral("reportView"))) != nullptr; }));
    auto* report = qobject_cast<ReportPresenter*>(view->property("presenter").value<QObject*>());
    ASSERT_NE(report, nullptr);
    ASSERT_TRUE(waitFor([&] { return report->ready() && !report->recent().isEmpty(); }));
    const QVariantMap row = report->recent()[0].toMap();
    EXPECT_EQ(row["sentence"].toString(), t.string(QStringLiteral("report.did.junk")));
    EXPECT_EQ(row["bytes"].toString(), freed + QStringLiteral(" deleted · ") + trashed + QStringLiteral(" to the Trash"));
}

} // namespace
} // namespace sorvane::testing
