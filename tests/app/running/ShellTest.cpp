// The shell of the running application: the main window, navigation through every area and tab, the
// error alert, and screenshots of every section in the light and the dark appearance.

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/stat.h>

#include <QGuiApplication>
#include <QQuickItem>

#include <gtest/gtest.h>

#include "cleanup/ActivityLog.hpp"
#include "cleanup/SupportDirectory.hpp"
#include "app/model/RawText.hpp"
#include "app/shell/AppArea.hpp"
#include "app/shell/MonthCardPresenter.hpp"
#include "app/shell/SidebarPresenter.hpp"
#include "app/shell/Updater.hpp"
#include "tests/app/running/RunningApp.hpp"

namespace sorvane::testing {
namespace {

class ShellTest : public SeededLog, public RunningApp {};

// A month whose clean-ups both freed space and moved files to the Trash that it still holds, the longest
// lines the month card and the activity log show; the log the other tests expect is put back, and the Trash
// emptied, afterwards.
struct MixedLog {
    MixedLog() {
        const ActivityLog log(SupportDirectory::url(XdgHomes::fromEnvironment(runningHome())), 5'000'000);
        std::filesystem::remove(log.file);
        const auto now = std::chrono::system_clock::now();
        const auto day = std::chrono::hours(24);
        ActivityLog::Entry entries[] = {
            {now - 3 * day, "junk", 18, 8'500'000, 0, false, {}, 0, 2'400'000, 0},
            {now - 1 * day, "uninstall", 4, 208'000, 1, false, {}, 1, 266'000, 0},
        };
        entries[0].trashed = {inTrash("thumbnails", 2'400'000)};
        entries[1].trashed = {inTrash("Notetaker.AppImage", 266'000)};
        for (const auto& entry : entries) EXPECT_TRUE(log.append(entry));
    }
    ~MixedLog() {
        seedActivityLog();
        for (const char* folder : {"files", "info"}) std::filesystem::remove_all(trash / folder);
    }

    // An item as a clean-up leaves it in the Trash: the item and its record.
    TrashedItem inTrash(const std::string& name, std::size_t size) const {
        std::filesystem::create_directories(trash / "files");
        std::filesystem::create_directories(trash / "info");
        const std::string path = trash / "files" / name;
        std::ofstream(path) << std::string(size, 'x');
        std::ofstream(trash / "info" / (name + ".trashinfo"))
            << "[Trash Info]\nPath=" << runningHome() << "/" << name << "\nDeletionDate=2026-12-01T10:00:00\n";
        struct stat status {};
        EXPECT_EQ(::lstat(path.c_str(), &status), 0);
        return {path, status.st_ino, static_cast<std::int64_t>(size)};
    }

    const std::filesystem::path trash =
        std::filesystem::path(XdgHomes::fromEnvironment(runningHome()).data) / "Trash";
};

class ClippingTest : public MixedLog, public RunningApp {};

TEST_F(ShellTest, StartsInertWithTheMainWindowAndNoTray) {
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(model().inertMode());
    EXPECT_FALSE(app->updater().canCheck());
    EXPECT_EQ(window->objectName(), "main");
    EXPECT_EQ(window->title(), "Sorvane");
    EXPECT_EQ(window->size(), QSize(1200, 800));
    EXPECT_EQ(window->minimumSize(), QSize(980, 680));
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
    // This desktop has no tray, so closing the window must end the program.
    EXPECT_TRUE(model().menuBarEnabled());
    EXPECT_FALSE(app->keepsRunningInTray());
    EXPECT_TRUE(QGuiApplication::quitOnLastWindowClosed());
    // The checkup is shown without an area page around it.
    EXPECT_EQ(model().section(), AppSection::checkup);
    EXPECT_EQ(visibleItem(QStringLiteral("heroBand")), nullptr);
#ifdef SORVANE_HAVE_KIT_ASSETS
    // The fonts and symbols were copied beside the program.
    QQuickItem* row = item(QStringLiteral("sidebarRow.home"));
    ASSERT_NE(row, nullptr);
    bool symbolFound = false;
    for (QQuickItem* child : row->findChildren<QQuickItem*>()) {
        if (child->metaObject()->indexOfProperty("found") >= 0)
            symbolFound = child->property("found").toBool();
    }
    EXPECT_TRUE(symbolFound);
#endif
    // The sidebar takes 228 pt and the detail pane the rest.
    QQuickItem* detail = item(QStringLiteral("detail"));
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->x(), 228);
}

TEST_F(ShellTest, NavigatesEveryAreaAndTab) {
    settle();
    for (const AppArea area : allCases<AppArea>()) {
        SCOPED_TRACE(toRaw(area));
        click(item(QStringLiteral("sidebarRow.") + rawText(area)));
        EXPECT_EQ(model().section(), entrySection(area));
        QQuickItem* row = item(QStringLiteral("sidebarRow.") + rawText(area));
        ASSERT_NE(row, nullptr);
        EXPECT_TRUE(row->property("selected").toBool());
        if (area == AppArea::home) continue;
        EXPECT_EQ(heroTitle(), model().t().string(hubTitleKey(model().section())));
        const auto tabs = tabSections(area);
        EXPECT_EQ(visibleItem(QStringLiteral("tabStrip")) != nullptr, !tabs.empty());
        for (const AppSection tab : tabs) {
            click(visibleItem(QStringLiteral("tab.") + rawText(tab)));
            EXPECT_EQ(model().section(), tab);
            QQuickItem* underline = visibleItem(QStringLiteral("underline"));
            ASSERT_NE(underline, nullptr);
            EXPECT_EQ(underline->x(), visibleItem(QStringLiteral("tab.") + rawText(tab))->x());
        }
    }

    // The home area's pages have a back link to the checkup.
    model().setSection(AppSection::diskHealth);
    settle();
    EXPECT_EQ(heroTitle(), model().t().string(QStringLiteral("nav.diskHealth")));
    click(visibleItem(QStringLiteral("backLink")));
    EXPECT_EQ(model().section(), AppSection::checkup);

    click(item(QStringLiteral("monthCard")));
    EXPECT_EQ(model().section(), AppSection::report);

    // Ctrl+R selects the checkup and runs it.
    QTest::keyClick(window, Qt::Key_R, Qt::ControlModifier);
    EXPECT_EQ(model().section(), AppSection::checkup);
    EXPECT_EQ(model().checkup()->checkupPhase(), ScanPhase::working);
    ASSERT_TRUE(QTest::qWaitFor([&] { return model().checkup()->isDone(); }, 60000));
}

TEST_F(ShellTest, AttentionDotsShowOnlyOnRowsNotSelected) {
    auto* sidebar = window->findChild<SidebarPresenter*>();
    ASSERT_NE(sidebar, nullptr);
    const auto dotShown = [&](const char* area) {
        QQuickItem* row = item(QStringLiteral("sidebarRow.") + QLatin1StringView(area));
        return row && row->property("dotShown").toBool() && find(row, QStringLiteral("attentionDot"), true);
    };
    const SidebarAttentionInputs urgent{.junkSelectedBytes = 300'000'000,
                                        .memoryPressure = MemorySnapshot::Pressure::critical};
    sidebar->setAttentionInputs(urgent);
    settle();
    EXPECT_TRUE(dotShown("space"));
    EXPECT_TRUE(dotShown("speed"));
    EXPECT_FALSE(dotShown("home"));
    model().setSection(AppSection::startup);
    // The listing's end gives the sidebar the models' own figures, where no junk was scanned.
    ASSERT_TRUE(QTest::qWaitFor([&] { return model().startup()->startupPhase() == u"done"; }, 60000));
    sidebar->setAttentionInputs(urgent);
    settle();
    EXPECT_TRUE(dotShown("space"));
    EXPECT_FALSE(dotShown("speed"));
    shot(QStringLiteral("main-light-attention"));
}

TEST_F(ShellTest, EveryActivationReadsTheStatusAgain) {
    int refreshes = 0;
    QObject::connect(&model(), &AppModel::statusRefreshed, [&] { ++refreshes; });
    settle();
    refreshes = 0;
    for (int i = 0; i < 2; ++i) {
        emit qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
        emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return refreshes == 2; }, 60000));
}

TEST_F(ShellTest, MonthCardShowsTheSeededLog) {
    auto* card = window->findChild<MonthCardPresenter*>();
    ASSERT_NE(card, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return card->ready(); }, 60000));
    // The language is stored in the shared home; another test may have left Chinese.
    model().setLanguage(AppLanguage::english);
    EXPECT_EQ(card->cleanups(), 3);
    EXPECT_EQ(card->freedText(), QString::fromUtf8("Last 30 days: 2.4\u00a0GB freed"));
}

// At the window's default size, in both languages, the month card shows its whole line and every line of
// the activity log stays inside its row.
TEST_F(ClippingTest, NoTextIsCutAtTheDefaultSize) {
    ASSERT_EQ(window->width(), 1200);
    auto* card = window->findChild<MonthCardPresenter*>();
    ASSERT_NE(card, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return card->ready(); }, 60000));
    for (const AppLanguage language : {AppLanguage::english, AppLanguage::simplifiedChinese}) {
        const char* tag = language == AppLanguage::english ? "en" : "zh";
        SCOPED_TRACE(tag);
        model().setLanguage(language);
        model().setSection(AppSection::settings);
        settle();
        QQuickItem* freed = visibleItem(QStringLiteral("freedText"));
        ASSERT_NE(freed, nullptr);
        EXPECT_EQ(freed->property("text").toString(), card->freedText());
        EXPECT_FALSE(freed->property("truncated").toBool());
        const QRectF line = freed->mapRectToScene(QRectF(0, 0, freed->width(), freed->height()));
        QQuickItem* cardItem = item(QStringLiteral("monthCard"));
        EXPECT_TRUE(cardItem->mapRectToScene(QRectF(0, 0, cardItem->width(), cardItem->height())).contains(line));
        EXPECT_LE(freed->property("contentWidth").toDouble(), freed->width() + 0.5);
        shot(QStringLiteral("month-card-") + tag);

        // The tip says what the card covers, clear of every line of the card's text.
        QObject* tip = cardItem->findChild<QObject*>(QStringLiteral("monthCardTip"));
        ASSERT_NE(tip, nullptr);
        QTest::mouseMove(window, cardItem->mapToScene(QPointF(cardItem->width() / 2, cardItem->height() / 2)).toPoint());
        ASSERT_TRUE(QTest::qWaitFor([&] { return tip->property("opened").toBool(); }, 5000));
        settle();
        EXPECT_EQ(tip->property("text").toString(), card->cleanupsText());
        const QRectF tipRect = cardItem->mapRectToScene(QRectF(tip->property("x").toDouble(), tip->property("y").toDouble(),
                                                               tip->property("width").toDouble(),
                                                               tip->property("height").toDouble()));
        EXPECT_FALSE(tipRect.intersects(line)) << tag;
        auto* tipText = qobject_cast<QQuickItem*>(tip->property("contentItem").value<QObject*>());
        ASSERT_NE(tipText, nullptr);
        // Its own text, in either script, stays inside it.
        EXPECT_LE(tipText->property("contentHeight").toDouble(), tipText->height() + 0.5) << tag;
        EXPECT_LE(tipText->property("contentWidth").toDouble(), tipText->width() + 0.5) << tag;
        shot(QStringLiteral("month-card-tip-") + tag);
        QTest::mouseMove(window, QPoint(window->width() - 4, window->height() - 4));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !tip->property("visible").toBool(); }, 5000));

        // The screen's items, made by a view, hang from no object; the sheet hangs from the screen.
        QObject* sheet = visibleItem(QStringLiteral("screen.settings"))->findChild<QObject*>(QStringLiteral("logSheet"));
        ASSERT_NE(sheet, nullptr);
        QMetaObject::invokeMethod(sheet, "open");
        ASSERT_TRUE(QTest::qWaitFor([&] { return sheet->property("opened").toBool(); }, 5000));
        settle();
        int lines = 0;
        std::function<void(QQuickItem*)> visit = [&](QQuickItem* at) {
            if (at->objectName() == "summary" && at->isVisible()) {
                ++lines;
                QQuickItem* row = at->parentItem()->parentItem();
                const QRectF text = at->mapRectToScene(QRectF(0, 0, at->width(), at->height()));
                const QRectF inside = row->mapRectToScene(QRectF(0, 0, row->width(), row->height()));
                EXPECT_TRUE(inside.contains(text)) << at->property("text").toString().toStdString();
                EXPECT_LE(at->property("contentWidth").toDouble(), at->width() + 0.5);
            }
            for (QQuickItem* child : at->childItems()) visit(child);
        };
        visit(window->contentItem());
        EXPECT_EQ(lines, 2);
        shot(QStringLiteral("activity-log-") + tag);
        QMetaObject::invokeMethod(sheet, "close");
        settle();
    }
    model().setLanguage(AppLanguage::english);
}

TEST_F(ShellTest, ErrorAlertTakesItsActionOnReturn) {
    QObject* alert = window->findChild<QObject*>(QStringLiteral("errorAlert"));
    ASSERT_NE(alert, nullptr);
    model().setSection(AppSection::junk);
    model().showError(QStringLiteral("error.helperNeeded"), AlertAction::openSettings);
    settle();
    EXPECT_TRUE(alert->property("visible").toBool());
    EXPECT_NE(visibleItem(QStringLiteral("alertButton1")), nullptr);
    shot(QStringLiteral("main-light-alert"));
    QTest::keyClick(window, Qt::Key_Return);
    settle();
    EXPECT_EQ(model().section(), AppSection::settings);
    EXPECT_FALSE(model().hasError());
    EXPECT_FALSE(alert->property("visible").toBool());

    model().showError(QStringLiteral("error.taskFailed"));
    settle();
    EXPECT_EQ(visibleItem(QStringLiteral("alertButton1")), nullptr);
    QTest::keyClick(window, Qt::Key_Escape);
    settle();
    EXPECT_FALSE(model().hasError());
    EXPECT_EQ(model().section(), AppSection::settings);
}

TEST_F(ShellTest, SettingsPageStartsWithTheGeneralGroupUnderTheHubTitle) {
    click(item(QStringLiteral("sidebarRow.settings")));
    EXPECT_EQ(heroTitle(), model().t().string(QStringLiteral("nav.settings")));
    QQuickItem* general = visibleItem(QStringLiteral("general"));
    ASSERT_NE(general, nullptr);
    // The page's own title gives way to the hub's: the group is the first thing in the page's column.
    EXPECT_EQ(general->y(), 14);
    QQuickItem* checkUpdates = visibleItem(QStringLiteral("checkUpdates"));
    ASSERT_NE(checkUpdates, nullptr);
    EXPECT_FALSE(checkUpdates->isEnabled());
}

TEST_F(ShellTest, ScreenshotsOfEverySectionInBothAppearancesAndLanguages) {
    for (const AppLanguage language : {AppLanguage::english, AppLanguage::simplifiedChinese}) {
        model().setLanguage(language);
        const QString suffix = language == AppLanguage::english ? QString() : QStringLiteral("-zh-Hans");
        for (const AppTheme theme : {AppTheme::light, AppTheme::dark}) {
            model().setTheme(theme);
            EXPECT_EQ(Appearance::of(&app->engine())->dark(), theme == AppTheme::dark);
            for (const AppSection section : allCases<AppSection>()) {
                model().setSection(section);
                settle();
                shot(QStringLiteral("main-") + rawText(theme) + u'-' + rawText(section) + suffix);
            }
        }
    }
    model().setLanguage(AppLanguage::english);
}

} // namespace
} // namespace sorvane::testing
