/*
 * Runs an AppModel against a scripted helper and a temporary configuration home, and checks what
 * the person sees after the launch check, a helper switch or a change of the open-at-login
 * setting. A case scripts the helper's status and callbacks first, builds the model, starts one
 * operation, waits for its future, then compares the recorded helper calls with the model's
 * status, alert and offered action. The fixture's helper, settings and installedCopy outlive the
 * models of a table, so a row has to set whatever it depends on.
 */
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/settings/SettingsPresenter.hpp"
#include "tests/app/model/AppModelFixture.hpp"

namespace sorvane {
namespace {

using testing::AppModelTest;
using testing::SignalCount;
using testing::waitUntil;
using Calls = std::vector<std::string>;

// A command line for inert mode: the first entry takes the place of the program's name, and
// -snapshot is the switch that counts.
const QStringList inert{QStringLiteral("Sorvane"), QStringLiteral("-snapshot")};

class HelperSetupTest : public AppModelTest {
protected:
    // A model whose start-up is over, with the helper's call record cleared.
    std::unique_ptr<AppModel> freshModel(QStringList arguments = {}) {
        // The record is cleared after the model is built, so the call lists expected below hold
        // only what the tested operation asks of the helper. Status and callbacks have to be set
        // before this call if the new model is to start from them.
        auto model = makeModel(std::move(arguments));
        helper.clearCalls();
        return model;
    }
    // A fatal assertion needs a function that returns void, and it leaves only this function.
    // After a timeout the test is marked as failed, but its remaining checks still run.
    static void await(const QFuture<void>& future) {
        ASSERT_TRUE(waitUntil([&] { return future.isFinished(); }));
    }
    // Expected texts are looked up by key in the application's own string table, so rewording an
    // entry does not break the tests, while showing the wrong entry does.
    static QString text(const char* key) {
        return Localizer(AppLanguage::english, {QStringLiteral("en")}, bundle())
            .string(QString::fromLatin1(key));
    }
    // The approval alert: who must act, and the one command that allows the helper.
    static QString approvalText() {
        // Unlike text(), this fills a placeholder, because the message carries the command to run.
        return Localizer(AppLanguage::english, {QStringLiteral("en")}, bundle())
            .format(QStringLiteral("error.helperApproval"), {helperApprovalCommand()});
    }
};

// The check asks for the status, repairs only if that is enabled, then asks again, since a repair
// can change the answer. A row therefore expects no calls, one call or three.
TEST_F(HelperSetupTest, LaunchCheckRepairsOnlyAnEnabledHelperOfTheInstalledCopy) {
    struct Case {
        const char* name;
        bool installed;
        QStringList arguments;
        HelperStatus before;
        // What the repair callback returns. False leads to one of two alerts, and the status read
        // afterwards decides which: approval needed gives the approval text, still enabled gives
        // error.helperBroken.
        bool repaired;
        // Takes effect only inside the repair callback. Rows that never get that far carry a value
        // that is not used.
        HelperStatus afterRepair;
        Calls calls;
        // A key of the string table, or nullopt where no alert may appear.
        std::optional<const char*> message;
    };
    const auto enabled = HelperStatus::enabled();
    const auto approval = HelperStatus::requiresApproval();
    const Case cases[] = {
        {"not the installed copy", false, {}, enabled, false, enabled, {}, std::nullopt},
        {"inert mode", true, inert, enabled, false, enabled, {}, std::nullopt},
        {"not installed",
         true,
         {},
         HelperStatus::notInstalled(),
         false,
         enabled,
         {"status"},
         std::nullopt},
        {"waiting for approval", true, {}, approval, false, enabled, {"status"}, std::nullopt},
        {"unavailable",
         true,
         {},
         HelperStatus::unavailable("x"),
         false,
         enabled,
         {"status"},
         std::nullopt},
        {"answers", true, {}, enabled, true, enabled, {"status", "repair", "status"}, std::nullopt},
        {"re-registered, needs approval",
         true,
         {},
         enabled,
         false,
         approval,
         {"status", "repair", "status"},
         "error.helperApproval"},
        {"still silent",
         true,
         {},
         enabled,
         false,
         enabled,
         {"status", "repair", "status"},
         "error.helperBroken"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        installedCopy = c.installed;
        helper.setStatus(c.before);
        // The status changes during the repair call itself, so the second status query is the
        // first one that can see it.
        helper.onRepair = [&] {
            helper.setStatus(c.afterRepair);
            return c.repaired;
        };
        const auto model = freshModel(c.arguments);
        // Attached before start(), otherwise a signal sent during the check could be missed.
        SignalCount refreshed(model.get(), &AppModel::statusRefreshed);

        await(model->start());
        EXPECT_EQ(helper.calls(), c.calls);
        // More than one call means that a repair took place, and only then is a refresh announced.
        // "waiting for approval" makes one call and expects 0 signals; "answers" makes three and
        // expects 1.
        EXPECT_EQ(refreshed.count(), c.calls.size() > 1 ? 1 : 0);
        // Without a repair the status is still the one set before the model was built, also in the
        // rows that expect no calls at all.
        EXPECT_EQ(model->helperStatus(), c.calls.size() > 1 ? c.afterRepair : c.before);
        // No settings page or other screen is opened by the check itself.
        EXPECT_EQ(model->section(), AppSection::checkup);
        // Compared as string_view because == on two const char pointers would compare addresses.
        // This key has its own branch since its text needs the command filled in and its alert
        // offers no action.
        if (c.message && std::string_view(*c.message) == "error.helperApproval") {
            EXPECT_EQ(model->errorText(), approvalText());
            // The command has to stand alone on the last line, so that it can be copied whole.
            EXPECT_TRUE(model->errorText().endsWith(QStringLiteral("\nsystemctl unmask --now sorvane-helper.socket")));
            EXPECT_EQ(model->errorAction(), std::nullopt);
        } else if (c.message) {
            EXPECT_EQ(model->errorText(), text(*c.message));
            // The remedy is the helper's own switch in the settings.
            EXPECT_EQ(model->errorAction(), AlertAction::openSettings);
        } else {
            EXPECT_FALSE(model->hasError()) << model->errorText().toStdString();
        }
    }
}

// The helper is enabled and its repair returns false, just as in the "still silent" row above. The
// refusal set on the helper is all that differs, and it has to replace the general alert and its
// settings action with the reason.
TEST_F(HelperSetupTest, AProgramTheHelperTurnsAwayIsToldWhyAndTheHelperIsLeftAlone) {
    struct Case {
        ClientRefusal refusal;
        QString english;
        QString chinese;
    };
    const auto zh = [](const char* key, const QList<FormatArgument>& arguments = {}) {
        return Localizer(AppLanguage::simplifiedChinese, {QStringLiteral("zh-Hans")}, bundle())
            .format(QString::fromLatin1(key), arguments);
    };
    // Only the loader variable's message takes an argument, the variable's name, which has to
    // appear unchanged in both languages.
    const Case cases[] = {
        {{ClientRefusal::Reason::traced, {}},
         text("error.helperRefusedTraced"),
         zh("error.helperRefusedTraced")},
        {{ClientRefusal::Reason::loaderVariable, "QT_PLUGIN_PATH"},
         Localizer(AppLanguage::english, {QStringLiteral("en")}, bundle())
             .format(QStringLiteral("error.helperRefusedVariable"), {QStringLiteral("QT_PLUGIN_PATH")}),
         zh("error.helperRefusedVariable", {QStringLiteral("QT_PLUGIN_PATH")})},
        {{ClientRefusal::Reason::otherUserNamespace, {}},
         text("error.helperRefusedSandbox"),
         zh("error.helperRefusedSandbox")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.english.toStdString());
        installedCopy = true;
        helper.setStatus(HelperStatus::enabled());
        helper.setRefused(c.refusal);
        helper.onRepair = [] { return false; };
        const auto model = freshModel();
        model->setLanguage(AppLanguage::english); // the case before left Chinese in the settings
        // Declared after the model and so destroyed before it, which keeps the model alive for as
        // long as the presenter points to it.
        SettingsPresenter settings;
        settings.setModel(model.get());

        await(model->start());
        // Nothing is switched, removed or registered again, and no way to do so is offered.
        EXPECT_EQ(helper.calls(), (Calls{"status", "repair", "status"}));
        EXPECT_EQ(model->helperStatus(), HelperStatus::enabled());
        EXPECT_EQ(model->errorText(), c.english);
        EXPECT_EQ(model->errorAction(), std::nullopt);
        EXPECT_EQ(settings.helperProblem(), c.english);
        // The row above the reason does not call the helper ready.
        EXPECT_EQ(settings.helperDetail(), text("settings.helperRefused"));
        // The language changes without another start, so the row has to give the same refusal in
        // Chinese from what is already known.
        model->setLanguage(AppLanguage::simplifiedChinese);
        EXPECT_EQ(settings.helperProblem(), c.chinese);
        EXPECT_NE(c.chinese, c.english) << "the Chinese table has the text";

        // Started again as it should be, the helper answers and the row says nothing more.
        helper.setRefused(std::nullopt);
        // The same model is started a second time, which shows that a refusal does not stick once
        // the helper answers.
        helper.onRepair = [] { return true; };
        // The first start's alert is removed by hand. Any error found below must then come from
        // the second start.
        model->setErrorMessage(std::nullopt);
        await(model->start());
        EXPECT_FALSE(model->hasError());
        EXPECT_EQ(settings.helperProblem(), QString());
        EXPECT_EQ(settings.helperDetail(), zh("settings.helperOn"));
    }
}

// Switching makes one register or unregister call and then reads the status, even if the first
// call failed. When switching on, a status that needs approval outranks the failure: "on fails,
// needs approval" shows the approval text and not error.helperInstall.
TEST_F(HelperSetupTest, SwitchingTheHelperShowsFailuresAndTheStatusAfterwards) {
    struct Case {
        const char* name;
        bool installed;
        bool enable;
        // The description put into the ServiceError, or nullopt for success. It never appears in
        // the expected messages.
        std::optional<std::string> failure;
        HelperStatus after;
        Calls calls;
        std::optional<QString> message;
        std::optional<AlertAction> action;
        // The default lets rows leave it out. Only the row without systemd sets another cause, and
        // with it comes another text and no action.
        ServiceError::Cause cause = ServiceError::Cause::failed;
    };
    const auto approval = HelperStatus::requiresApproval();
    const auto open = AlertAction::openSettings;
    // pkexec's own words stay in the log: the alert is in the person's language only.
    const QString install = text("error.helperInstall");
    const Case cases[] = {
        {"off",
         true,
         false,
         std::nullopt,
         HelperStatus::notInstalled(),
         {"unregister", "status"},
         std::nullopt,
         std::nullopt},
        // No approval check follows a removal, whatever the status says.
        {"off fails",
         false,
         false,
         "pkexec: not authorised",
         approval,
         {"unregister", "status"},
         install,
         open},
        {"on outside the installed copy",
         false,
         true,
         std::nullopt,
         HelperStatus::enabled(),
         {},
         text("error.moveToApplications"),
         std::nullopt},
        {"on",
         true,
         true,
         std::nullopt,
         HelperStatus::enabled(),
         {"register", "status"},
         std::nullopt,
         std::nullopt},
        {"on, needs approval",
         true,
         true,
         std::nullopt,
         approval,
         {"register", "status"},
         approvalText(),
         std::nullopt},
        {"on fails",
         true,
         true,
         "pkexec: not authorised",
         HelperStatus::notInstalled(),
         {"register", "status"},
         install,
         open},
        {"on fails, needs approval",
         true,
         true,
         "pkexec: not authorised",
         approval,
         {"register", "status"},
         approvalText(),
         std::nullopt},
        // Settings could not help: the alert says why and offers nothing.
        {"on without systemd",
         true,
         true,
         "System has not been booted with systemd",
         HelperStatus::unsupported("System has not been booted with systemd"),
         {"register", "status"},
         text("error.helperNoSystemd"),
         std::nullopt,
         ServiceError::Cause::noServiceManager},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        installedCopy = c.installed;
        // No row ends with this status, so a model that failed to read the status again would be
        // noticed.
        helper.setStatus(HelperStatus::unavailable("before"));
        const auto model = freshModel();
        // The return type is spelled out because the two return statements have different forms,
        // from which a lambda cannot deduce one type.
        const auto answer = [&]() -> std::expected<void, ServiceError> {
            helper.setStatus(c.after);
            if (c.failure) return std::unexpected(ServiceError{*c.failure, c.cause});
            return {};
        };
        // Both directions share one answer; the recorded calls tell which of them was used.
        helper.onRegister = answer;
        helper.onUnregister = answer;

        await(model->setHelperEnabled(c.enable));
        EXPECT_EQ(helper.calls(), c.calls);
        // The refusal outside the installed copy leaves the status as it was.
        EXPECT_EQ(model->helperStatus(), c.calls.empty() ? HelperStatus::unavailable("before") : c.after);
        // Both sides are optional, so a row with nullopt also proves that no alert was raised.
        EXPECT_EQ(model->errorMessage(), c.message);
        EXPECT_EQ(model->errorAction(), c.action);
    }
}

// The desktop entry on disk is the state behind the toggle: switching on creates the file,
// switching off removes it, and a second model reads it back.
TEST_F(HelperSetupTest, OpenAtLoginShowsWhatTheDesktopReports) {
    const auto model = freshModel();
    EXPECT_FALSE(model->openAtLogin());
    SignalCount changed(model.get(), &AppModel::openAtLoginChanged);

    model->setOpenAtLogin(true);
    EXPECT_TRUE(model->openAtLogin());
    EXPECT_TRUE(std::filesystem::is_regular_file(config.path() / "autostart/com.sorvane.Sorvane.desktop"));
    model->setOpenAtLogin(true);
    // Two calls with true give one signal, because the second changes nothing.
    EXPECT_EQ(changed.count(), 1);
    EXPECT_FALSE(model->hasError());

    // Read again at the next start.
    EXPECT_TRUE(makeModel()->openAtLogin());

    model->setOpenAtLogin(false);
    EXPECT_FALSE(model->openAtLogin());
    EXPECT_FALSE(std::filesystem::exists(config.path() / "autostart/com.sorvane.Sorvane.desktop"));
    // One signal for switching on and one for switching off.
    EXPECT_EQ(changed.count(), 2);
}

TEST_F(HelperSetupTest, FailedLoginItemChangeKeepsTheToggleOnTheDesktopsWord) {
    // A service that refuses every change while its entry stays enabled.
    class Stuck final : public LoginItemService {
    public:
        // The model has to take its value from here after a failed change, and not from the value
        // that was asked for.
        bool isEnabled() const override { return true; }
        std::expected<void, LoginItemError> registerItem() override {
            return std::unexpected(LoginItemError{"x"});
        }
        std::expected<void, LoginItemError> unregisterItem() override {
            return std::unexpected(LoginItemError{"x"});
        }
    };
    const auto stuck = std::make_shared<Stuck>();
    loginItem.reset();
    // The this-> is needed: the new variable hides the fixture's function of the same name as soon
    // as it is declared.
    auto services = this->services();
    services.loginItem = stuck;
    // Built directly and not through makeModel(), so that the replaced service is the one in use.
    AppModel model(std::move(services));
    ASSERT_TRUE(model.openAtLogin());

    model.setOpenAtLogin(false);
    EXPECT_TRUE(model.openAtLogin());
    EXPECT_EQ(model.errorText(), text("error.openAtLogin"));
    EXPECT_EQ(model.errorAction(), AlertAction::openLoginItems);
}

// The helper is enabled and both directions are tried, so the silence comes from inert mode and
// not from a request that had nothing to do. The futures still have to finish.
TEST_F(HelperSetupTest, InertModeChangesNothing) {
    helper.setStatus(HelperStatus::enabled());
    const auto model = freshModel(inert);
    SignalCount changed(model.get(), &AppModel::openAtLoginChanged);

    await(model->setHelperEnabled(true));
    await(model->setHelperEnabled(false));
    model->setOpenAtLogin(true);
    EXPECT_TRUE(helper.calls().empty());
    EXPECT_FALSE(model->openAtLogin());
    EXPECT_EQ(changed.count(), 0);
    // Not even the folder may be created, which is stricter than looking for the entry.
    EXPECT_FALSE(std::filesystem::exists(config.path() / "autostart"));
    EXPECT_FALSE(model->hasError());
}

} // namespace
} // namespace sorvane
