// The application as it runs, in inert mode under the offscreen platform with a home of its own: the main
// window, navigation through every area and tab, the error alert, and screenshots of every section in the
// light and the dark appearance, written to this test's build folder for review.

#include <chrono>
#include <cstdlib>
#include <memory>

#include <QDir>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

#include "app/AppArea.hpp"
#include "app/AppModel.hpp"
#include "app/MonthCardPresenter.hpp"
#include "app/RawText.hpp"
#include "app/SidebarPresenter.hpp"
#include "app/SorvaneApp.hpp"
#include "app/Updater.hpp"
#include "app/kit/Appearance.hpp"
#include "cleanup/ActivityLog.hpp"
#include "cleanup/SupportDirectory.hpp"
#include "tests/support/TempDir.hpp"

// Refers to the statically linked QML plugin, so that the linker keeps it and its QML types can be
// registered.
Q_IMPORT_QML_PLUGIN(SorvanePlugin)

namespace sorvane {
namespace {

// Every test gets an application of its own. The member initializers run before the constructor's
// body, so the application exists when its window is fetched. The window pointer does not own
// anything and is valid only as long as the application is.
class ShellTest : public ::testing::Test {
protected:
    ShellTest() {
        window = app->mainWindow();
        // Still frames: nothing eases in while the screenshots are taken.
        Appearance::of(&app->engine())->setReduceMotion(true);
        // Theme and section are set here so that each test starts from the same page and look,
        // whatever an earlier test chose.
        model().setTheme(AppTheme::light);
        model().setSection(AppSection::checkup);
    }

    AppModel& model() { return app->model(); }

    // Searches the item tree, where the items that views repeat have no object parent.
    static QQuickItem* find(QQuickItem* root, const QString& name, bool visibleOnly) {
        // Goes depth first and returns the first match, the root included. With visibleOnly a
        // hidden item of that name is passed over and the search goes on, which matters when pages
        // use the same name.
        if (root->objectName() == name && (!visibleOnly || root->isVisible())) return root;
        for (QQuickItem* child : root->childItems()) {
            if (QQuickItem* found = find(child, name, visibleOnly)) return found;
        }
        return nullptr;
    }
    QQuickItem* item(const QString& name) const { return find(window->contentItem(), name, false); }
    QQuickItem* visibleItem(const QString& name) const { return find(window->contentItem(), name, true); }

    // Waits five rounds of about 10 ms each, not for a condition. What may take longer, such as
    // reading the log, needs a wait with a condition of its own.
    void settle() const {
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents();
            QTest::qWait(10);
        }
    }

    void click(QQuickItem* target) const {
        // A failed ASSERT leaves only this helper. The calling test goes on, and its next
        // expectation shows that nothing was clicked.
        ASSERT_NE(target, nullptr);
        // The centre is turned into scene coordinates because an item's own position is relative
        // to its parent, while the mouse event is given in the window's.
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(window, Qt::LeftButton, {}, centre.toPoint());
        settle();
    }

    QString heroTitle() const {
        QQuickItem* band = visibleItem(QStringLiteral("heroBand"));
        // Without a visible band the title is empty, so a comparison fails instead of reading a
        // null item.
        return band ? band->property("title").toString() : QString();
    }

    // A picture of the same name is overwritten, so each call needs a name of its own.
    void shot(const QString& name) const {
        const QImage image = window->grabWindow();
        ASSERT_FALSE(image.isNull());
        EXPECT_TRUE(
            image.save(QDir(QStringLiteral(SORVANE_SCREENSHOT_DIR)).filePath(name + QStringLiteral(".png"))));
    }

    // Started with these arguments, the model reports inert mode, which the first test checks.
    std::unique_ptr<SorvaneApp> app =
        std::make_unique<SorvaneApp>(QStringList{QStringLiteral("Sorvane"), QStringLiteral("-snapshot")});
    QQuickWindow* window = nullptr;
};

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
    // The setting for the menu bar is on and still does not keep the program running: a tray must
    // be there as well.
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
        // The symbol is recognized by having a property called found, since its QML type has no
        // C++ class here to search for.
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
    // The items need their places before a click can be aimed at one.
    settle();
    for (const AppArea area : allCases<AppArea>()) {
        SCOPED_TRACE(toRaw(area));
        click(item(QStringLiteral("sidebarRow.") + rawText(area)));
        EXPECT_EQ(model().section(), entrySection(area));
        QQuickItem* row = item(QStringLiteral("sidebarRow.") + rawText(area));
        ASSERT_NE(row, nullptr);
        EXPECT_TRUE(row->property("selected").toBool());
        // The home area opens with the checkup, which has no band and no tabs, so the rest of the
        // round does not apply to it.
        if (area == AppArea::home) continue;
        EXPECT_EQ(heroTitle(), model().t().string(hubTitleKey(model().section())));
        const auto tabs = tabSections(area);
        // The strip must be there exactly when the area has tabs; settings has a band but no
        // strip.
        EXPECT_EQ(visibleItem(QStringLiteral("tabStrip")) != nullptr, !tabs.empty());
        for (const AppSection tab : tabs) {
            click(visibleItem(QStringLiteral("tab.") + rawText(tab)));
            EXPECT_EQ(model().section(), tab);
            QQuickItem* underline = visibleItem(QStringLiteral("underline"));
            ASSERT_NE(underline, nullptr);
            // Both x values are relative to the items' parents, so the comparison holds only while
            // the underline and the tabs are measured from the same left edge. Reduced motion lets
            // the underline arrive without a slide.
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

    // The shortcut is tried from the report, so that arriving at the checkup is a real change.
    QTest::keyClick(window, Qt::Key_R, Qt::ControlModifier);
    settle();
    EXPECT_EQ(model().section(), AppSection::checkup);
}

TEST_F(ShellTest, AttentionDotsShowOnlyOnRowsNotSelected) {
    auto* sidebar = window->findChild<SidebarPresenter*>();
    ASSERT_NE(sidebar, nullptr);
    // True only if the row claims a dot and a visible dot item lies inside that row. The search
    // starts at the row, so a dot of another row does not count, and a missing row gives false.
    const auto dotShown = [&](const char* area) {
        QQuickItem* row = item(QStringLiteral("sidebarRow.") + QLatin1StringView(area));
        return row && row->property("dotShown").toBool() && find(row, QStringLiteral("attentionDot"), true);
    };
    // 300'000'000 bytes are above the line of 100'000'000 for junk and light space, and the
    // critical memory pressure lights speed.
    sidebar->setAttentionInputs(
        {.junkSelectedBytes = 300'000'000, .memoryPressure = MemorySnapshot::Pressure::critical});
    settle();
    EXPECT_TRUE(dotShown("space"));
    EXPECT_TRUE(dotShown("speed"));
    EXPECT_FALSE(dotShown("home"));
    // Startup belongs to speed, so that row is now the selected one and loses its dot although the
    // inputs are the same.
    model().setSection(AppSection::startup);
    settle();
    EXPECT_TRUE(dotShown("space"));
    EXPECT_FALSE(dotShown("speed"));
    shot(QStringLiteral("main-light-attention"));
}

TEST_F(ShellTest, EveryActivationReadsTheStatusAgain) {
    int refreshes = 0;
    QObject::connect(&model(), &AppModel::statusRefreshed, [&] { ++refreshes; });
    // Refreshes that come from starting up are let through first and then taken out of the count.
    settle();
    refreshes = 0;
    for (int i = 0; i < 2; ++i) {
        // The signals are sent by hand, so the test needs no real change of focus. Two returns to
        // the active state must give two refreshes.
        emit qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
        emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    }
    QTRY_COMPARE_WITH_TIMEOUT(refreshes, 2, 5000);
}

TEST_F(ShellTest, MonthCardShowsTheSeededLog) {
    auto* card = window->findChild<MonthCardPresenter*>();
    ASSERT_NE(card, nullptr);
    // The log is read after the window is up, so the figures count only once the card is ready.
    QTRY_VERIFY_WITH_TIMEOUT(card->ready(), 5000);
    EXPECT_EQ(card->cleanups(), 3);
    EXPECT_EQ(card->freedText(), "2.4 GB freed");
}

TEST_F(ShellTest, ErrorAlertTakesItsActionOnReturn) {
    // The alert is found as a plain object and read through its properties, while its buttons are
    // looked up in the item tree.
    QObject* alert = window->findChild<QObject*>(QStringLiteral("errorAlert"));
    ASSERT_NE(alert, nullptr);
    // Starts away from settings, so that the alert's action shows as a change of section.
    model().setSection(AppSection::junk);
    model().showError(QStringLiteral("error.helperNeeded"), AlertAction::openSettings);
    settle();
    EXPECT_TRUE(alert->property("visible").toBool());
    EXPECT_NE(visibleItem(QStringLiteral("alertButton1")), nullptr);
    shot(QStringLiteral("main-light-alert"));
    QTest::keyClick(window, Qt::Key_Return);
    settle();
    // Return must do both: carry out the action and clear the error, which closes the alert.
    EXPECT_EQ(model().section(), AppSection::settings);
    EXPECT_FALSE(model().hasError());
    EXPECT_FALSE(alert->property("visible").toBool());

    // An error without an action has no second button to find, and Escape clears it without
    // leaving the section.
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

TEST_F(ShellTest, ScreenshotsOfEverySectionInBothAppearances) {
    // Two themes with 16 sections each give 32 pictures, and the Chinese page below adds one. Both
    // raw texts are part of the file name, so no picture replaces another.
    for (const AppTheme theme : {AppTheme::light, AppTheme::dark}) {
        model().setTheme(theme);
        EXPECT_EQ(Appearance::of(&app->engine())->dark(), theme == AppTheme::dark);
        for (const AppSection section : allCases<AppSection>()) {
            model().setSection(section);
            settle();
            shot(QStringLiteral("main-") + rawText(theme) + u'-' + rawText(section));
        }
    }
    // The theme is still the dark one from the loop's last round, as the file name says.
    model().setLanguage(AppLanguage::simplifiedChinese);
    model().setSection(AppSection::bigFiles);
    settle();
    shot(QStringLiteral("main-dark-bigFiles-zh-Hans"));
    // The whole run shares one home folder, so the language goes back to English before the test
    // ends.
    model().setLanguage(AppLanguage::english);
}

// Three clean-ups and a dry run in the last 30 days, one clean-up before them.
void seedActivityLog(const std::string& home) {
    const ActivityLog log(SupportDirectory::url(home), 5'000'000);
    const auto now = std::chrono::system_clock::now();
    const auto day = std::chrono::hours(24);
    // The card counts three of these: 1'200'000'000, 800'000'000 and 400'000'000 make 2.4 GB. The
    // entry of 40 days ago is too old and the one of 5'000'000'000 is a dry run. Both are large,
    // so counting either by mistake would change the total plainly.
    const ActivityLog::Entry entries[] = {
        {now - 40 * day, "junk", 10, 9'000'000'000, 0, false, {}},
        {now - 20 * day, "junk", 120, 1'200'000'000, 2, false, {}},
        {now - 9 * day, "large-files", 3, 800'000'000, 0, false, {}},
        {now - 2 * day, "junk", 900, 5'000'000'000, 0, true, {}},
        {now - 1 * day, "uninstall", 1, 400'000'000, 0, false, {}},
    };
    for (const auto& entry : entries) {
        // This runs before the test framework is set up, so a log that cannot be written ends the
        // program instead of failing a test.
        if (!log.append(entry)) std::abort();
    }
}

} // namespace
} // namespace sorvane

int main(int argc, char** argv) {
    // Declared first and so destroyed last, after the application that uses the folder.
    sorvane::testing::TempDir home;
    qputenv("HOME", home.str().c_str());
    // These variables take precedence over the folders derived from HOME, so changing HOME alone
    // could still lead to the real user's files.
    for (const char* variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
        qputenv(variable, home.dir(std::string("xdg/") + variable).c_str());
    }
    ::chmod((home / "xdg/XDG_RUNTIME_DIR").c_str(), 0700);
    // No desktop: no session bus (so no portal and no tray), the offscreen platform, the software renderer.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + QByteArray(home.str().c_str()) + "/no-bus");
    // The platform plugin is loaded when QGuiApplication is constructed, so this must be set
    // before.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QUICK_BACKEND", "software");
    // The log is filled before any test builds an application, so the first reading already finds
    // the entries.
    sorvane::seedActivityLog(home.str());

    // One QGuiApplication serves the whole run, while the tests create and destroy their own
    // SorvaneApp under it.
    QGuiApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
