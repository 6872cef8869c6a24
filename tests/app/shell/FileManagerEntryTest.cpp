/*
 * Checks how files chosen in a file manager reach the running program. Command-line arguments are
 * first reduced to local absolute paths; a second start then hands them over D-Bus to the instance
 * that owns the service name, which opens them, comes to the front or shows its panel. The bus
 * tests use a private bus with two connections in one process and record the callbacks. The last
 * test covers the whole way, from the desktop entry launched by gio to the paths the running
 * instance receives.
 */
#include "app/shell/FileManagerEntry.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QProcess>
#include <QThread>

#include "tests/app/kit/GuiApplication.hpp"
#include "tests/support/PrivateBus.hpp"
#include "tests/support/TempDir.hpp"

namespace sorvane {
namespace {

using Paths = std::vector<std::string>;

// Without the flag the answer is nullopt, while the flag with no usable path gives an empty list.
// Callers need the difference: an empty list still goes to the running instance.
TEST(UninstallArgumentsTest, TakesAbsolutePathsAndLocalUrisAfterTheFlagAndNothingElse) {
    EXPECT_EQ(uninstallArguments({"Sorvane", "--panel"}), std::nullopt);
    // Three of the arguments survive. The URI is decoded, %C3%BC to "ü" and %20 to a space, and
    // "/opt/old/../Other.AppImage" is normalised to "/opt/Other.AppImage". The web address, the
    // relative path, the empty string and the other flags are dropped.
    EXPECT_EQ(uninstallArguments({"Sorvane", "--uninstall", "/opt/Tool.AppImage",
                                  "file:///home/a/T%C3%BCl%20x.AppImage", "https://example.com/x",
                                  "apps/Editor", "", "--panel", "-snapshot", "/opt/old/../Other.AppImage"}),
              (Paths{"/opt/Tool.AppImage", "/home/a/Tül x.AppImage", "/opt/Other.AppImage"}));
    EXPECT_EQ(uninstallArguments({"Sorvane", "--uninstall"}), Paths{});
}

TEST(UninstallArgumentsTest, OnlyFileUrisOfThisHostWithAnAbsolutePathAreLocal) {
    // The host may be empty or localhost in either case. Paths are bytes, so %FF is kept although
    // it is not valid UTF-8, but %00 is refused because it would end the path early. A query or
    // fragment also disqualifies a URI, and a bare path is no URI at all.
    const struct {
        const char* uri;
        std::optional<std::string> path;
    } cases[] = {
        {"file:///home/a/Editor.AppImage", "/home/a/Editor.AppImage"},
        {"file://localhost/home/a/x", "/home/a/x"},
        {"FILE://LocalHost/home/a/x", "/home/a/x"},
        {"file:/home/a/x", "/home/a/x"},
        {"file:///home/a/caf%C3%A9%20%FF", "/home/a/caf\xC3\xA9 \xFF"},
        {"file://otherhost/etc/passwd", std::nullopt},
        {"file://otherhost", std::nullopt},
        {"file:relative/x", std::nullopt},
        {"file:", std::nullopt},
        {"file:///home/a/x%00y", std::nullopt},
        {"file:///home/a/x?query", std::nullopt},
        {"file:///home/a/x#part", std::nullopt},
        {"https://example.com/x", std::nullopt},
        {"/home/a/x", std::nullopt},
        {"--panel", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(localFilePath(QString::fromUtf8(c.uri)), c.path) << c.uri;
}

// Two connections to one private bus stand for the running instance and a second start.
class FileManagerEntryTest : public ::testing::Test {
protected:
    FileManagerEntryTest() { testing::guiApplication(); }
    ~FileManagerEntryTest() override {
        // Qt keeps connections by name for the whole process. Left in place, these would be
        // returned to the next test instead of connections to its own new bus.
        QDBusConnection::disconnectFromBus(QStringLiteral("first"));
        QDBusConnection::disconnectFromBus(QStringLiteral("second"));
    }

    testing::TempDir dir;
    // The order of these members matters: the bus needs the folder, and the connections need the
    // address of the bus.
    testing::PrivateBus bus{dir};
    QDBusConnection first = QDBusConnection::connectToBus(bus.address(), QStringLiteral("first"));
    QDBusConnection second = QDBusConnection::connectToBus(bus.address(), QStringLiteral("second"));
    std::vector<Paths> opened;
    int activated = 0;
};

TEST_F(FileManagerEntryTest, ASecondStartHandsItsPathsToTheFirst) {
    ASSERT_TRUE(bus.running());
    // Nobody owns the name yet, so the caller learns that it must open the paths itself.
    EXPECT_FALSE(FileManagerEntry::handOver(second, {"/opt/Tool.AppImage"}));

    {
        FileManagerEntry entry(first, [&](const Paths& paths) { opened.push_back(paths); }, [&] { ++activated; });
        ASSERT_TRUE(entry.registerOnBus());
        FileManagerEntry other(second, [](const Paths&) {}, [] {});
        // The first connection holds the name, and a second claim must fail rather than take it
        // over.
        EXPECT_FALSE(other.registerOnBus());

        EXPECT_TRUE(FileManagerEntry::handOver(second, {"/opt/Tool.AppImage", "/home/a/Tül x.AppImage"}));
        ASSERT_EQ(opened.size(), 1u);
        EXPECT_EQ(opened[0], (Paths{"/opt/Tool.AppImage", "/home/a/Tül x.AppImage"}));

        // Another scheme names no file here: nothing is opened or raised.
        QDBusMessage open = QDBusMessage::createMethodCall(FileManagerEntry::serviceName, FileManagerEntry::objectPath,
                                                           QStringLiteral("org.freedesktop.Application"),
                                                           QStringLiteral("Open"));
        open << QStringList{QStringLiteral("https://example.com/Tool.AppImage")} << QVariantMap();
        // Caller and receiver live on this one thread. BlockWithGui keeps events running during
        // the wait, so the entry can answer; a plain block would stall until the timeout.
        EXPECT_EQ(second.call(open, QDBus::BlockWithGui).type(), QDBusMessage::ReplyMessage);
        EXPECT_EQ(opened.size(), 1u);

        QDBusMessage activate = QDBusMessage::createMethodCall(
            FileManagerEntry::serviceName, FileManagerEntry::objectPath, QStringLiteral("org.freedesktop.Application"),
            QStringLiteral("Activate"));
        activate << QVariantMap();
        EXPECT_EQ(second.call(activate, QDBus::BlockWithGui).type(), QDBusMessage::ReplyMessage);
        EXPECT_EQ(activated, 1);

        // "--panel" of a second start: refused until the instance can show one, then shown there.
        EXPECT_FALSE(FileManagerEntry::handOverPanel(second));
        int panels = 0;
        entry.setShowPanel([&] { ++panels; });
        EXPECT_TRUE(FileManagerEntry::handOverPanel(second));
        EXPECT_EQ(panels, 1);
        EXPECT_EQ(activated, 1);
    }
    // Leaving the block destroyed the entry, so the panel request finds nobody to take it.
    EXPECT_FALSE(FileManagerEntry::handOverPanel(second));
    // The instance has gone: its name is free again.
    EXPECT_FALSE(FileManagerEntry::handOver(second, {"/opt/Tool.AppImage"}));
}

// Reads a file of the source tree that SORVANE_SOURCE_DIR points to. One that cannot be opened
// gives an empty string, which the caller checks for.
std::string sourceFile(const std::string& relative) {
    std::ifstream in(std::string(std::getenv("SORVANE_SOURCE_DIR")) + "/" + relative);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The program's desktop entry as the launcher reads it: its program stands in as a script that writes
// the arguments it was given, one a line, in one rename so a half-written list is never read.
TEST_F(FileManagerEntryTest, OpenWithAndTheUninstallActionHandTheFileToTheRunningUninstaller) {
    ASSERT_TRUE(bus.running());
    std::string entry = sourceFile("resources/linux/com.sorvane.Sorvane.desktop.in");
    ASSERT_FALSE(entry.empty());
    const std::string recorder = dir.write("bin/sorvane", "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.part\" && mv \"$0.part\" \"$0.args\"\n");
    std::filesystem::permissions(recorder, std::filesystem::perms::owner_all);
    std::vector<std::string> execLines;
    // Does by hand what the build does to the template. The search restarts from the beginning
    // each time and ends because the recorder's path does not contain the placeholder.
    for (std::size_t at = entry.find("@SORVANE_APP_INSTALL_PATH@"); at != std::string::npos;
         at = entry.find("@SORVANE_APP_INSTALL_PATH@")) {
        // 26 is the length of the placeholder, both @ signs included. What is collected next runs
        // from the program's path to the end of its line.
        entry.replace(at, 26, recorder);
        execLines.push_back(entry.substr(at, entry.find('\n', at) - at));
    }
    // The main command and the action's are one, so both reach the uninstaller the same way.
    ASSERT_EQ(execLines.size(), 2u);
    EXPECT_EQ(execLines[0], execLines[1]);
    const std::string desktop = dir.write("applications/com.sorvane.Sorvane.desktop", entry);
    const std::string program = dir.write("home/Applications/Tül x.AppImage", "\x7f" "ELF");

    QProcess gio;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Puts the launcher on the private bus, away from the desktop's own session.
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
    gio.setProcessEnvironment(environment);
    gio.start(QStringLiteral("/usr/bin/gio"),
              {QStringLiteral("launch"), QString::fromStdString(desktop), QString::fromStdString(program)});
    ASSERT_TRUE(gio.waitForFinished(20000));
    ASSERT_EQ(gio.exitCode(), 0) << gio.readAllStandardError().toStdString();
    // The script records its arguments without its own name, so the name is put in front, as in a
    // real argument list.
    QStringList arguments{QStringLiteral("sorvane")};
    // gio may return before the script has run, so wait up to 500 times 10 ms, five seconds.
    for (int i = 0; i < 500 && !std::filesystem::exists(recorder + ".args"); ++i) QThread::msleep(10);
    std::ifstream recorded(recorder + ".args");
    for (std::string line; std::getline(recorded, line);) arguments.append(QString::fromStdString(line));
    // At least the program, the flag and one path; after a timeout just the first would be there.
    ASSERT_GE(arguments.size(), 3) << arguments.join(u' ').toStdString();

    FileManagerEntry running(first, [&](const Paths& paths) { opened.push_back(paths); }, [&] { ++activated; });
    ASSERT_TRUE(running.registerOnBus());
    const auto paths = uninstallArguments(arguments);
    ASSERT_TRUE(paths);
    EXPECT_TRUE(FileManagerEntry::handOver(second, *paths));
    // The space and the "ü" in the name came through the launcher, the script and the bus
    // unchanged.
    EXPECT_EQ(opened, std::vector<Paths>{Paths{program}});
    // Started from the menu, without a file: the running instance comes to the front.
    EXPECT_TRUE(FileManagerEntry::handOver(second, uninstallArguments({"sorvane", "--uninstall"}).value()));
    EXPECT_EQ(activated, 1);
    EXPECT_EQ(opened.size(), 1u);
}

} // namespace
} // namespace sorvane
