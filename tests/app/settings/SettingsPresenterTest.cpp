/*
 * Checks what the settings screen shows: the helper row's switch, detail and approval strip, the
 * picker options, and the count of ignored paths. The helper row's rules are first tested as free
 * functions over a fixed text table. The fixture tests then connect a SettingsPresenter to a real
 * AppModel, change the model or the services under it, and read the presenter's properties and
 * signals. The last one destroys the model while the presenter lives on.
 */
#include "app/settings/SettingsPresenter.hpp"

#include <QSignalSpy>
#include <QVariantMap>

#include <gtest/gtest.h>

#include "tests/app/model/AppModelFixture.hpp"

namespace sorvane {
namespace {

using testing::AppModelTest;
using testing::waitUntil;

TEST(HelperRowTest, StatusGivesSwitchDetailAndStrip) {
    // A table of its own keeps the expected sentences independent of the shipped translations.
    const Localizer t = Localizer::fromTables(
        QStringLiteral("en"),
        {{QStringLiteral("settings.helperDetail"), QStringLiteral("Cleans system caches")},
         {QStringLiteral("helper.approve"), QStringLiteral("Approve it")},
         {QStringLiteral("settings.helperOn"), QStringLiteral("On and ready")},
         {QStringLiteral("settings.helperUnavailable"), QStringLiteral("Unavailable")},
         {QStringLiteral("helper.noSystemd"), QStringLiteral("Not started with systemd")}},
        {});
    struct Case {
        HelperStatus status;
        bool on;
        const char* detail;
        bool strip;
    };
    // The switch is on for a helper that awaits approval as well as for an enabled one, but the
    // strip belongs to the waiting one alone. Being unavailable or unsupported turns both off and
    // changes just the sentence.
    const Case cases[] = {
        {HelperStatus::notInstalled(), false, "Cleans system caches", false},
        {HelperStatus::requiresApproval(), true, "Approve it", true},
        {HelperStatus::enabled(), true, "On and ready", false},
        // The system's message stays out of the sentence, and a helper that does not answer is not on.
        {HelperStatus::unavailable("Unit sorvane-helper.socket not found."), false, "Unavailable", false},
        {HelperStatus::unavailable(""), false, "Unavailable", false},
        {HelperStatus::unsupported("System has not been booted with systemd"), false, "Not started with systemd", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(helperSwitchOn(c.status), c.on) << c.detail;
        EXPECT_EQ(helperStatusText(t, c.status), QString::fromUtf8(c.detail));
        EXPECT_EQ(helperApprovalPending(c.status), c.strip) << c.detail;
    }
}

class SettingsPresenterTest : public AppModelTest {
protected:
    // Picks one key out of every option map, in order. An option without that key gives an empty
    // string, so a missing label shows up in the comparison instead of shortening the list.
    static QStringList field(const QVariantList& options, const char* name) {
        QStringList values;
        for (const QVariant& option : options) values.append(option.toMap().value(QString::fromLatin1(name)).toString());
        return values;
    }
};

TEST_F(SettingsPresenterTest, PickerSegmentsFollowTheInterfaceLanguage) {
    const auto model = makeModel();
    SettingsPresenter presenter;
    presenter.setModel(model.get());

    EXPECT_EQ(field(presenter.languageOptions(), "value"),
              (QStringList{QStringLiteral("system"), QStringLiteral("en"), QStringLiteral("zh-Hans")}));
    EXPECT_EQ(field(presenter.themeOptions(), "value"),
              (QStringList{QStringLiteral("system"), QStringLiteral("light"), QStringLiteral("dark")}));
    EXPECT_EQ(field(presenter.scheduleOptions(), "value"),
              (QStringList{QStringLiteral("off"), QStringLiteral("daily"), QStringLiteral("weekly"),
                           QStringLiteral("monthly")}));
    EXPECT_EQ(field(presenter.themeOptions(), "label"),
              (QStringList{QStringLiteral("System"), QStringLiteral("Light"), QStringLiteral("Dark")}));

    QSignalSpy texts(&presenter, &SettingsPresenter::textsChanged);
    model->setLanguage(AppLanguage::simplifiedChinese);
    // At least one, because the number of times the texts are announced is not part of the
    // contract.
    EXPECT_GE(texts.count(), 1);
    const QStringList labels = field(presenter.themeOptions(), "label");
    EXPECT_NE(labels, (QStringList{QStringLiteral("System"), QStringLiteral("Light"), QStringLiteral("Dark")}));
    // Index 1 is "light", as the order of values above fixes.
    EXPECT_EQ(labels.at(1), model->t().string(QStringLiteral("theme.light")));
    // The language names are written in their own language whatever the interface's.
    EXPECT_EQ(field(presenter.languageOptions(), "label").at(2), QStringLiteral("简体中文"));
}

TEST_F(SettingsPresenterTest, HelperRowFollowsTheRefreshedStatus) {
    const auto model = makeModel();
    SettingsPresenter presenter;
    presenter.setModel(model.get());
    // Before the first refresh the row is off and shows the general description, not an error.
    EXPECT_FALSE(presenter.helperOn());
    EXPECT_EQ(presenter.helperDetail(), model->t().string(QStringLiteral("settings.helperDetail")));

    QSignalSpy changed(&presenter, &SettingsPresenter::helperChanged);
    helper.setStatus(HelperStatus::requiresApproval());
    model->refreshStatus();
    // The new status may arrive after refreshStatus() returns, so the test waits for it; the
    // checks below would otherwise race with the refresh.
    ASSERT_TRUE(waitUntil([&] { return presenter.approvalPending(); }));
    EXPECT_TRUE(presenter.helperOn());
    EXPECT_EQ(presenter.helperDetail(), model->t().string(QStringLiteral("helper.approve")));
    EXPECT_GE(changed.count(), 1);
}

TEST_F(SettingsPresenterTest, IgnoredCountIsWrittenInTheInterfaceLanguage) {
    const auto model = makeModel();
    SettingsPresenter presenter;
    presenter.setModel(model.get());
    EXPECT_EQ(presenter.ignoredCount(), QStringLiteral("0"));

    IgnoreList paths;
    // More than 999 distinct paths are needed to bring out the group separator: 1234 entries must
    // read "1,234".
    for (int i = 0; i < 1234; ++i) paths.insert("/home/ann/item" + std::to_string(i));
    ASSERT_TRUE(model->ignoreStore().save(paths));
    // Watched from after the save, so the one signal counted belongs to the reload.
    QSignalSpy count(&presenter, &SettingsPresenter::ignoredCountChanged);
    model->reloadIgnored();
    EXPECT_EQ(count.count(), 1);
    EXPECT_EQ(presenter.ignoredCount(), QStringLiteral("1,234"));
}

TEST_F(SettingsPresenterTest, AGoneModelLeavesEmptyAnswers) {
    SettingsPresenter presenter;
    {
        // The model dies at the end of this block, before the presenter that was given it.
        const auto model = makeModel();
        presenter.setModel(model.get());
    }
    // The presenter notices the loss by itself and holds no dangling pointer. Its count is then
    // empty text, unlike the "0" of a living model with nothing ignored.
    EXPECT_EQ(presenter.model(), nullptr);
    EXPECT_TRUE(presenter.languageOptions().isEmpty());
    EXPECT_FALSE(presenter.helperOn());
    EXPECT_TRUE(presenter.ignoredCount().isEmpty());
}

} // namespace
} // namespace sorvane
