/*
 * Checks the startup model on its own, with every outside effect replaced by a recorder: scans,
 * the process runner, the clean-up, the helper, error messages and revealing a file. Each test
 * fills the fixture's lists or flags, calls the model, awaits the returned future and then
 * compares what was recorded. The large table fixes how removing an item depends on its scope, its
 * status, the helper and dry run. The remaining tests cover shared scans, inert mode, removing all
 * broken items, switching extensions and which plug-ins may go to the Trash.
 */
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/apps/StartupModel.hpp"
#include "tests/app/model/AppModelFixture.hpp"
#include "tests/support/TempDir.hpp"

namespace sorvane {
namespace {

using testing::FakeHelper;
using testing::TempDir;
using testing::waitUntil;
using Scope = StartupItem::Scope;
using Status = StartupItem::Status;
using Source = StartupItem::Source;

// Keeps each command as one string, the program and its arguments joined by spaces, such as
// "/usr/bin/systemctl --user stop -- sync.service". Nothing is started.
class RecordingRunner final : public ProcessRunning {
public:
    std::int32_t run(const std::string& executable, const std::vector<std::string>& arguments) const override {
        const std::scoped_lock lock(mutex);
        calls.push_back(executable);
        for (const auto& argument : arguments) calls.back() += " " + argument;
        // Zero is the exit status of success, so stopping a unit never fails in these tests.
        return 0;
    }
    // `run` is const in the interface, so what it records has to be mutable.
    mutable std::mutex mutex;
    mutable std::vector<std::string> calls;
};

// The path follows from the label: "tray" gives "/fixture/tray". The expected clean-up strings
// below, with "/fixture" as the root, depend on this.
StartupItem item(std::string label, Scope scope, Status status, Source source = Source::autostart) {
    StartupItem made;
    made.label = label;
    made.plistPath = "/fixture/" + label;
    made.scope = scope;
    made.status = status;
    made.source = source;
    return made;
}

// A model over fixture lists, a recording runner, clean-up runner and helper, and an activity log in a
// temporary folder.
class StartupModelTest : public ::testing::Test {
protected:
    // The lambdas read the fixture's members at the time of the call, so a test can change lists
    // and flags after the model has been built.
    StartupModelTest() {
        testing::ensureCoreApplication();
        StartupModel::Sources sources{
            .scanStartupItems =
                [this] {
                    const std::scoped_lock lock(mutex);
                    ++startupScans;
                    return listed;
                },
            .scanExtensions =
                [this] {
                    const std::scoped_lock lock(mutex);
                    ++extensionScans;
                    return extensionsListed;
                },
            .setExtensionEnabled =
                [this](const MacExtension& extension, bool enabled) {
                    const std::scoped_lock lock(mutex);
                    switches.push_back(extension.identifier + (enabled ? " on" : " off"));
                    return switchSucceeds;
                },
            .runner = runner,
            .reveal = [this](const std::string& path) { revealed.push_back(path); },
            .userId = 1000,
            .dataHome = "/home/u/.local/share",
        };
        // The `false` is the inert flag; the inert test below builds its own model with `true` in
        // this place.
        model = std::make_unique<StartupModel>("/home/u", helper, log, false, std::move(sources));
        model->setIsHelperEnabled([this] { return helperEnabled; });
        model->setIsDryRun([this] { return dryRun; });
        // An error is kept as its key, with " +action" added when the alert offers a button.
        model->setShowError([this](const QString& key, std::optional<AlertAction> action) {
            errors.push_back(key.toStdString() + (action ? " +action" : ""));
        });
        // Takes the place of the clean-up and writes no log entry. An item is kept as "kind path
        // in root detail", for example "startup /fixture/tray in /fixture tray".
        model->setExecute([this](std::vector<CleanupItem> items, std::string kind, std::optional<std::string> detail) {
            for (const auto& cleanupItem : items)
                executed.push_back(kind + " " + cleanupItem.path + " in " + cleanupItem.root + " " + detail.value_or(""));
            CleanupResult result;
            if (refuseFiles) {
                // A refusal still completes the future normally and is reported as a skipped item,
                // so the model has to look into the result to notice it.
                result.skipped.push_back({items.front().path, "refused"});
            } else {
                result.removedItems = static_cast<std::int64_t>(items.size());
            }
            return QtFuture::makeReadyFuture(result);
        });
        model->setOnScanFinished([this] { ++scansFinished; });
    }

    // A fatal assertion needs a function returning void, hence this wrapper. On a timeout it
    // leaves only `await`; the calling test carries on with the failure recorded.
    void await(QFuture<void> future) { ASSERT_TRUE(waitUntil([&] { return future.isFinished(); })); }

    // Must be declared before `log`, whose initializer uses its path.
    TempDir temp;
    ActivityLog log{temp.path(), 1'000'000};
    FakeHelper helper;
    // Shared between the model and the tests, which read its `calls` directly once the awaited
    // work is over.
    std::shared_ptr<RecordingRunner> runner = std::make_shared<RecordingRunner>();
    std::mutex mutex;
    std::vector<StartupItem> listed;
    std::vector<MacExtension> extensionsListed;
    int startupScans = 0;
    int extensionScans = 0;
    std::vector<std::string> switches;
    bool switchSucceeds = true;
    std::vector<std::string> revealed;
    bool helperEnabled = false;
    bool dryRun = false;
    bool refuseFiles = false;
    std::vector<std::string> errors;
    std::vector<std::string> executed;
    int scansFinished = 0;
    // Declared last and so destroyed first, while the members that its lambdas refer to are still
    // alive.
    std::unique_ptr<StartupModel> model;
};

// Two callers share one scan, yet each is told when it ends: one scan, two notifications. The
// counts go by status and ignore scope, so a user's and a system's broken item make 2.
TEST_F(StartupModelTest, ScanCommitsTheListCountsItAndTellsTheCheckupOncePerCaller) {
    listed = {item("s", Scope::systemAgent, Status::suspicious), item("b", Scope::userAgent, Status::broken),
              item("b2", Scope::systemDaemon, Status::broken), item("o", Scope::userAgent, Status::ok)};
    // Connected before the first scan, so that it counts the commit of that scan.
    testing::SignalCount changes(model.get(), &StartupModel::startupItemsChanged);
    const auto first = model->scanStartup();
    const auto second = model->scanStartup(); // joins the running scan
    EXPECT_EQ(model->startupPhase(), "working");
    await(first);
    await(second);
    EXPECT_EQ(model->startupPhase(), "done");
    EXPECT_EQ(model->startupItems(), listed);
    EXPECT_EQ(model->suspiciousCount(), 1);
    EXPECT_EQ(model->brokenCount(), 2);
    EXPECT_EQ(startupScans, 1);
    EXPECT_EQ(scansFinished, 2);
    // The same list again commits without a change.
    await(model->scanStartup());
    EXPECT_EQ(startupScans, 2);
    // Three calls to scan led to two scans, but only the first one changed the list.
    EXPECT_EQ(changes.count(), 1);
}

// What `remove` does for each scope, status, helper and dry-run setting, and each helper answer.
TEST_F(StartupModelTest, RemoveActsByScopeStatusHelperAndDryRun) {
    // `none` is for cases in which no request may reach the helper. The others choose the answer
    // given to each request.
    enum class Reply { none, removed, kept, pong, failed, notApproved };
    // `stops` are the runner's commands, `trashed` the clean-up's records, `sends` the number of
    // helper requests, `shownFiles` the revealed paths and `rescans` the scans started by the
    // removal. The rows below fill the fields by position, so a new field must be added to them in
    // the same place.
    struct Case {
        std::string name;
        StartupItem target;
        bool helperOn;
        bool dry;
        Reply reply;
        bool refuse;
        std::vector<std::string> stops;
        std::vector<std::string> trashed;
        int sends;
        std::optional<ActivityLog::Entry> logged;
        std::vector<std::string> shownErrors;
        std::vector<std::string> shownFiles;
        int rescans;
    };
    const auto unit = item("sync.service", Scope::userAgent, Status::broken, Source::systemdUnit);
    auto enabledUnit = unit;
    // The link that enables the unit. It has to go before the file, and its root is the folder
    // that holds it.
    enabledUnit.links = {"/fixture/default.target.wants/sync.service"};
    // A package's unit the user enabled: only the user's link goes.
    auto packagedUnit = enabledUnit;
    // The file stays because it belongs to the package.
    packagedUnit.removesFile = false;
    auto packagedSystem = item("cron.service", Scope::systemDaemon, Status::broken, Source::systemdUnit);
    // Two links mean two helper requests, each answered with 4096 bytes, so the log entry expects
    // 2 removed and 8192 freed.
    packagedSystem.links = {"/fixture/a.target.wants/cron.service", "/fixture/b.target.wants/cron.service"};
    packagedSystem.removesFile = false;
    const auto entry = item("tray", Scope::userAgent, Status::ok);
    const auto brokenSystem = item("daemon.service", Scope::systemDaemon, Status::broken, Source::systemdUnit);
    const auto fineSystem = item("applet", Scope::systemAgent, Status::suspicious);
    // The date stays at its default, because the time of writing cannot be known beforehand.
    const auto logged = [](std::int64_t removed, std::int64_t freed, std::int64_t skipped, bool dry,
                           std::string detail) {
        return ActivityLog::Entry{{}, "startup", removed, freed, skipped, dry, std::move(detail)};
    };
    // The user's items go through the clean-up, and nothing is logged for them here because the
    // fixture's clean-up writes no log. System items go through the helper and are logged by the
    // model itself when the answer lists items. A dry run does not stop the unit but still passes
    // the item on. Only a refusal before any attempt, for want of the helper or because the item
    // is intact, skips the rescan; failed attempts scan again too.
    const std::vector<Case> cases{
        {"user unit", unit, false, false, Reply::none, false, {"/usr/bin/systemctl --user stop -- sync.service"},
         {"startup /fixture/sync.service in /fixture sync.service"}, 0, std::nullopt, {}, {}, 1},
        {"user unit, dry run", unit, false, true, Reply::none, false, {},
         {"startup /fixture/sync.service in /fixture sync.service"}, 0, std::nullopt, {}, {}, 1},
        {"enabled user unit: its link, then its file", enabledUnit, false, false, Reply::none, false,
         {"/usr/bin/systemctl --user stop -- sync.service"},
         {"startup /fixture/default.target.wants/sync.service in /fixture/default.target.wants sync.service",
          "startup /fixture/sync.service in /fixture sync.service"},
         0, std::nullopt, {}, {}, 1},
        {"a package's unit the user enabled", packagedUnit, false, false, Reply::none, false,
         {"/usr/bin/systemctl --user stop -- sync.service"},
         {"startup /fixture/default.target.wants/sync.service in /fixture/default.target.wants sync.service"}, 0,
         std::nullopt, {}, {}, 1},
        {"broken system unit of a package: the helper removes its links", packagedSystem, true, false,
         Reply::removed, false, {}, {}, 2, logged(2, 8192, 0, false, "cron.service"), {}, {}, 1},
        {"autostart entry: nothing to stop", entry, true, false, Reply::none, false, {},
         {"startup /fixture/tray in /fixture tray"}, 0, std::nullopt, {}, {}, 1},
        {"user unit whose file is refused", unit, false, false, Reply::none, true,
         {"/usr/bin/systemctl --user stop -- sync.service"},
         {"startup /fixture/sync.service in /fixture sync.service"}, 0, std::nullopt, {"error.taskFailed"}, {}, 1},
        {"system item without the helper", brokenSystem, false, false, Reply::none, false, {}, {}, 0, std::nullopt,
         {"error.helperNeeded +action"}, {}, 0},
        {"intact system item", fineSystem, true, false, Reply::none, false, {}, {}, 0, std::nullopt,
         {"error.startupNotBroken"}, {"/fixture/applet"}, 0},
        {"broken system item removed", brokenSystem, true, false, Reply::removed, false, {}, {}, 1,
         logged(1, 4096, 0, false, "daemon.service"), {}, {}, 1},
        {"broken system item, dry run", brokenSystem, true, true, Reply::removed, false, {}, {}, 1,
         logged(1, 4096, 0, true, "daemon.service"), {}, {}, 1},
        {"helper kept the file", brokenSystem, true, false, Reply::kept, false, {}, {}, 1,
         logged(0, 0, 1, false, "daemon.service"), {"error.taskFailed"}, {}, 1},
        {"helper answered something else", brokenSystem, true, false, Reply::pong, false, {}, {}, 1, std::nullopt,
         {"error.taskFailed"}, {}, 1},
        {"helper call failed", brokenSystem, true, false, Reply::failed, false, {}, {}, 1, std::nullopt,
         {"error.taskFailed"}, {}, 1},
        {"no administrator approved it", brokenSystem, true, false, Reply::notApproved, false, {}, {}, 1,
         std::nullopt, {"error.helperNotAuthorized"}, {}, 1},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        // All cases share one log, so its file is removed to leave only the entries of the current
        // case. Removing a missing file is no error, as in the first round.
        std::filesystem::remove(temp.path() / "activity.log");
        runner->calls.clear();
        executed.clear();
        errors.clear();
        revealed.clear();
        // The scan counter is not reset between cases, so each case compares the difference. The
        // same goes for the helper's sent count.
        const int scansBefore = startupScans;
        helperEnabled = test.helperOn;
        dryRun = test.dry;
        refuseFiles = test.refuse;
        std::vector<bool> requestedDryRun;
        const auto reply = test.reply;
        // Set anew in each round, because it holds a reference to that round's `requestedDryRun`.
        // `remove` is awaited before the vector goes out of scope.
        helper.reply = [&requestedDryRun, reply](const HelperRequest& request)
            -> std::expected<HelperResponse, HelperClientError> {
            // Throws if the model sends any other kind of request, so the table also fixes the
            // kind.
            const auto& payload = std::get<HelperRequest::RemoveLaunchItem>(request.payload);
            requestedDryRun.push_back(payload.dryRun);
            switch (reply) {
            case Reply::removed: return HelperResponse::items({{payload.plistPath, true, 4096, std::nullopt}});
            // Not removed and with a reason: this becomes one skipped item in the log and an error
            // for the user.
            case Reply::kept: return HelperResponse::items({{payload.plistPath, false, 0, "in use"}});
            // A valid answer without any items. The model has to treat it as a failure and log
            // nothing.
            case Reply::pong: return HelperResponse{};
            case Reply::notApproved:
                return std::unexpected(HelperClientError::helper(HelperFailure::notAuthorized("dismissed")));
            case Reply::failed:
            case Reply::none: break;
            }
            // Also the answer to a request in a `none` case, where `sends` is 0 and the count
            // check would fail.
            return std::unexpected(HelperClientError::notEnabled());
        };
        const int sentBefore = helper.sent();
        await(model->remove(test.target));
        EXPECT_EQ(runner->calls, test.stops);
        EXPECT_EQ(executed, test.trashed);
        EXPECT_EQ(helper.sent() - sentBefore, test.sends);
        if (test.sends > 0) {
            // Every request has to carry the flag, so two requests in a real run give two `false`
            // values.
            EXPECT_EQ(requestedDryRun, std::vector<bool>(static_cast<std::size_t>(test.sends), test.dry));
        }
        const auto entries = log.entries();
        if (test.logged) {
            // One entry per removal, even when it took several helper requests.
            ASSERT_EQ(entries.size(), 1u);
            auto written = entries.front();
            written.date = {};
            EXPECT_EQ(written, *test.logged);
        } else {
            EXPECT_TRUE(entries.empty());
        }
        EXPECT_EQ(errors, test.shownErrors);
        EXPECT_EQ(revealed, test.shownFiles);
        EXPECT_EQ(startupScans - scansBefore, test.rescans);
    }
}

// The item given is a broken one of the user, which the ordinary model would pass to the clean-up.
// With the inert flag set, neither the clean-up nor the runner may be called.
TEST_F(StartupModelTest, InertModeRemovesNothing) {
    StartupModel::Sources sources{
        .scanStartupItems = [] { return std::vector<StartupItem>{}; },
        .scanExtensions = [] { return std::vector<MacExtension>{}; },
        .setExtensionEnabled = [](const MacExtension&, bool) { return false; },
        .runner = runner,
        .reveal = [](const std::string&) {},
        .userId = 1000,
        .dataHome = "/home/u/.local/share",
    };
    StartupModel inert("/home/u", helper, log, true, std::move(sources));
    inert.setExecute([this](std::vector<CleanupItem>, std::string, std::optional<std::string>) {
        executed.push_back("called");
        return QtFuture::makeReadyFuture(CleanupResult::empty());
    });
    await(inert.remove(item("tray", Scope::userAgent, Status::broken)));
    await(inert.removeBrokenItems());
    EXPECT_TRUE(executed.empty());
    EXPECT_TRUE(runner->calls.empty());
}

// The helper is off by default here. Of the four items, "a" and "b" are removed in list order, the
// system item is passed over without a request and the intact one stays.
TEST_F(StartupModelTest, RemovingBrokenItemsWithoutTheHelperTakesOnlyTheUsersAndScansOnce) {
    listed = {item("a", Scope::userAgent, Status::broken), item("sys", Scope::systemDaemon, Status::broken),
              item("b", Scope::userAgent, Status::broken), item("ok", Scope::userAgent, Status::ok)};
    // The model picks the broken items from its last committed scan, so the list must be scanned
    // first.
    await(model->scanStartup());
    const int scansBefore = startupScans;
    await(model->removeBrokenItems());
    EXPECT_EQ(executed, (std::vector<std::string>{"startup /fixture/a in /fixture a", "startup /fixture/b in /fixture b"}));
    EXPECT_EQ(helper.sent(), 0);
    // Two items are removed, but the list is read again only once, after both.
    EXPECT_EQ(startupScans - scansBefore, 1);

    // Nothing removable: no rescan.
    listed = {item("sys", Scope::systemDaemon, Status::broken)};
    await(model->scanStartup());
    // Taken after the second explicit scan, so that the comparison sees only what
    // `removeBrokenItems` starts.
    const int scansAfter = startupScans;
    await(model->removeBrokenItems());
    EXPECT_EQ(startupScans, scansAfter);
}

TEST_F(StartupModelTest, ASwitchChangesTheListedExtensionOnlyWhenTheToolSucceedsAndItIsStillListed) {
    const MacExtension dash{"dash@x", "Dash", "/home/u/.local/share/gnome-shell/extensions/dash@x", std::nullopt,
                            MacExtension::Kind::other, MacExtension::State::off,
                            MacExtension::Switcher::shellExtensions};
    extensionsListed = {dash};
    await(model->scanExtensions());
    EXPECT_EQ(model->extensionsPhase(), "done");

    switchSucceeds = false;
    // The page knows an extension by its id, so this path goes through the lookup in the scanned
    // list.
    await(model->setExtensionEnabledById(QString::fromStdString(dash.id()), true));
    EXPECT_EQ(model->extensions().front().state, MacExtension::State::off);

    switchSucceeds = true;
    await(model->setExtensionEnabledById(QString::fromStdString(dash.id()), true));
    EXPECT_EQ(model->extensions().front().state, MacExtension::State::on);

    // Rescanned away meanwhile: the tool runs, the list stays as scanned.
    extensionsListed = {};
    // Left running on purpose while the scan commits an empty list. Whichever finishes first, the
    // switch must not bring the extension back.
    const auto switching = model->setExtensionEnabled(dash, false);
    await(model->scanExtensions());
    await(switching);
    EXPECT_TRUE(model->extensions().empty());
    EXPECT_EQ(switches, (std::vector<std::string>{"dash@x on", "dash@x on", "dash@x off"}));
    // Both scans were asked for by the test; switching starts none.
    EXPECT_EQ(extensionScans, 2);
}

// Each refused copy differs from the accepted plug-in in a single field, so the refusal can only
// come from that field.
TEST_F(StartupModelTest, OnlyStandalonePluginsOfTheUsersFoldersGoToTheTrashFromTheirFolder) {
    const MacExtension script{"open.py", "open", "/home/u/.local/share/nautilus-python/extensions/open.py",
                              std::nullopt, MacExtension::Kind::finder, MacExtension::State::fixed};
    MacExtension elsewhere = script;
    elsewhere.path = "/usr/share/nautilus-python/extensions/open.py";
    MacExtension climbing = script;
    // Begins with the user's plug-in folder, but the four steps up lead from "extensions" to
    // "/home/u", so it means "/home/u/.bashrc". Comparing only the start of the path would accept
    // it.
    climbing.path = "/home/u/.local/share/nautilus-python/extensions/../../../../.bashrc";
    MacExtension shell = script;
    // A state other than fixed marks an extension that can be switched, and such an extension is
    // not removed as a file.
    shell.state = MacExtension::State::on;
    for (const auto& refused : {elsewhere, climbing, shell}) await(model->removeExtension(refused));
    EXPECT_TRUE(executed.empty());
    EXPECT_EQ(extensionScans, 0);

    await(model->removeExtension(script));
    // The root is the folder that directly holds the plug-in, not the whole data folder, and the
    // detail is its name without the ending.
    EXPECT_EQ(executed, (std::vector<std::string>{"startup /home/u/.local/share/nautilus-python/extensions/open.py "
                                                  "in /home/u/.local/share/nautilus-python/extensions open"}));
    EXPECT_EQ(extensionScans, 1);
}

} // namespace
} // namespace sorvane
