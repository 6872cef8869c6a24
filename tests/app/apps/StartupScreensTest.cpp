/*
 * Tests the startup and tune-up pages, from the texts of single rows up to whole journeys through
 * a real application model. The journeys write autostart entries and systemd units into temporary
 * folders, let the real scanner read them and act through the presenter as the page would. They
 * then check three places: the model's list, the files on disk and the text on the page. The
 * tune-up test replaces the helper's answers to see in what order tasks run. Scans and runs finish
 * later than the call that starts them, so each step waits for its visible result.
 */
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/apps/StartupPresenter.hpp"
#include "app/apps/TuneUpPresenter.hpp"
#include "scanning/StartupItemScanner.hpp"
#include "tests/app/model/AppModelFixture.hpp"

namespace sorvane {
namespace {

using testing::waitUntil;
using Trust = SigningInfo::Trust;

class StartupPresenterTest : public testing::AppModelTest {
protected:
    // Language and locale are fixed, so the expected texts do not depend on the machine's
    // settings.
    static Localizer english() { return Localizer(AppLanguage::english, {QStringLiteral("en")}, bundle()); }
};

TEST_F(StartupPresenterTest, TitleTable) {
    struct Case {
        std::string label;
        std::optional<std::string> program;
        std::optional<std::string> name;
        QString title;
    };
    // One application inside another. The outer one names the item, so the title is "Foo helper"
    // with the rest of the label, not the inner bundle's "Foo Helper".
    const std::string nested = "/Applications/Foo.app/Contents/Library/LoginItems/Foo Helper.app/Contents/MacOS/x";
    // Without an application, the title comes from the parts of the label:
    // "com.example.sync-agent" loses its first part, while "org.foo" has only two and keeps both.
    // Empty parts are dropped, so "a..b" gives "A b", and a label with no parts left is shown as
    // it is. A name from the entry wins over all this, but an empty name counts as none.
    const std::vector<Case> cases{
        {"com.foo.FooHelper", nested, std::nullopt, "Foo helper"},
        {"com.foo.FooHelper", "/Applications/Foo Helper.app/Contents/MacOS/x", std::nullopt, "Foo Helper"},
        {"com.foo.agent.updater", "/Applications/Foo.app/Contents/MacOS/x", std::nullopt, "Foo updater"},
        {"com.example.sync-agent", "/usr/bin/sync-agent", std::nullopt, "Example sync-agent"},
        {"org.foo", std::nullopt, std::nullopt, "Org foo"},
        {"a..b", std::nullopt, std::nullopt, "A b"},
        {".", std::nullopt, std::nullopt, "."},
        // Linux entries carry their own names.
        {"org.example.Tray", "/usr/bin/tray", "Tray Applet", "Tray Applet"},
        {"sync.service", std::nullopt, "", "Sync service"},
    };
    for (const auto& test : cases) {
        StartupItem item;
        item.label = test.label;
        item.program = test.program;
        item.name = test.name;
        // Printing the label shows which row of the table failed.
        EXPECT_EQ(StartupPresenter::title(item), test.title) << test.label;
    }
}

TEST_F(StartupPresenterTest, SubtitleShowsScopeAndTrust) {
    const Localizer t = english();
    struct Case {
        std::optional<SigningInfo> signing;
        QString text;
    };
    // No signing information adds nothing after the scope. For an issued certificate the text
    // before the name is cut, so "Developer ID Application: Foo (T1)" shows "Foo (T1)". A missing
    // signer is "—" when issued and "?" when not trusted. An invalid signature does not show the
    // name it carries, here "x".
    const std::vector<Case> cases{
        {std::nullopt, "Starts when you log in"},
        {SigningInfo{Trust::appleIssued, "Developer ID Application: Foo (T1)", std::nullopt}, "Starts when you log in  ·  Foo (T1)"},
        {SigningInfo{Trust::appleIssued, std::nullopt, std::nullopt}, "Starts when you log in  ·  —"},
        {SigningInfo{Trust::untrusted, std::nullopt, std::nullopt}, "Starts when you log in  ·  Signed by ? (not trusted)"},
        {SigningInfo{Trust::untrusted, "vendor-tools", std::nullopt},
         "Starts when you log in  ·  Signed by vendor-tools (not trusted)"},
        {SigningInfo{Trust::unsigned_, std::nullopt, std::nullopt}, "Starts when you log in  ·  Not signed"},
        {SigningInfo{Trust::invalid, "x", std::nullopt}, "Starts when you log in  ·  Invalid signature"},
    };
    for (const auto& test : cases) {
        StartupItem item;
        // The scope keeps its default, which gives the "Starts when you log in" in each row.
        item.signing = test.signing;
        EXPECT_EQ(StartupPresenter::subtitle(t, item), test.text);
    }
}

class StartupJourneyTest : public testing::AppModelTest {};

// The real application model on a fixture home: a broken autostart entry and a working user unit; removing
// the broken one through the page sends it to the Trash, logs it, and the rescanned list no longer has it.
TEST_F(StartupJourneyTest, RemovingABrokenUserItemTrashesLogsAndDropsIt) {
    const std::string autostart = home.dir(".config/autostart");
    // The program named in `Exec` does not exist, and that makes the entry broken.
    const std::string broken = home.write(".config/autostart/gone.desktop",
                                          "[Desktop Entry]\nName=Gone\nExec=/nonexistent/gone-tool\n");
    const std::string tool = home.write("bin/tool", "#!/bin/sh\n");
    // Makes the tool executable for its owner, so that the unit has a program that can be started.
    std::filesystem::permissions(tool, std::filesystem::perms::owner_all);
    // systemd replaces `%h` with the home folder, so the scanner has to resolve it to find the
    // tool.
    home.write(".config/systemd/user/sync.service", "[Unit]\nDescription=Sync\n[Service]\nExecStart=%h/bin/tool\n");
    home.dir(".config/systemd/user/default.target.wants");
    // A link in the "wants" folder is how systemd marks a unit as enabled. The target is relative
    // to the folder that holds the link.
    std::filesystem::create_symlink("../sync.service", home / ".config/systemd/user/default.target.wants/sync.service");
    auto withSources = services();
    withSources.startupSources = [this](const std::string& user) {
        auto sources = StartupModel::systemSources(user);
        sources.scanStartupItems = [this] {
            // Reads only folders below the fixture's home, so the entries of the machine running
            // the test do not show up. The "system" folder is not created, which leaves only the
            // user's two items.
            StartupItemScanner scanner(home.str(), nullptr,
                                       StartupItemScanner::linuxDirectories(home.str() + "/.config", home.str() + "/.local/share",
                                                                            home.str() + "/system"));
            return scanner.scan();
        };
        return sources;
    };
    AppModel model(std::move(withSources));
    // Declared after the model it points to, so it is destroyed first.
    StartupPresenter presenter;
    presenter.setModel(&model);
    presenter.appear();
    ASSERT_TRUE(waitUntil([&] { return model.startup()->startupPhase() == QStringLiteral("done"); }));
    // The broken entry and the working unit. The page puts them in two sections, and only the
    // broken one needs a look.
    ASSERT_EQ(model.startup()->startupItems().size(), 2u);
    EXPECT_EQ(presenter.brokenBarText(), QStringLiteral("1 broken item"));
    const auto sections = presenter.sections();
    ASSERT_EQ(sections.size(), 2);
    EXPECT_EQ(sections[0].toMap()[QStringLiteral("header")].toString(), QStringLiteral("Needs a look · 1"));

    // The page names an item by the path of its file.
    presenter.remove(QString::fromStdString(broken));
    // The list shrinks only after the removal and the rescan that follows it, so the file checks
    // below can run at once.
    ASSERT_TRUE(waitUntil([&] { return model.startup()->startupItems().size() == 1; }));
    EXPECT_FALSE(std::filesystem::exists(broken));
    EXPECT_TRUE(std::filesystem::exists(dataHome / "Trash/files/gone.desktop"));
    const auto entries = model.activityLog().entries();
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries.back().kind, "startup");
    EXPECT_EQ(entries.back().removedItems, 1);
    // The item's label, taken from the file name "gone.desktop", and not the "Gone" of its `Name`
    // line.
    EXPECT_EQ(entries.back().detail, "gone");
    EXPECT_EQ(model.startup()->startupItems().front().label, "sync.service");
    EXPECT_EQ(presenter.brokenBarText(), QString());
    EXPECT_FALSE(model.hasError());
    (void)autostart;
}

// While the page is shown, the list follows the startup folders: Sorvane's own "Open at login" entry,
// made in a folder that did not exist yet, appears without a new scan; a user unit enabled later too. Once
// the page is gone, nothing is read again.
TEST_F(StartupJourneyTest, TheShownPageFollowsTheStartupFolders) {
    auto withSources = services();
    // The scanner and the page get the same folders, so what the page watches is what the scan
    // reads. This uses `config`, where `setOpenAtLogin` writes its entry.
    const auto directories =
        StartupItemScanner::linuxDirectories(config.str(), home.str() + "/.local/share", home.str() + "/system");
    withSources.startupSources = [this, directories](const std::string& user) {
        auto sources = StartupModel::systemSources(user);
        sources.scanStartupItems = [this, directories] {
            return StartupItemScanner(home.str(), nullptr, directories).scan();
        };
        return sources;
    };
    AppModel model(std::move(withSources));
    // The file names in the model's list, not those on disk: a new file shows up here only once
    // the model has scanned again.
    const auto files = [&] {
        std::vector<std::string> found;
        for (const auto& item : model.startup()->startupItems())
            found.push_back(std::filesystem::path(item.plistPath).filename().string());
        return found;
    };
    // Held by pointer so that the test can end the page while the model lives on.
    auto presenter = std::make_unique<StartupPresenter>();
    // Set before the model is attached and the page appears, so that the page follows the
    // fixture's folders from the start.
    presenter->startupFolders.emplace();
    for (const auto& directory : directories) presenter->startupFolders->push_back(directory.path);
    presenter->setModel(&model);
    presenter->appear();
    ASSERT_TRUE(waitUntil([&] { return model.startup()->startupPhase() == QStringLiteral("done"); }));
    ASSERT_TRUE(files().empty());
    ASSERT_FALSE(std::filesystem::exists(config / "autostart"));

    // The rows stay while the list is read again: no scan is shown.
    bool scanShown = false;
    // The entry is on disk as soon as the call returns, as the next check demands. Its arrival in
    // the list has to come from the page noticing the change.
    model.setOpenAtLogin(true);
    ASSERT_TRUE(std::filesystem::exists(config / "autostart/com.sorvane.Sorvane.desktop"));
    ASSERT_TRUE(waitUntil([&] {
        // Looked at on every poll and remembered, so a scanning state seen at any poll counts,
        // even if it is over when the list is complete.
        scanShown = scanShown || presenter->scanning();
        return files() == std::vector<std::string>{"com.sorvane.Sorvane.desktop"};
    })) << files().size();
    EXPECT_FALSE(scanShown);

    const std::string tool = home.write("bin/tool", "#!/bin/sh\n");
    std::filesystem::permissions(tool, std::filesystem::perms::owner_all);
    // Lies in the data folder, not the configuration folder, so another of the followed folders is
    // tested. Its "wants" folder also appears only while the page is already shown.
    home.write(".local/share/systemd/user/sync.service", "[Service]\nExecStart=" + tool + "\n");
    home.dir(".local/share/systemd/user/default.target.wants");
    std::filesystem::create_symlink("../sync.service",
                                    home / ".local/share/systemd/user/default.target.wants/sync.service");
    ASSERT_TRUE(waitUntil([&] { return files().size() == 2; })) << files().size();

    // From here on the model has no page, and with that no reason to follow the folders.
    presenter.reset();
    // Written elsewhere and then moved in, so that the complete entry arrives in the startup
    // folder in one step.
    home.write("later.desktop", "[Desktop Entry]\nName=Later\nExec=" + tool + "\n");
    std::filesystem::rename(home / "later.desktop", config / "autostart/later.desktop");
    // The expected result is a timeout, so this line takes the full waiting time. The list has to
    // stay at two.
    EXPECT_FALSE(waitUntil([&] { return files().size() == 3; })) << "read again after the page went";
}

// Inert mode changes nothing; the two buttons that would have changed something say so instead of
// staying silent.
TEST_F(StartupJourneyTest, InertModeSaysWhyRemovingAndTurningOnDoNothing) {
    const std::string broken = home.write(".config/autostart/gone.desktop",
                                          "[Desktop Entry]\nName=Gone\nExec=/nonexistent/gone-tool\n");
    // The `-snapshot` argument makes the model inert. Scanning still works, so the broken item is
    // shown and its button can be pressed.
    auto inert = services({QStringLiteral("Sorvane"), QStringLiteral("-snapshot")});
    inert.startupSources = [this](const std::string& user) {
        auto sources = StartupModel::systemSources(user);
        sources.scanStartupItems = [this] {
            return StartupItemScanner(home.str(), nullptr,
                                      StartupItemScanner::linuxDirectories(home.str() + "/.config", home.str() + "/system"))
                .scan();
        };
        return sources;
    };
    AppModel model(std::move(inert));
    // Both pages must show this same text, taken from the model's own translations so that it fits
    // the language in use.
    const QString said = model.t().string(QStringLiteral("inert.notDone"));
    StartupPresenter startup;
    startup.setModel(&model);
    startup.appear();
    ASSERT_TRUE(waitUntil([&] { return model.startup()->startupPhase() == QStringLiteral("done"); }));
    ASSERT_EQ(startup.brokenBarText(), QStringLiteral("1 broken item"));
    // The message takes the place of "1 broken item" in the bar, while the file stays where it is.
    startup.removeBroken();
    EXPECT_EQ(startup.brokenBarText(), said);
    EXPECT_TRUE(std::filesystem::exists(broken));

    TuneUpPresenter tuneUp;
    tuneUp.setModel(&model);
    // Drops the calls made while the model was set up, so that the count below covers only the
    // button.
    helper.clearCalls();
    tuneUp.turnOnHelper();
    EXPECT_EQ(tuneUp.promptText(), said);
    const auto calls = helper.calls();
    // Other calls to the helper are allowed; only registering it would change something.
    EXPECT_EQ(std::ranges::count(calls, "register"), 0);
}

class TuneUpPresenterTest : public testing::AppModelTest {};

// Runs in fixed order, one at a time, with ticks read afresh before each task; a failing task goes back to
// idle and the run goes on.
TEST_F(TuneUpPresenterTest, RunsTickedTasksInOrderReadingTicksBeforeEach) {
    auto model = makeModel();
    // The tasks in this test are sent to the helper, so it has to count as enabled before the run.
    model->setHelperStatus(HelperStatus::enabled());
    TuneUpPresenter presenter;
    // Keeps the offered tasks independent of the programs installed on the machine.
    presenter.programExists = [](std::string_view) { return true; };
    presenter.setModel(model.get());
    EXPECT_EQ(presenter.selectedText(), QStringLiteral("2 tasks selected")); // snapshots cannot run here

    std::vector<HelperRequest::Kind> sent;
    // Must run on a thread other than the presenter's: the blocking call below would otherwise
    // wait for itself.
    helper.reply = [&](const HelperRequest& request) -> std::expected<HelperResponse, HelperClientError> {
        sent.push_back(request.kind());
        if (request.kind() == HelperRequest::Kind::flushDNSCache) {
            // Ticked while the first task runs: taken before periodic; unticked: skipped.
            QMetaObject::invokeMethod(&presenter, [&] {
                presenter.toggle(QStringLiteral("spotlight"));
            }, Qt::BlockingQueuedConnection);
            // Fails the first task on purpose, to show that the run continues and that its state
            // returns to idle.
            return std::unexpected(HelperClientError::notEnabled());
        }
        return HelperResponse{HelperResponse::TaskFinished{0, ""}};
    };
    const auto run = presenter.run();
    // Besides waiting, this has to keep the event loop running, since the toggle is handled on the
    // presenter's thread.
    ASSERT_TRUE(waitUntil([&] { return run.isFinished(); }));
    // The first and third tasks were ticked from the start. The second was ticked during the
    // first, and it still takes its place in the fixed order instead of going to the end.
    EXPECT_EQ(sent, (std::vector<HelperRequest::Kind>{HelperRequest::Kind::flushDNSCache,
                                                      HelperRequest::Kind::reindexSpotlight,
                                                      HelperRequest::Kind::runPeriodicScripts}));
    EXPECT_EQ(model->taskState().at(TuneUpTask::dns), ScanPhase::idle);
    EXPECT_EQ(model->taskState().at(TuneUpTask::periodic), ScanPhase::done);
    // The failure of the first task is still shown after the two later tasks have succeeded.
    EXPECT_EQ(model->errorText(), model->t().string(QStringLiteral("error.taskFailed")));
    // A task that was not run has no entry at all, which differs from the idle state left by a
    // failure.
    EXPECT_FALSE(model->taskState().contains(TuneUpTask::snapshots));
}

} // namespace
} // namespace sorvane
