/*
 * Drives a running model through its setters and status refreshes and compares three things: the
 * value it reports, the value in the settings store and the number of signals sent. Signal
 * counters are attached after the model's first refresh, so start-up emissions are not counted.
 * Status readings come back through the event loop, and the tests therefore wait for
 * statusRefreshed before they look at the result.
 */
#include <atomic>
#include <filesystem>
#include <future>
#include <utility>

#include <QFile>
#include <QScopeGuard>

#include "tests/app/model/AppModelFixture.hpp"

namespace sorvane {
namespace {

using testing::AppModelTest;
using testing::SignalCount;
using testing::waitUntil;

TEST_F(AppModelTest, StoredSettingsAreReadWithTheirDefaults) {
    struct Case {
        const char* name;
        QVariant language, theme, trashFirst, dryRun, menuBar;
        AppLanguage wantLanguage;
        AppTheme wantTheme;
        bool wantTrashFirst, wantDryRun, wantMenuBar;
    };
    // An empty QVariant stands for a key that is not stored. In the last row each stored value is
    // refused and the default used: "Dark" differs in case, "no" is text, and the integer 0 for
    // the menu bar gives true, not false.
    const Case cases[] = {
        {"absent", {}, {}, {}, {}, {}, AppLanguage::system, AppTheme::system, true, false, true},
        {"stored", "zh-Hans", "dark", false, true, false, AppLanguage::simplifiedChinese, AppTheme::dark,
         false, true, false},
        {"unusable", "fr", "Dark", "no", {}, 0, AppLanguage::system, AppTheme::system, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share the fixture's one store, so keys written by the previous case have to go
        // first.
        for (const char* key : {"language", "theme", "trashFirst", "dryRun", "menuBarEnabled"})
            settings->remove(QString::fromLatin1(key));
        const auto put = [&](const char* key, const QVariant& value) {
            if (value.isValid()) settings->setValue(QString::fromLatin1(key), value);
        };
        put("language", c.language);
        put("theme", c.theme);
        put("trashFirst", c.trashFirst);
        put("dryRun", c.dryRun);
        put("menuBarEnabled", c.menuBar);
        const auto model = makeModel();
        EXPECT_EQ(model->language(), c.wantLanguage);
        // The fixture offers "en" as the sole preferred language, so the system setting resolves
        // to English whatever the machine uses.
        EXPECT_EQ(model->t().code(), c.wantLanguage == AppLanguage::simplifiedChinese ? "zh-Hans" : "en");
        EXPECT_EQ(model->theme(), c.wantTheme);
        EXPECT_EQ(model->trashFirst(), c.wantTrashFirst);
        EXPECT_EQ(model->dryRun(), c.wantDryRun);
        EXPECT_EQ(model->menuBarEnabled(), c.wantMenuBar);
        // Reading writes nothing back.
        EXPECT_EQ(settings->value(QStringLiteral("theme")), c.theme);
    }
}

TEST_F(AppModelTest, EqualWritesStoreTheSettingAndRunItsEffectsWithoutNotifying) {
    const auto model = makeModel();
    SignalCount dryRunChanged(model.get(), &AppModel::dryRunChanged);
    SignalCount languageChanged(model.get(), &AppModel::languageChanged);
    SignalCount tChanged(model.get(), &AppModel::tChanged);
    SignalCount themeChanged(model.get(), &AppModel::themeChanged);
    SignalCount appearance(model.get(), &AppModel::appearanceRequested);

    // The three values set here are the ones the model already has. They still reach the store,
    // which held none of them before.
    model->setDryRun(false);
    model->setLanguage(AppLanguage::system);
    model->setTheme(AppTheme::system);
    EXPECT_EQ(dryRunChanged.count(), 0);
    EXPECT_EQ(languageChanged.count(), 0);
    EXPECT_EQ(themeChanged.count(), 0);
    // Setting the language announces the texts anew even when the language is the same, and
    // setting the theme requests the appearance again. The real language change below brings this
    // count to 2.
    EXPECT_EQ(tChanged.count(), 1);
    EXPECT_EQ(appearance.count(), 1);
    EXPECT_EQ(settings->value(QStringLiteral("dryRun")), QVariant(false));
    EXPECT_EQ(settings->value(QStringLiteral("language")), QVariant(QStringLiteral("system")));
    EXPECT_EQ(settings->value(QStringLiteral("theme")), QVariant(QStringLiteral("system")));

    model->setDryRun(true);
    model->setLanguage(AppLanguage::simplifiedChinese);
    model->setTheme(AppTheme::dark);
    EXPECT_EQ(dryRunChanged.count(), 1);
    EXPECT_EQ(languageChanged.count(), 1);
    EXPECT_EQ(themeChanged.count(), 1);
    EXPECT_EQ(tChanged.count(), 2);
    EXPECT_EQ(model->t().code(), "zh-Hans");
    EXPECT_EQ(settings->value(QStringLiteral("dryRun")), QVariant(true));
    EXPECT_EQ(settings->value(QStringLiteral("language")), QVariant(QStringLiteral("zh-Hans")));

    // A new model reads what the first wrote.
    const auto reopened = makeModel();
    EXPECT_TRUE(reopened->dryRun());
    EXPECT_EQ(reopened->theme(), AppTheme::dark);
    // The expected text comes from Qt's own locale, which also shows that the stored language was
    // applied when the model was reopened.
    EXPECT_EQ(reopened->formatCount(1234567), QLocale(QStringLiteral("zh_Hans_CN")).toString(1234567));
}

TEST_F(AppModelTest, RawTextsFromTheInterfaceMustMatchExactly) {
    const auto model = makeModel();
    model->setThemeRaw(QStringLiteral("Dark"));
    // The capital letter makes the text unknown, so the theme keeps its previous value.
    EXPECT_EQ(model->theme(), AppTheme::system);
    model->setThemeRaw(QStringLiteral("light"));
    EXPECT_EQ(model->themeRaw(), "light");
    model->setLanguageRaw(QStringLiteral("zh-Hans"));
    EXPECT_EQ(model->languageRaw(), "zh-Hans");
}

TEST_F(AppModelTest, ErrorAlertSetsTheActionBeforeTheMessage) {
    const auto model = makeModel();
    std::optional<AlertAction> actionSeen;
    // Records the action at the moment the message is announced. Checking it after showError
    // returns would not reveal a message sent out while the old action was still in place.
    QObject::connect(model.get(), &AppModel::errorMessageChanged, [&] { actionSeen = model->errorAction(); });
    SignalCount messageChanged(model.get(), &AppModel::errorMessageChanged);

    model->showError(QStringLiteral("error.helperNeeded"), AlertAction::openSettings);
    EXPECT_EQ(model->errorText(), "This needs the Sorvane helper. Turn it on in Settings.");
    EXPECT_EQ(actionSeen, AlertAction::openSettings);
    // Repeating the same error changes nothing, so the count stays at 1.
    model->showError(QStringLiteral("error.helperNeeded"), AlertAction::openSettings);
    EXPECT_EQ(messageChanged.count(), 1);

    // A key without a text is shown as it is. Leaving out the action also clears openSettings from
    // the error before.
    model->showError(QStringLiteral("error.noSuchKey"));
    EXPECT_EQ(model->errorText(), "error.noSuchKey");
    EXPECT_EQ(model->errorAction(), std::nullopt);
}

TEST_F(AppModelTest, InertModeNeedsTheExactArgument) {
    // The argument is found behind another one, but a longer word that merely begins with it does
    // not count.
    EXPECT_TRUE(makeModel({QStringLiteral("Sorvane"), QStringLiteral("-x"), QStringLiteral("-snapshot")})
                    ->inertMode());
    EXPECT_FALSE(makeModel({QStringLiteral("Sorvane"), QStringLiteral("-snapshots")})->inertMode());
}

// Two refreshes overlap and the one begun first comes back last: its older reading is dropped.
TEST_F(AppModelTest, AnOlderStatusReadingNeverReplacesANewerOne) {
    // The first refresh is over before the hook is installed, so it is not among the readings
    // counted in held.
    const auto model = makeModel();
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<int> held = 0;
    std::atomic<bool> olderRead = false;
    helper.onStatus = [&] {
        // The first reading sees 0 and waits; later ones see 1 or more and pass. The fake calls
        // the hook after copying its status and outside its lock, so the held reading keeps
        // notInstalled while the test sets a new status.
        if (held++ != 0) return;
        released.wait();
        olderRead = true;
    };
    bool releasedYet = false;
    const auto releaseOnce = [&] {
        // Setting a promise twice throws, and both the test body and the exit guard call this; the
        // flag lets the first call alone through.
        if (!std::exchange(releasedYet, true)) release.set_value();
    };
    // The model waits for its workers when it goes, so the held reading is let go on every way out.
    const auto releaseOnExit = qScopeGuard(releaseOnce);
    model->refreshStatus();
    // The status may change only once the first reading has been taken, or both refreshes would
    // report the new one.
    ASSERT_TRUE(waitUntil([&] { return held.load() == 1; }));
    helper.setStatus(HelperStatus::enabled());
    int refreshed = 0;
    QObject::connect(model.get(), &AppModel::statusRefreshed, [&] { ++refreshed; });
    model->refreshStatus();
    // The first reading is still held, so this refresh is the second one.
    ASSERT_TRUE(waitUntil([&] { return refreshed == 1; }));
    EXPECT_EQ(model->helperStatus(), HelperStatus::enabled());
    releaseOnce();
    ASSERT_TRUE(waitUntil([&] { return olderRead.load(); }));
    // The flag tells merely that the worker has left the hook; its result still has to reach the
    // main thread. Ten rounds of 5 ms give it the time to arrive and, if it were accepted, to
    // spoil the check below.
    for (int i = 0; i < 10; ++i) {
        QThread::msleep(5);
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(model->helperStatus(), HelperStatus::enabled());
}

TEST_F(AppModelTest, StatusRefreshNotifiesOnlyOnChange) {
    const auto model = makeModel();
    EXPECT_EQ(model->helperStatus(), HelperStatus::notInstalled());
    EXPECT_TRUE(model->hasFullDiskAccess()); // nothing to withhold on Linux
    SignalCount helperChanged(model.get(), &AppModel::helperStatusChanged);
    SignalCount accessChanged(model.get(), &AppModel::hasFullDiskAccessChanged);
    int refreshes = 0;
    QObject::connect(model.get(), &AppModel::statusRefreshed, [&] { ++refreshes; });

    model->refreshStatus();
    ASSERT_TRUE(waitUntil([&] { return refreshes == 1; }));
    // The refresh itself is reported, but an equal status is not announced as a change.
    EXPECT_EQ(helperChanged.count(), 0);

    helper.setStatus(HelperStatus::unavailable("no service manager"));
    model->refreshStatus();
    ASSERT_TRUE(waitUntil([&] { return refreshes == 2; }));
    EXPECT_EQ(helperChanged.count(), 1);
    // The reason is part of the status: the same state with another text counts as a change.
    helper.setStatus(HelperStatus::unavailable("another reason"));
    model->refreshStatus();
    ASSERT_TRUE(waitUntil([&] { return refreshes == 3; }));
    EXPECT_EQ(helperChanged.count(), 2);
    EXPECT_EQ(accessChanged.count(), 0);
}

TEST_F(AppModelTest, IgnoredPathsAreReloadedFromTheStore) {
    const auto model = makeModel();
    SignalCount ignoredChanged(model.get(), &AppModel::ignoredChanged);
    // The accented letter checks that a path outside ASCII comes back from the store unchanged.
    const QString path = QString::fromStdString(home / "Library/Caches/é");
    model->addToIgnore(path);
    EXPECT_EQ(model->ignoredPaths(), QStringList{path});
    model->addToIgnore(path);
    // Adding the path a second time leaves the list as it was, so there is no second notification.
    EXPECT_EQ(ignoredChanged.count(), 1);
    EXPECT_TRUE(std::filesystem::exists(home / ".local/share/Sorvane/ignored.json"));
}

TEST_F(AppModelTest, TextsFollowTheInterfaceLanguage) {
    const auto model = makeModel();
    EXPECT_EQ(model->formatCount(1234567), "1,234,567");
    EXPECT_EQ(model->skipReasonText(QStringLiteral("cancelled")), "Cancelled");
    // A word the model does not know gets the general text instead of being shown raw.
    EXPECT_EQ(model->skipReasonText(QStringLiteral("no-such-word")), "Couldn't remove");
    EXPECT_EQ(model->relativeDate(QDateTime::currentDateTime().addDays(-3)), "3 days ago");
    model->openWiFiSettings();
    // The fixture's hook counts the calls, so no real settings window opens.
    EXPECT_EQ(networkSettingsOpened, 1);
}

} // namespace
} // namespace sorvane
