/*
 * Checks how background items are stopped through external tools: launchctl for agents and
 * systemctl for user units. A recording runner takes the place of the process launch, so the tests
 * can compare the exact command and set the exit status. Names are checked before a command is
 * built, and a refused name must leave the list of calls empty. Only status 0 counts as success.
 */
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "cleanup/LaunchAgentControl.hpp"
#include "cleanup/RealProcessRunner.hpp"

namespace sorvane {
namespace {

// The unnamed namespace keeps this class local, so it does not clash with a class of the same name
// in another test. It has no lock, so it suits runs from one thread only.
class RecordingRunner final : public ProcessRunning {
public:
    explicit RecordingRunner(std::int32_t status) : status_(status) {}
    std::int32_t run(const std::string& executable,
                     const std::vector<std::string>& arguments) const override {
        calls.push_back({executable, arguments});
        return status_;
    }
    struct Call {
        std::string executable;
        std::vector<std::string> arguments;
        friend bool operator==(const Call&, const Call&) = default;
    };
    // Mutable because run is const in the interface, and public so tests can read it directly.
    mutable std::vector<Call> calls;

private:
    std::int32_t status_;
};

TEST(LaunchAgentControl, LabelTable) {
    const std::string longest(200, 'a');
    struct Case {
        std::string label;
        bool valid;
    };
    // The longest valid label has 200 characters, and one more is refused. A slash is refused
    // because the label becomes the last part of a target such as gui/501/label. The entry with a
    // zero byte passes its length of 12, as the literal alone would end at "com.ex" and lose the
    // case.
    const std::vector<Case> cases = {
        {"com.example.agent", true},
        {"org.ex_ample-2.Helper", true},
        {longest, true},
        {longest + "a", false},
        {"", false},
        {"-com.example", false},
        {".com.example", false},
        {"com..example", false},
        {"com.example agent", false},
        {"com/example", false},
        {"com.example;reboot", false},
        {"gui/501/com.example", false},
        {"com.exämple", false},
        {std::string("com.ex\0ample", 12), false},
    };
    for (const auto& c : cases) EXPECT_EQ(LaunchAgentControl::isValidLabel(c.label), c.valid) << c.label;
}

TEST(LaunchAgentControl, BootoutTargetsTheUsersGuiDomain) {
    const auto runner = std::make_shared<RecordingRunner>(0);
    const LaunchAgentControl control{runner};
    // The user id goes into the target's domain, so 501 and the label become
    // gui/501/com.example.agent in a single argument.
    EXPECT_TRUE(control.bootout("com.example.agent", 501));
    ASSERT_EQ(runner->calls.size(), 1u);
    EXPECT_EQ(runner->calls[0],
              (RecordingRunner::Call{"/bin/launchctl", {"bootout", "gui/501/com.example.agent"}}));
}

TEST(LaunchAgentControl, RefusedLabelRunsNothingAndAFailedToolAnswersFalse) {
    const auto runner = std::make_shared<RecordingRunner>(0);
    EXPECT_FALSE(LaunchAgentControl{runner}.bootout("../evil", 501));
    EXPECT_TRUE(runner->calls.empty());

    // Any status but 0 is a failure. That includes -1, which the real runner answers when the
    // program cannot be started.
    for (const std::int32_t status : {1, -1, 113}) {
        EXPECT_FALSE(
            LaunchAgentControl{std::make_shared<RecordingRunner>(status)}.bootout("com.example", 501))
            << status;
    }
}

TEST(LaunchAgentControl, WithoutTheToolNothingPretendsToSucceed) {
    // Where the tool exists, the call below would really run it, so the test is limited to
    // machines without it.
    if (std::filesystem::exists(LaunchAgentControl::kTool)) GTEST_SKIP() << "this machine has the tool";
    EXPECT_FALSE(LaunchAgentControl{std::make_shared<RealProcessRunner>()}.bootout("com.example.agent", 501));
}

TEST(LaunchAgentControl, StopsEachItemTheWayItsSourceStartsIt) {
    const auto runner = std::make_shared<RecordingRunner>(0);
    const LaunchAgentControl control{runner};
    // Only the label and the source are set, since the choice of tool rests on the source and the
    // command on the label.
    const auto item = [](std::string label, StartupItem::Source source) {
        StartupItem made;
        made.label = std::move(label);
        made.source = source;
        return made;
    };
    EXPECT_TRUE(control.stop(item("sync.service", StartupItem::Source::systemdUnit), 1000));
    EXPECT_TRUE(control.stop(item("com.example.agent", StartupItem::Source::launchd), 1000));
    // An autostart entry ran once at log-in: nothing to stop, nothing run.
    EXPECT_FALSE(control.stop(item("org.example.Tray", StartupItem::Source::autostart), 1000));
    // A unit name that could read as an option never reaches the tool.
    EXPECT_FALSE(control.stop(item("--system", StartupItem::Source::systemdUnit), 1000));
    // A space is refused as well, although the name is passed as a single argument and not through
    // a shell.
    EXPECT_FALSE(control.stop(item("a b.service", StartupItem::Source::systemdUnit), 1000));
    // Five stops leave two calls, in the order they were made, so the refused ones did not reach
    // the runner. The user id appears only in the launchd target, as systemctl is told --user
    // instead. The "--" ends the options before the unit name.
    EXPECT_EQ(runner->calls, (std::vector<RecordingRunner::Call>{
                                 {"/usr/bin/systemctl", {"--user", "stop", "--", "sync.service"}},
                                 {"/bin/launchctl", {"bootout", "gui/1000/com.example.agent"}},
                             }));
    // A unit that the tool fails to stop answers false, by the same rule on exit status as for
    // agents.
    EXPECT_FALSE(LaunchAgentControl{std::make_shared<RecordingRunner>(5)}.stopUserUnit("sync.service"));
}

} // namespace
} // namespace sorvane
