/*
 * Runs the tune-up tasks of an AppModel against a scripted helper and checks the requests sent,
 * the state a task ends in and the alert shown. The helper's status and the dry-run setting are
 * put in place first, then the model is made, and runTuneUp is called. That call returns a future
 * while the helper may still be answering, so the tests wait for it before they read the final
 * state and error.
 */
#include <atomic>
#include <optional>
#include <thread>
#include <vector>

#include "tests/app/model/AppModelFixture.hpp"

namespace sorvane {
namespace {

using testing::AppModelTest;
using testing::SignalCount;
using testing::waitUntil;
using Reply = std::expected<HelperResponse, HelperClientError>;

class TuneUpTasksTest : public AppModelTest {
protected:
    // The status and the setting are stored before makeModel, so the model finds them from its
    // start. The arguments stand for the command line, which is how a test asks for inert mode.
    std::unique_ptr<AppModel> modelWithHelper(HelperStatus status, bool dryRun = false,
                                              QStringList arguments = {}) {
        helper.setStatus(std::move(status));
        settings->setValue(QStringLiteral("dryRun"), dryRun);
        return makeModel(std::move(arguments));
    }
    // A failed assertion here leaves only this function: the time-out is recorded, but the calling
    // test goes on.
    static void await(const QFuture<void>& future) {
        ASSERT_TRUE(waitUntil([&] { return future.isFinished(); }));
    }
    // Looks up the expected alert by key in the English texts, so the cases name keys and need no
    // change when the wording does.
    static QString text(const char* key) {
        return Localizer(AppLanguage::english, {QStringLiteral("en")}, bundle())
            .string(QString::fromLatin1(key));
    }
};

TEST_F(TuneUpTasksTest, EachTaskSendsItsRequestAndEndsDoneOnSuccess) {
    const auto model = modelWithHelper(HelperStatus::enabled());
    std::vector<HelperRequest> sent;
    // The vector needs no lock, because each task is awaited before the next one starts and the
    // test reads it only after the last.
    helper.reply = [&](const HelperRequest& request) -> Reply {
        sent.push_back(request);
        // The first argument decides the outcome: 0 ends the task as done, while the failure test
        // below sends 1 and gets an alert.
        return HelperResponse::taskFinished(0, "ok");
    };
    for (const TuneUpTask task : allCases<TuneUpTask>()) await(model->runTuneUp(task));

    // The order is that of the enum's cases, as the loop above runs them one after another.
    const std::vector<HelperRequest> expected{
        HelperRequest::flushDNSCache(), HelperRequest::reindexSpotlight(),
        HelperRequest::runPeriodicScripts(), HelperRequest::thinLocalSnapshots(),
        HelperRequest::purgeMemory()};
    EXPECT_EQ(sent, expected);
    const QVariantMap done{{"dns", "done"},
                           {"spotlight", "done"},
                           {"periodic", "done"},
                           {"snapshots", "done"},
                           {"purge", "done"}};
    EXPECT_EQ(model->taskStateMap(), done);
    EXPECT_FALSE(model->hasError());
}

TEST_F(TuneUpTasksTest, FailuresReturnTheTaskToIdleWithTheAlert) {
    struct Case {
        const char* name;
        Reply reply;
        // Rows that give no key of their own expect the general alert for a failed task.
        const char* alert = "error.taskFailed";
    };
    // The first row is a reply that did arrive but reports a failed command; the others are errors
    // in place of a reply. Only refusals of the notAuthorized kind have their own alerts, chosen
    // by the reason they carry, so notAllowed still gives the general one.
    const Case cases[] = {
        {"command failed", HelperResponse::taskFinished(1, "resolvectl: not found")},
        {"time-out", std::unexpected(HelperClientError::connectionFailed("timeout"))},
        {"refused", std::unexpected(HelperClientError::helper(HelperFailure::notAllowed("no")))},
        {"unreadable reply", std::unexpected(HelperClientError::badResponse())},
        // An approval the administrator did not give says so, not that the task failed, and says why
        // where polkit tells.
        {"not approved",
         std::unexpected(HelperClientError::helper(HelperFailure::notAuthorized("the system's policy refuses it"))),
         "error.helperNotAuthorized"},
        {"wrong password",
         std::unexpected(HelperClientError::helper(HelperFailure::notAuthorized(
             "no administrator's password was accepted", HelperFailure::NotAuthorized::Reason::authenticationFailed))),
         "error.helperPasswordNotAccepted"},
        {"prompt closed",
         std::unexpected(HelperClientError::helper(HelperFailure::notAuthorized(
             "the administrator's approval was dismissed", HelperFailure::NotAuthorized::Reason::dismissed))),
         "error.helperApprovalDismissed"},
        {"another approval awaited",
         std::unexpected(HelperClientError::helper(HelperFailure::notAuthorized(
             "an approval for this user is already awaited", HelperFailure::NotAuthorized::Reason::alreadyPending))),
         "error.helperApprovalPending"},
        {"earlier requests still served",
         std::unexpected(HelperClientError::helper(HelperFailure::notAuthorized(
             "another request of this user is being served", HelperFailure::NotAuthorized::Reason::busy))),
         "error.helperBusy"},
        {"no agent",
         std::unexpected(HelperClientError::helper(HelperFailure::notAuthorized(
             "no authentication agent", HelperFailure::NotAuthorized::Reason::noAgent))),
         "error.helperNoAgent"},
        {"no authority",
         std::unexpected(HelperClientError::helper(HelperFailure::notAuthorized(
             "no authority", HelperFailure::NotAuthorized::Reason::unavailable))),
         "error.helperAuthorityUnavailable"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new model for each case, so that an alert or state left by the previous one cannot
        // satisfy the checks.
        const auto model = modelWithHelper(HelperStatus::enabled());
        helper.reply = [&](const HelperRequest&) { return c.reply; };
        // Attached before the task starts, or the change to working would be missed and the count
        // would be 1.
        SignalCount stateChanged(model.get(), &AppModel::taskStateChanged);

        await(model->runTuneUp(TuneUpTask::spotlight));
        // The task stays in the map as idle after a failure, and tasks that were not run have no
        // entry.
        EXPECT_EQ(model->taskState(),
                  (std::map<TuneUpTask, ScanPhase>{{TuneUpTask::spotlight, ScanPhase::idle}}));
        EXPECT_EQ(stateChanged.count(), 2); // working, then idle
        EXPECT_EQ(model->errorText(), text(c.alert));
        // The helper is still enabled here, so the alert offers no way to the settings, unlike in
        // the next test.
        EXPECT_EQ(model->errorAction(), std::nullopt);
    }
}

TEST_F(TuneUpTasksTest, FailureAfterTheHelperWentAwayOffersTheHelperSettings) {
    const auto model = modelWithHelper(HelperStatus::enabled());
    // Atomic because the test thread sets it while the reply waits for it on another thread.
    std::atomic<bool> release = false;
    // Holds the task in its working state until the test has changed the helper's status and the
    // model has noticed.
    helper.reply = [&](const HelperRequest&) -> Reply {
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return std::unexpected(HelperClientError::notEnabled());
    };
    const auto running = model->runTuneUp(TuneUpTask::dns);
    // The state is already working when runTuneUp returns, before any reply.
    EXPECT_EQ(model->taskStateMap(), (QVariantMap{{"dns", "working"}}));

    helper.setStatus(HelperStatus::notInstalled());
    bool refreshed = false;
    // Connected before refreshStatus is called, so the signal cannot be missed.
    QObject::connect(model.get(), &AppModel::statusRefreshed, model.get(), [&] { refreshed = true; });
    model->refreshStatus();
    ASSERT_TRUE(waitUntil([&] { return refreshed; }));
    // Released only after the refresh has finished. Earlier, the failure could be handled while
    // the model still took the helper for enabled, and the alert would then offer no action.
    release = true;

    await(running);
    EXPECT_EQ(model->taskStateMap(), (QVariantMap{{"dns", "idle"}}));
    // The text is the same as for a failure with the helper present; only the action differs.
    EXPECT_EQ(model->errorText(), text("error.taskFailed"));
    EXPECT_EQ(model->errorAction(), AlertAction::openSettings);
}

TEST_F(TuneUpTasksTest, DryRunInertModeAndAMissingHelperSendNothing) {
    struct Case {
        const char* name;
        HelperStatus status;
        bool dryRun;
        QStringList arguments;
        // An empty map means that the task never got a state, not that it went back to idle.
        QVariantMap state;
        std::optional<const char*> message;
    };
    // A dry run ends as done even without a helper. Inert mode, asked for with "-snapshot", leaves
    // no state and no alert, and it wins over dry run, as the last row shows. A helper that waits
    // for approval gives an alert and also leaves the task without a state.
    const Case cases[] = {
        {"dry run without a helper",
         HelperStatus::notInstalled(),
         true,
         {},
         {{"purge", "done"}},
         std::nullopt},
        {"dry run with the helper", HelperStatus::enabled(), true, {}, {{"purge", "done"}}, std::nullopt},
        {"helper waiting for approval",
         HelperStatus::requiresApproval(),
         false,
         {},
         {},
         "error.helperNeeded"},
        {"inert mode", HelperStatus::enabled(), false, {"Sorvane", "-snapshot"}, {}, std::nullopt},
        {"inert mode and dry run", HelperStatus::enabled(), true, {"Sorvane", "-snapshot"}, {}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto model = modelWithHelper(c.status, c.dryRun, c.arguments);
        // Taken after the model is made and compared with itself later, because the cases share
        // one helper and only what runTuneUp adds matters.
        const auto before = helper.sent();

        await(model->runTuneUp(TuneUpTask::purge));
        EXPECT_EQ(helper.sent(), before);
        EXPECT_EQ(model->taskStateMap(), c.state);
        if (c.message) {
            EXPECT_EQ(model->errorText(), text(*c.message));
            // The alert about a needed helper leads to the settings.
            EXPECT_EQ(model->errorAction(), AlertAction::openSettings);
        } else {
            EXPECT_FALSE(model->hasError());
        }
    }
}

} // namespace
} // namespace sorvane
