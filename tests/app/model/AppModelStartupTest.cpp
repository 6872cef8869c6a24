/*
 * Starts models over prepared settings, rule files and stores, then checks what they read, what
 * they write and which warnings they log. Each model comes from the fixture, which hands it over
 * after its first status refresh. Warnings are caught by a Qt message handler that serves the
 * whole process, so a collector has to be in place before the model it watches is built.
 */
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include <QLoggingCategory>

#include "core/FileContents.hpp"
#include "tests/app/model/AppModelFixture.hpp"

namespace sorvane {
namespace {

namespace fs = std::filesystem;
using testing::AppModelTest;
using testing::SignalCount;

// Collects the warnings logged while it exists.
class LoggedWarnings {
public:
    LoggedWarnings() {
        std::scoped_lock lock(mutex());
        // The list is shared by all collectors, so lines left by an earlier one are dropped before
        // this one begins to listen.
        lines().clear();
        // Qt takes a plain function pointer, which cannot carry an object; that is why the
        // handler, the mutex and the list are static.
        previous_ = qInstallMessageHandler(&collect);
    }
    // Puts back the handler found at construction. Collectors that overlap must therefore end in
    // reverse order, or an outdated handler is reinstalled.
    ~LoggedWarnings() { qInstallMessageHandler(previous_); }
    // A copy would restore the previous handler a second time, so copying is ruled out.
    LoggedWarnings(const LoggedWarnings&) = delete;
    LoggedWarnings& operator=(const LoggedWarnings&) = delete;

    // "category: message" of each warning.
    static std::vector<std::string> taken() {
        // Returns a copy made under the lock, because a message logged on another thread may
        // append to the list meanwhile.
        std::scoped_lock lock(mutex());
        return lines();
    }

private:
    static void collect(QtMsgType type, const QMessageLogContext& context, const QString& message) {
        // Other levels are swallowed here, not passed on to the previous handler.
        if (type != QtWarningMsg) return;
        std::scoped_lock lock(mutex());
        lines().push_back(std::string(context.category ? context.category : "") + ": " +
                          message.toStdString());
    }
    static std::mutex& mutex() {
        static std::mutex instance;
        return instance;
    }
    static std::vector<std::string>& lines() {
        static std::vector<std::string> instance;
        return instance;
    }
    QtMessageHandler previous_;
};

TEST_F(AppModelTest, FreshUserStartsWithTheDefaultsAndWritesNothing) {
    // Set before the model exists so that its first refresh reads it. It differs from the fake's
    // initial notInstalled, so finding it in the model below proves that the reading arrived.
    helper.setStatus(HelperStatus::requiresApproval());
    const LoggedWarnings warnings;
    const auto model = makeModel();

    EXPECT_EQ(model->language(), AppLanguage::system);
    EXPECT_EQ(model->t().code(), "en");
    EXPECT_EQ(model->theme(), AppTheme::system);
    EXPECT_TRUE(model->trashFirst());
    EXPECT_FALSE(model->dryRun());
    EXPECT_TRUE(model->menuBarEnabled());
    EXPECT_FALSE(model->inertMode());
    EXPECT_FALSE(model->openAtLogin());
    EXPECT_TRUE(model->taskState().empty());
    EXPECT_TRUE(model->ignored().empty());
    EXPECT_FALSE(model->hasError());
    EXPECT_EQ(model->helperStatus(), HelperStatus::requiresApproval());
    // The shipped rules, validated for this home.
    EXPECT_EQ(model->rules(), *RuleSet::init(home.str(), *RuleSet::load(rulesFolder)));
    // Without this, two empty rule sets would satisfy the comparison above.
    EXPECT_FALSE(model->rules().rules.empty());

    const MonitorModel& monitor = *model->monitor();
    EXPECT_TRUE(monitor.menuAlertsEnabled());
    EXPECT_EQ(monitor.schedule(), CheckupSchedule::weekly);
    EXPECT_FALSE(monitor.inertMode());
    EXPECT_EQ(monitor.rates(), SystemRates());
    EXPECT_TRUE(monitor.topApps().empty());
    EXPECT_EQ(monitor.purgePhase(), ScanPhase::idle);
    EXPECT_EQ(monitor.memoryFreedByPurge(), std::nullopt);
    EXPECT_FALSE(monitor.memoryViewVisible());
    EXPECT_GT(monitor.memory().total.bytes, 0);

    // Only forming the stores' paths: the data folder, the settings and the login item are untouched.
    EXPECT_FALSE(fs::exists(home.path() / "Library"));
    EXPECT_FALSE(fs::exists(config.path() / "autostart"));
    for (const char* key : {"language", "theme", "trashFirst", "dryRun", "menuBarEnabled",
                            "menuAlertsEnabled", "schedule", "diskWarnings"}) {
        // Asks for the key itself, since reading a value could not tell a stored default from an
        // absent one.
        EXPECT_FALSE(settings->contains(QString::fromLatin1(key))) << key;
    }
    EXPECT_EQ(warnings.taken(), std::vector<std::string>{});
}

TEST_F(AppModelTest, MonitorSettingsAreReadWithTheirDefaultsAndWrittenOnEveryChange) {
    struct Case {
        const char* name;
        QVariant schedule, menuAlerts;
        CheckupSchedule wantSchedule;
        bool wantMenuAlerts;
    };
    // Texts must match exactly and types count: "Daily" with a capital falls back to weekly, and
    // the integer 0 for the alerts is not taken as false but gives the default, true.
    const Case cases[] = {
        {"stored", "daily", false, CheckupSchedule::daily, false},
        {"off", "off", true, CheckupSchedule::off, true},
        {"unusable", "Daily", "no", CheckupSchedule::weekly, true},
        {"wrong types", 3, 0, CheckupSchedule::weekly, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settings->setValue(QStringLiteral("schedule"), c.schedule);
        settings->setValue(QStringLiteral("menuAlertsEnabled"), c.menuAlerts);
        const auto model = makeModel();
        MonitorModel& monitor = *model->monitor();
        EXPECT_EQ(monitor.schedule(), c.wantSchedule);
        EXPECT_EQ(monitor.menuAlertsEnabled(), c.wantMenuAlerts);
        // An unusable value stays in the store as it was; falling back to the default does not
        // overwrite it.
        EXPECT_EQ(settings->value(QStringLiteral("schedule")), c.schedule);
    }

    // The last case left 3 and 0 in the store, so this model starts from the defaults, weekly and
    // true.
    const auto model = makeModel();
    MonitorModel& monitor = *model->monitor();
    SignalCount scheduleChanged(&monitor, &MonitorModel::scheduleChanged);
    SignalCount alertsChanged(&monitor, &MonitorModel::menuAlertsEnabledChanged);
    // Both values equal the current ones, so nothing is notified, yet they are written and replace
    // the unusable 3 and 0.
    monitor.setScheduleRaw(QStringLiteral("weekly"));
    monitor.setMenuAlertsEnabled(true);
    EXPECT_EQ(settings->value(QStringLiteral("schedule")), QVariant(QStringLiteral("weekly")));
    EXPECT_EQ(settings->value(QStringLiteral("menuAlertsEnabled")), QVariant(true));
    monitor.setScheduleRaw(QStringLiteral("monthly"));
    // An unknown word is ignored: the schedule stays monthly in the model and in the store, and
    // the signal count stays at 1.
    monitor.setScheduleRaw(QStringLiteral("yearly"));
    monitor.setMenuAlertsEnabled(false);
    EXPECT_EQ(monitor.schedule(), CheckupSchedule::monthly);
    EXPECT_EQ(settings->value(QStringLiteral("schedule")), QVariant(QStringLiteral("monthly")));
    EXPECT_EQ(settings->value(QStringLiteral("menuAlertsEnabled")), QVariant(false));
    EXPECT_EQ(scheduleChanged.count(), 1);
    EXPECT_EQ(alertsChanged.count(), 1);
}

TEST_F(AppModelTest, MonitorAsksTheModelAboutDryRun) {
    const auto model = makeModel();
    EXPECT_FALSE(model->monitor()->isDryRun());
    // The monitor already exists when the setting changes, so its answer must follow the model and
    // not a copy taken at construction.
    model->setDryRun(true);
    EXPECT_TRUE(model->monitor()->isDryRun());
}

TEST_F(AppModelTest, InertModeReachesTheMonitor) {
    const auto model = makeModel({QStringLiteral("Sorvane"), QStringLiteral("-snapshot")});
    EXPECT_TRUE(model->inertMode());
    EXPECT_TRUE(model->monitor()->inertMode());
}

TEST_F(AppModelTest, BrokenRuleFilesLeaveNoRulesAndSayWhy) {
    // Taken before the loop points rulesFolder at temporary folders.
    const fs::path shipped = rulesFolder / "01-userCaches.json";
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, std::string>> files;
        const char* reason;
    };
    const std::string valid = readWholeFile(shipped).value();
    // A single bad file costs all the rules: in the second and fourth cases 01-a.json is valid on
    // its own, yet the model ends up with none. In the first case no file is written, so the rules
    // folder does not exist.
    const Case cases[] = {
        {"no folder", {}, "unreadable("},
        {"not JSON",
         {{"01-a.json", valid}, {"02-b.json", "{\"version\": 1, \"rules\": ["}},
         "unreadable(02-b.json"},
        {"other version",
         {{"01-a.json", R"({"version": 2, "rules": []})"}},
         "unsupportedVersion(01-a.json, 2)"},
        {"one identifier twice", {{"01-a.json", valid}, {"02-b.json", valid}}, "duplicateID(user.caches)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case keeps the files of one case out of the next. Declared before
        // the model, it also outlives it.
        const testing::TempDir bundle;
        // The fixture's rule loader reads this member when it is called, so changing it before
        // makeModel is enough.
        rulesFolder = bundle.path() / "rules";
        for (const auto& [name, content] : c.files) bundle.write(std::string("rules/") + name, content);
        const LoggedWarnings warnings;

        const auto model = makeModel();
        EXPECT_TRUE(model->rules().rules.empty());
        const auto lines = warnings.taken();
        // Must stop the test on failure, because the first line is indexed right after.
        ASSERT_EQ(lines.size(), 1U);
        EXPECT_TRUE(lines[0].starts_with("rules: rules disabled (" + rulesFolder.string() + "): "))
            << lines[0];
        EXPECT_NE(lines[0].find(c.reason), std::string::npos) << lines[0];
    }
}

TEST_F(AppModelTest, DamagedIgnoreListReadsEmptyAndSaysWhy) {
    const fs::path list = home.path() / ".local/share/Sorvane/ignored.json";
    // One element that is not a string spoils the whole list: "/a" is not kept either.
    home.write(".local/share/Sorvane/ignored.json", R"(["/a", 1])");
    {
        // This collector ends with the block, before the next one clears the shared list and
        // installs the handler again.
        const LoggedWarnings warnings;
        const auto model = makeModel();
        EXPECT_TRUE(model->ignored().empty());
        EXPECT_EQ(warnings.taken(), std::vector<std::string>{"stores: " + list.string() +
                                                             ": cannot be read as a list of paths"});
    }
    home.write(".local/share/Sorvane/ignored.json", R"(["/a"])");
    const LoggedWarnings warnings;
    EXPECT_EQ(makeModel()->ignored(), IgnoreList{"/a"});
    EXPECT_TRUE(warnings.taken().empty());
}

} // namespace
} // namespace sorvane
