// The running application driven by the keyboard alone: every area by its shortcut and by Tab, the
// tabs, the report's periods, the home's findings and the uninstaller's search reached and used from the
// keys, Return and Enter on every kind of button, pages scrolling to what takes the focus with its ring
// whole (the first control of a page included), a confirmation left with Escape, a finding's box ticked
// and unticked without the focus leaving it, and the focus kept (never dropped) as dialogs close and
// screens change. Wherever the focus lands, its ring must stand 3:1 against the surface around it, in both
// appearances.

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <QImage>
#include <QQuickItem>
#include <QSettings>

#include <gtest/gtest.h>

#include "app/diskclean/JunkPresenter.hpp"
#include "app/model/JsonSettingsStore.hpp"
#include "app/model/RawText.hpp"
#include "app/shell/AppArea.hpp"
#include "tests/app/kit/ContrastRatio.hpp"
#include "tests/app/running/KeyDriving.hpp"
#include "tests/app/running/RunningApp.hpp"

namespace sorvane::testing {
namespace {

class KeyboardTest : public RunningApp {
protected:
    KeyboardTest() : kept({settingsFile()}) { activate(); }
    // Without "-snapshot", for a journey that must see on disk what the keys did.
    explicit KeyboardTest(Live live) : RunningApp(live), kept({settingsFile(), model().activityLog().file}) {
        activate();
    }
    static std::filesystem::path settingsFile() {
        return QSettings(JsonSettingsStore::format(), QSettings::UserScope, QStringLiteral("Sorvane"),
                         QStringLiteral("Sorvane"))
            .fileName()
            .toStdString();
    }
    void activate() {
        // Keys reach the focused item only in the active window.
        window->requestActivate();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window));
        settle();
    }
    ~KeyboardTest() override {
        app.reset();
        kept.restore();
    }

    KeptFiles kept;

    QString focusedName() const {
        QQuickItem* focused = window->activeFocusItem();
        return focused ? focused->objectName() : QString();
    }
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) const {
        QTest::keyClick(window, key, modifiers);
        settle();
    }
    // Presses Tab until the focus is on an item the test accepts; a page has far fewer stops than this.
    bool tabUntil(const std::function<bool(const QString&)>& wanted) const {
        QStringList visited;
        for (int i = 0; i < 120; ++i) {
            press(Qt::Key_Tab);
            if (wanted(focusedName())) return true;
            visited.append(focusedName());
        }
        ADD_FAILURE() << "Tab went through: " << visited.join(u' ').toStdString();
        return false;
    }
    bool tabTo(const QString& name) const {
        return tabUntil([&](const QString& focused) { return focused == name; });
    }
    static bool waitFor(const std::function<bool()>& condition) {
        for (int i = 0; i < 1000 && !condition(); ++i) QTest::qWait(10);
        return condition();
    }

    // The focused item's ring against the pixels just outside its stroke, above and below the middle: the
    // lower of the two ratios, or 0 without a ring on screen.
    double ringContrast() const {
        QQuickItem* focused = window->activeFocusItem();
        if (!focused) return 0;
        // A field draws its ring on the capsule around it.
        QQuickItem* stroke = nullptr;
        for (QQuickItem* at = focused; at && !stroke && at != window->contentItem(); at = at->parentItem())
            stroke = find(at, QStringLiteral("focusStroke"), true);
        if (!stroke) return 0;
        for (int i = 0; i < 100 && !screensSettled(window->contentItem()); ++i) QTest::qWait(10);
        const QImage image = window->grabWindow();
        const QColor ring = stroke->property("border").value<QObject*>()->property("color").value<QColor>();
        const QRectF box = stroke->mapRectToScene(QRectF(0, 0, stroke->width(), stroke->height()));
        const int x = static_cast<int>(box.center().x());
        const double scale = image.width() / static_cast<double>(window->width());
        const auto at = [&](double y) {
            return image.pixelColor(static_cast<int>(x * scale), static_cast<int>(y * scale));
        };
        return std::min(contrastRatio(ring, at(box.top() - 2)), contrastRatio(ring, at(box.bottom() + 1)));
    }
    void expectRing(const char* where) const {
        EXPECT_GE(ringContrast(), 3.0) << where << " (" << focusedName().toStdString() << "), "
                                       << (model().theme() == AppTheme::dark ? "dark" : "light");
    }
    AppModel& model() const { return app->model(); }
};

const std::vector<AppArea> sidebarOrder{AppArea::home,    AppArea::space,   AppArea::speed,
                                        AppArea::apps,    AppArea::privacy, AppArea::settings};

TEST_F(KeyboardTest, EveryAreaByItsShortcut) {
    for (std::size_t i = sidebarOrder.size(); i-- > 0;) {
        SCOPED_TRACE(toRaw(sidebarOrder[i]));
        press(static_cast<Qt::Key>(Qt::Key_1 + i), Qt::ControlModifier);
        EXPECT_EQ(model().section(), entrySection(sidebarOrder[i]));
        EXPECT_EQ(focusedName(), QStringLiteral("sidebarRow.") + rawText(sidebarOrder[i]));
    }
}

TEST_F(KeyboardTest, EveryAreaAndTabByTabArrowsAndReturn) {
    for (const AppTheme theme : {AppTheme::light, AppTheme::dark}) {
        model().setTheme(theme);
        press(Qt::Key_1, Qt::ControlModifier);
        expectRing("the sidebar row reached by its shortcut");
        for (const AppArea area : sidebarOrder) {
            SCOPED_TRACE(toRaw(area));
            if (area != AppArea::home) {
                press(Qt::Key_Tab);
                ASSERT_EQ(focusedName(), QStringLiteral("sidebarRow.") + rawText(area));
            }
            expectRing("a sidebar row");
            press(Qt::Key_Return);
            EXPECT_EQ(model().section(), entrySection(area));
        }
        // The arrows walk the column both ways.
        press(Qt::Key_Up);
        EXPECT_EQ(focusedName(), "sidebarRow.privacy");
        press(Qt::Key_Down);
        EXPECT_EQ(focusedName(), "sidebarRow.settings");

        // Tab goes on into the page: the space area's tabs, along which the arrows move.
        press(Qt::Key_2, Qt::ControlModifier);
        const auto tabs = tabSections(AppArea::space);
        ASSERT_GE(tabs.size(), 2U);
        ASSERT_TRUE(tabTo(QStringLiteral("tab.") + rawText(tabs[0])));
        expectRing("a section tab");
        shot(QStringLiteral("keyboard-tab-") + rawText(theme));
        press(Qt::Key_Right);
        EXPECT_EQ(focusedName(), QStringLiteral("tab.") + rawText(tabs[1]));
        press(Qt::Key_Space);
        EXPECT_EQ(model().section(), tabs[1]);
        press(Qt::Key_Left);
        press(Qt::Key_Return);
        EXPECT_EQ(model().section(), tabs[0]);
    }
}

TEST_F(KeyboardTest, TheReportsPeriodsTheHomesFindingsAndTheTextFields) {
    model().setSection(AppSection::report);
    settle();
    ASSERT_TRUE(tabTo(QStringLiteral("period.last30Days")));
    expectRing("a report period");
    expectRingWhole(window, "the report's first period");
    press(Qt::Key_Right);
    ASSERT_EQ(focusedName(), "period.allTime");
    press(Qt::Key_Return);
    EXPECT_TRUE(window->activeFocusItem()->property("selected").toBool());

    // With junk to find, a checkup leaves findings to deal with; Tab reaches them, the arrows move between
    // them, Return opens one.
    const std::filesystem::path cache = std::filesystem::path(runningHome()) / ".cache/keyboard-findings";
    std::filesystem::create_directories(cache);
    {
        const int fd = ::open((cache / "cache.bin").c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(::posix_fallocate(fd, 0, 300'000'000), 0);
        ::close(fd);
    }
    // Return on the scan button starts the checkup; when it ends the focus is on the result, not lost.
    press(Qt::Key_1, Qt::ControlModifier);
    ASSERT_TRUE(tabTo(QStringLiteral("scanButton")));
    press(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return model().checkup()->checkupPhase() == ScanPhase::done; }));
    settle();
    EXPECT_TRUE(focusedName() == "fixAll" || focusedName().startsWith(QStringLiteral("finding.")))
        << focusedName().toStdString();
    expectRing("the checkup's result");
    for (const AppTheme theme : {AppTheme::light, AppTheme::dark}) {
        model().setTheme(theme);
        press(Qt::Key_1, Qt::ControlModifier);
        ASSERT_TRUE(tabUntil([](const QString& name) { return name.startsWith(QStringLiteral("finding.")); }));
        expectRing("a home finding");
    }
    const QString first = focusedName();
    press(Qt::Key_Down);
    const QString second = focusedName();
    EXPECT_TRUE(second.startsWith(QStringLiteral("finding.")));
    if (second != first) {
        press(Qt::Key_Up);
        EXPECT_EQ(focusedName(), first);
    }
    press(Qt::Key_Return);
    EXPECT_NE(model().section(), AppSection::checkup);
    // The focus lands on a control of the page that opened.
    {
        QQuickItem* screen = visibleItem(QStringLiteral("screen.") + rawText(model().section()));
        ASSERT_NE(screen, nullptr);
        QQuickItem* focused = window->activeFocusItem();
        while (focused && focused != screen) focused = focused->parentItem();
        EXPECT_EQ(focused, screen) << focusedName().toStdString();
        expectRing("a control of the page a finding opened");
    }
    std::filesystem::remove_all(cache);

    press(Qt::Key_4, Qt::ControlModifier);
    model().setSection(AppSection::uninstall);
    settle();
    ASSERT_TRUE(tabTo(QStringLiteral("search")));
    expectRing("the uninstaller's search");
    expectRingWhole(window, "the uninstaller's search");
    for (const char key : {'z', 'z', 'q'}) QTest::keyClick(window, key);
    settle();
    EXPECT_EQ(window->activeFocusItem()->property("text").toString(), "zzq");

    model().setSection(AppSection::breaches);
    settle();
    ASSERT_TRUE(tabTo(QStringLiteral("emailField")));
    expectRing("the breach check's address field");
    expectRingWhole(window, "the breach check's address field");

    // The map's first crumb, once the home is measured.
    model().setSection(AppSection::spaceMap);
    ASSERT_TRUE(waitFor([&] { return visibleItem(QStringLiteral("crumb0")) != nullptr; }));
    settle();
    ASSERT_TRUE(tabTo(QStringLiteral("crumb0")));
    expectRing("the map's Home crumb");
    expectRingWhole(window, "the map's Home crumb");
}

TEST_F(KeyboardTest, SettingsScrollToWhatTakesTheFocus) {
    press(Qt::Key_6, Qt::ControlModifier);
    ASSERT_EQ(model().section(), AppSection::settings);
    bool scrolled = false;
    for (int i = 0; i < 60; ++i) {
        press(Qt::Key_Tab);
        QQuickItem* focused = window->activeFocusItem();
        ASSERT_NE(focused, nullptr);
        QQuickItem* page = focused->parentItem();
        while (page && !page->inherits("QQuickFlickable")) page = page->parentItem();
        if (!page || focused->objectName().startsWith(QStringLiteral("sidebarRow."))) continue;
        // The ring reaches 4 pt beyond the control, and must show whole.
        const QRectF shown = focused->mapRectToItem(page, QRectF(0, 0, focused->width(), focused->height()));
        EXPECT_GE(shown.top() - 4, -0.5) << focused->objectName().toStdString();
        EXPECT_LE(shown.bottom() + 4, page->height() + 0.5) << focused->objectName().toStdString();
        scrolled = scrolled || page->property("contentY").toDouble() > 0;
    }
    EXPECT_TRUE(scrolled) << "the walk never reached below the first screen";
}

// With the Trash first off, Clean Now asks before deleting for good and names the amount; Escape
// leaves the question and nothing is cleaned.
TEST_F(KeyboardTest, DeletingForGoodAsksAndEscapeCancels) {
    const std::filesystem::path cache = std::filesystem::path(runningHome()) / ".cache/keyboard-journey";
    std::filesystem::create_directories(cache);
    std::ofstream(cache / "blob") << std::string(200'000, 'k');
    model().setTrashFirst(false);

    press(Qt::Key_2, Qt::ControlModifier);
    ASSERT_TRUE(tabTo(QStringLiteral("tab.junk")));
    press(Qt::Key_Return);
    ASSERT_EQ(model().section(), AppSection::junk);
    QQuickItem* screen = visibleItem(QStringLiteral("screen.junk"));
    ASSERT_NE(screen, nullptr);
    auto* presenter = qobject_cast<JunkPresenter*>(
        screen->property("item").value<QObject*>()->property("presenter").value<QObject*>());
    ASSERT_NE(presenter, nullptr);
    ASSERT_TRUE(waitFor([&] { return presenter->hasReport() && !presenter->scanning(); }));
    settle();
    ASSERT_EQ(presenter->pageModeText(), "dock");

    for (const AppTheme theme : {AppTheme::light, AppTheme::dark}) {
        model().setTheme(theme);
        ASSERT_TRUE(tabTo(QStringLiteral("cleanNow")));
        expectRing("the clean button on the action dock");
        shot(QStringLiteral("keyboard-dock-") + rawText(theme));
    }
    // Return presses the button as Space does; the question opens on its safe answer.
    press(Qt::Key_Return);
    ASSERT_TRUE(presenter->confirmingForGood());
    EXPECT_EQ(focusedName(), "confirmCancel");
    expectRing("the confirmation's Cancel");
    QQuickItem* title = visibleItem(QStringLiteral("confirmTitle"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->property("text").toString(), presenter->forGoodTitle());
    EXPECT_TRUE(presenter->forGoodTitle().contains(QStringLiteral(" KB")) ||
                presenter->forGoodTitle().contains(QStringLiteral(" MB")));
    shot(QStringLiteral("keyboard-forGood-dark"));
    press(Qt::Key_Escape);
    EXPECT_FALSE(presenter->confirmingForGood());
    EXPECT_EQ(visibleItem(QStringLiteral("confirmTitle")), nullptr);
    EXPECT_EQ(presenter->pageModeText(), "dock");
    EXPECT_FALSE(presenter->cleaning());
    EXPECT_TRUE(std::filesystem::exists(cache / "blob"));
    EXPECT_EQ(focusedName(), "cleanNow");
    expectRing("the clean button after Escape");

    // Enter opens it too; Return on Cancel answers it and gives the focus back as well.
    press(Qt::Key_Enter, Qt::KeypadModifier);
    ASSERT_TRUE(presenter->confirmingForGood());
    ASSERT_EQ(focusedName(), "confirmCancel");
    press(Qt::Key_Return);
    EXPECT_FALSE(presenter->confirmingForGood());
    EXPECT_TRUE(std::filesystem::exists(cache / "blob"));
    EXPECT_EQ(focusedName(), "cleanNow");

    // The same from the clean shortcut.
    press(Qt::Key_Return, Qt::ControlModifier);
    EXPECT_TRUE(presenter->confirmingForGood());
    press(Qt::Key_Escape);
    EXPECT_FALSE(presenter->confirmingForGood());
    std::filesystem::remove_all(cache);
}

// Return and Enter on a secondary button, a sheet's primary one, a switch and a segment of the settings;
// the sheet opens on its Done and gives the focus back to the button that opened it, however it closes.
TEST_F(KeyboardTest, ReturnAndEnterOnTheSettingsControlsAndTheFocusAroundASheet) {
    press(Qt::Key_6, Qt::ControlModifier);
    ASSERT_EQ(model().section(), AppSection::settings);
    ASSERT_TRUE(tabTo(QStringLiteral("manageIgnored")));
    for (const Qt::Key close : {Qt::Key_Return, Qt::Key_Escape}) {
        SCOPED_TRACE(close == Qt::Key_Return ? "closed by Done" : "closed by Escape");
        press(close == Qt::Key_Return ? Qt::Key_Return : Qt::Key_Enter);
        // The screen's items, made by a view, hang from no object; the sheet hangs from the screen.
        QObject* sheet = visibleItem(QStringLiteral("screen.settings"))->findChild<QObject*>(QStringLiteral("ignoredSheet"));
        ASSERT_NE(sheet, nullptr);
        ASSERT_TRUE(sheet->property("opened").toBool());
        EXPECT_EQ(focusedName(), "done");
        expectRing("the sheet's Done");
        press(close);
        EXPECT_FALSE(sheet->property("visible").toBool());
        EXPECT_EQ(focusedName(), "manageIgnored");
        expectRing("the button that opened the sheet");
    }

    QQuickItem* toggle = item(QStringLiteral("trashFirstRow"))->property("toggle").value<QQuickItem*>();
    ASSERT_NE(toggle, nullptr);
    toggle->forceActiveFocus(Qt::TabFocusReason);
    const bool trashFirst = model().trashFirst();
    press(Qt::Key_Return);
    EXPECT_EQ(model().trashFirst(), !trashFirst);
    press(Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(model().trashFirst(), trashFirst);

    QQuickItem* dark = find(item(QStringLiteral("themePicker")), QStringLiteral("segment-dark"), true);
    ASSERT_NE(dark, nullptr);
    dark->forceActiveFocus(Qt::TabFocusReason);
    press(Qt::Key_Return);
    EXPECT_EQ(model().theme(), AppTheme::dark);
    find(item(QStringLiteral("themePicker")), QStringLiteral("segment-light"), true)->forceActiveFocus(Qt::TabFocusReason);
    press(Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(model().theme(), AppTheme::light);
}

// A finding's box, ticked and unticked by Space, keeps the focus: the next Space is the box's again, never
// Fix All's, in either language. Nothing leaves the home for the Trash.
class FindingBoxKeysTest : public KeyboardTest {
protected:
    FindingBoxKeysTest() : KeyboardTest(Live{}) {}
};

TEST_F(FindingBoxKeysTest, SpaceOnAFindingsBoxNeverRunsFixAll) {
    const std::filesystem::path cache = std::filesystem::path(runningHome()) / ".cache/keyboard-box";
    std::filesystem::create_directories(cache);
    {
        const int fd = ::open((cache / "cache.bin").c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(::posix_fallocate(fd, 0, 300'000'000), 0);
        ::close(fd);
    }
    const std::set<std::string> trashedBefore = trashedPaths();
    press(Qt::Key_1, Qt::ControlModifier);
    ASSERT_TRUE(tabTo(QStringLiteral("scanButton")));
    press(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return model().checkup()->checkupPhase() == ScanPhase::done; }));
    settle();

    for (const AppLanguage language : {AppLanguage::english, AppLanguage::simplifiedChinese}) {
        SCOPED_TRACE(language == AppLanguage::english ? "English" : "Chinese");
        model().setLanguage(language);
        press(Qt::Key_1, Qt::ControlModifier);
        ASSERT_TRUE(tabUntil([](const QString& name) { return name == QStringLiteral("checkbox"); }));
        QQuickItem* row = ancestorNameStartingWith(window->activeFocusItem(), QStringLiteral("finding."));
        ASSERT_NE(row, nullptr);
        const QString finding = row->objectName().mid(QStringLiteral("finding.").size());
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            const bool skipped = model().checkup()->skippedFixesRaw().contains(finding);
            press(Qt::Key_Space);
            EXPECT_NE(model().checkup()->skippedFixesRaw().contains(finding), skipped);
            ASSERT_EQ(focusedName(), "checkbox");
            EXPECT_EQ(ancestorNameStartingWith(window->activeFocusItem(), QStringLiteral("finding."))->objectName(),
                      QStringLiteral("finding.") + finding);
            expectRing("the finding's box after Space");
            EXPECT_FALSE(model().checkup()->isFixing());
        }
    }
    model().setLanguage(AppLanguage::english);
    settle();
    EXPECT_TRUE(model().checkup()->fixedRaw().isEmpty());
    EXPECT_EQ(trashedPaths(), trashedBefore);
    EXPECT_TRUE(std::filesystem::exists(cache / "cache.bin"));
    std::filesystem::remove_all(cache);
}

} // namespace
} // namespace sorvane::testing
