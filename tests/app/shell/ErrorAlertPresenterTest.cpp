/*
 * Checks how the error alert is derived from the model's error message and action, and what its
 * buttons do to the model. Showing an error on the model presents the alert; choosing a button by
 * index carries out the action, if there is one, and clears the error, which takes the alert away.
 * The fixture works with untranslated keys, so a test can name the exact text it expects. One test
 * lets real helper failures raise the alert instead of calling showError itself.
 */
#include "app/shell/ErrorAlertPresenter.hpp"
#include "tests/app/model/AppModelFixture.hpp"

namespace sorvane {
namespace {

using testing::AppModelTest;

QStringList labels(const ErrorAlertPresenter& alert) {
    QStringList out;
    for (const QVariant& button : alert.buttons())
        out.append(button.toMap().value(QStringLiteral("label")).toString());
    return out;
}

class ErrorAlertTest : public AppModelTest {
protected:
    ErrorAlertTest() {
        auto s = services();
        // A Localizer without tables answers with the key it was asked for, so "common.ok" below
        // is both key and label.
        s.makeLocalizer = [](AppLanguage) { return Localizer(); };
        model = std::make_unique<AppModel>(std::move(s));
        alert.setModel(model.get());
    }

    std::unique_ptr<AppModel> model;
    // Declared after the model, so it is destroyed first.
    ErrorAlertPresenter alert;
};

TEST_F(ErrorAlertTest, PlainErrorHasOneButtonThatOnlyDismisses) {
    EXPECT_FALSE(alert.presented());
    EXPECT_TRUE(alert.buttons().isEmpty());
    model->showError(QStringLiteral("error.taskFailed"));
    EXPECT_TRUE(alert.presented());
    EXPECT_EQ(alert.title(), "error.title");
    EXPECT_EQ(alert.message(), "error.taskFailed");
    EXPECT_EQ(labels(alert), QStringList{"common.ok"});
    alert.choose(0);
    EXPECT_FALSE(alert.presented());
    EXPECT_EQ(model->errorMessage(), std::nullopt);
    EXPECT_EQ(model->errorAction(), std::nullopt);
    // The section was never set here, so this is still the one the model started with.
    EXPECT_EQ(model->section(), AppSection::checkup);
}

TEST_F(ErrorAlertTest, AnActionWithoutAMessagePresentsNothing) {
    // The message decides whether there is an alert; an action alone has nothing to say and offers
    // no buttons.
    model->setErrorAction(AlertAction::openSettings);
    EXPECT_FALSE(alert.presented());
    EXPECT_TRUE(alert.buttons().isEmpty());
}

TEST_F(ErrorAlertTest, ActionButtonsComeFirstAndDoTheirAction) {
    struct Case {
        AlertAction action;
        AppSection shownBefore;
        const char* label;
        AppSection after;
    };
    // The third case is already on the screen its action opens and must stay there. The last one
    // leads outside the application's sections, so the section shown before remains.
    const Case cases[] = {
        {AlertAction::openSettings, AppSection::junk, "alert.openSettings", AppSection::settings},
        {AlertAction::openDiskHealth, AppSection::junk, "alert.openDiskHealth", AppSection::diskHealth},
        {AlertAction::openDiskHealth, AppSection::diskHealth, "alert.openDiskHealth", AppSection::diskHealth},
        {AlertAction::openLoginItems, AppSection::report, "settings.openLoginItems", AppSection::startup},
        {AlertAction::openFullDiskAccess, AppSection::report, "settings.openSystemSettings",
         AppSection::report},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Model and alert are shared by all the cases, so each one sets its own starting section
        // and relies on the previous alert having been dismissed.
        model->setSection(c.shownBefore);
        model->showError(QStringLiteral("error.helperBroken"), c.action);
        EXPECT_EQ(labels(alert), QStringList({c.label, "common.notNow"}));
        const QVariantMap first = alert.buttons().at(0).toMap();
        const QVariantMap second = alert.buttons().at(1).toMap();
        // The action is the default button and "not now" the cancel button, so the two roles never
        // fall on the same one.
        EXPECT_TRUE(first.value(QStringLiteral("isDefault")).toBool());
        EXPECT_FALSE(first.value(QStringLiteral("isCancel")).toBool());
        EXPECT_TRUE(second.value(QStringLiteral("isCancel")).toBool());
        alert.choose(0);
        EXPECT_EQ(model->section(), c.after);
        EXPECT_FALSE(alert.presented());
        EXPECT_EQ(model->errorAction(), std::nullopt);
    }
}

// The helper's alerts send the user to the helper's own switch in the settings, whatever screen is shown.
TEST_F(ErrorAlertTest, HelperAlertsOpenTheHelperSettings) {
    installedCopy = true;
    helper.setStatus(HelperStatus::enabled());
    // Repair and registration both fail, so starting with an enabled helper and switching the
    // helper on each have an error to report.
    helper.onRepair = [] { return false; };
    helper.onRegister = [] { return std::expected<void, ServiceError>(std::unexpected(ServiceError{"refused"})); };
    const std::function<QFuture<void>(AppModel&)> failures[] = {
        [](AppModel& broken) { return broken.start(); },
        [](AppModel& broken) { return broken.setHelperEnabled(true); },
    };
    for (const auto& fail : failures) {
        // A fresh model for each failure, so an alert left by the first cannot pass for the
        // second's.
        auto s = services();
        s.makeLocalizer = [](AppLanguage) { return Localizer(); };
        AppModel broken(std::move(s));
        ErrorAlertPresenter shown;
        shown.setModel(&broken);
        broken.setSection(AppSection::junk);
        const auto done = fail(broken);
        // The work ends asynchronously; the alert is looked at once the future has finished.
        ASSERT_TRUE(testing::waitUntil([&] { return done.isFinished(); }));
        ASSERT_TRUE(shown.presented());
        EXPECT_EQ(labels(shown), QStringList({"alert.openSettings", "common.notNow"}));
        shown.choose(0);
        EXPECT_EQ(broken.section(), AppSection::settings);
    }
}

TEST_F(ErrorAlertTest, NotNowClearsTheAlertAndDoesNothingElse) {
    model->setSection(AppSection::junk);
    model->showError(QStringLiteral("error.diskIssues"), AlertAction::openDiskHealth);
    alert.choose(1);
    EXPECT_EQ(model->section(), AppSection::junk);
    EXPECT_EQ(model->errorMessage(), std::nullopt);
    EXPECT_EQ(model->errorAction(), std::nullopt);
    // With the error cleared, index 0 no longer names a button. The call must be ignored and not
    // repeat the disk health action.
    alert.choose(0); // nothing shown any more
    EXPECT_EQ(model->section(), AppSection::junk);
}

} // namespace
} // namespace sorvane
