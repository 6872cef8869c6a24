// A signal in the middle of a clean-up: the program, run as its entry point runs it, ends soon after with
// the clean-up's log line counting exactly what left the disk, and the Trash holds no item without its
// information file or the other way round.

#include <csignal>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <QProcess>
#include <QTimer>

#include <gtest/gtest.h>

#include "cleanup/ActivityLog.hpp"
#include "cleanup/SupportDirectory.hpp"
#include "core/XdgHomes.hpp"
#include "tests/app/running/RunningApp.hpp"
#include "tests/support/TempDir.hpp"

namespace sorvane::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int kFiles = 20'000;
constexpr const char* kProgramHome = "SORVANE_SIGNAL_TEST_HOME";

std::string junkFile(const std::string& home, int index) {
    return home + "/.cache/junk/file-" + std::to_string(index);
}

std::set<std::string> namesIn(const fs::path& folder, std::string_view suffix = {}) {
    std::set<std::string> names;
    if (!fs::exists(folder)) return names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        std::string name = entry.path().filename().string();
        if (!name.ends_with(suffix)) continue;
        name.resize(name.size() - suffix.size());
        names.insert(std::move(name));
    }
    return names;
}

// The program's side, in a process of its own started by the test below: a home of the test's, and a
// clean-up of every junk file asked for from the event loop, as a click would.
TEST(SignalQuit, Program) {
    const std::string home = qEnvironmentVariable(kProgramHome).toStdString();
    if (home.empty()) GTEST_SKIP() << "run by SignalQuit.EndsAfterTheCurrentItemWithTheLogLine";
    qputenv("HOME", home.c_str());
    for (const char* variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        qputenv(variable, QByteArray::fromStdString(home + "/xdg/" + variable));

    SorvaneApp app(QStringList{QStringLiteral("Sorvane")});
    QTimer::singleShot(0, &app, [&] {
        std::vector<CleanupItem> items;
        items.reserve(kFiles);
        for (int i = 0; i < kFiles; ++i)
            items.push_back(
                {junkFile(home, i), home + "/.cache/junk", ByteCount{4096}, CleanupItem::Mode::trash});
        app.model().execute(std::move(items), "junk", std::nullopt);
    });
    EXPECT_EQ(app.run(), 0);
}

TEST(SignalQuit, EndsAfterTheCurrentItemWithTheLogLine) {
    TempDir home;
    home.dir(".cache/junk");
    for (int i = 0; i < kFiles; ++i) std::ofstream(junkFile(home.str(), i)) << "junk";
    ASSERT_EQ(namesIn(home / ".cache/junk").size(), static_cast<std::size_t>(kFiles));

    QProcess program;
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kProgramHome), QString::fromStdString(home.str()));
    program.setProcessEnvironment(environment);
    program.start(QCoreApplication::applicationFilePath(),
                  {QStringLiteral("--gtest_filter=SignalQuit.Program")});
    ASSERT_TRUE(program.waitForStarted(60'000));

    // Mid-clean: the first item has gone. Starting the program takes a while on a loaded machine.
    const std::string first = junkFile(home.str(), 0);
    for (int wait = 0; wait < 60'000 && fs::exists(first) && program.state() == QProcess::Running; ++wait)
        QTest::qWait(5);
    ASSERT_FALSE(fs::exists(first));
    ASSERT_EQ(program.state(), QProcess::Running) << "the program ended before the signal";
    ::kill(static_cast<pid_t>(program.processId()), SIGTERM);

    if (!program.waitForFinished(120'000)) {
        program.kill();
        program.waitForFinished();
        FAIL() << "the program did not end after the signal";
    }
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);

    const auto left = static_cast<std::int64_t>(namesIn(home / ".cache/junk").size());
    const std::int64_t gone = kFiles - left;
    XdgHomes homes = XdgHomes::under(home.str());
    homes.data = home.str() + "/xdg/XDG_DATA_HOME";
    const auto entries = ActivityLog(SupportDirectory::url(homes), 5'000'000).entries();
    ASSERT_EQ(entries.size(), 1U);
    EXPECT_EQ(entries[0].kind, "junk");
    EXPECT_EQ(entries[0].removedItems, gone);
    EXPECT_EQ(entries[0].skippedItems, left);
    EXPECT_FALSE(entries[0].dryRun);

    const fs::path trash = home / "xdg/XDG_DATA_HOME/Trash";
    const auto trashed = namesIn(trash / "files");
    EXPECT_EQ(static_cast<std::int64_t>(trashed.size()), gone);
    EXPECT_EQ(namesIn(trash / "info", ".trashinfo"), trashed);
}

} // namespace
} // namespace sorvane::testing
