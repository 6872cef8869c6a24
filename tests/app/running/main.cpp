// The running application's tests: a home of their own laid out like a user's and seeded with a month of
// activity, no desktop (no session bus, so no portal and no tray), the offscreen platform and the software
// renderer.

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/prctl.h>
#include <utility>

#include <QByteArray>
#include <QGuiApplication>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

#include "cleanup/ActivityLog.hpp"
#include "cleanup/SupportDirectory.hpp"
#include "tests/app/running/RunningApp.hpp"
#include "tests/support/TempDir.hpp"

Q_IMPORT_QML_PLUGIN(SorvanePlugin)

namespace sorvane::testing {
namespace {

std::string homeFolder;
QtMessageHandler previousHandler = nullptr;

// A warning from the running application (a binding loop, an undefined property, a missing file) fails
// the test that caused it. The offscreen platform's own notices that it keeps no size hints and raises no
// window are about the test's platform, not the application.
void failOnWarnings(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    const bool platformNotice = message == QStringLiteral("This plugin does not support propagateSizeHints()") ||
                                message == QStringLiteral("This plugin does not support raise()");
    if ((type == QtWarningMsg || type == QtCriticalMsg) && !platformNotice) {
        ADD_FAILURE() << "warning" << (context.category ? std::string(" [") + context.category + "]" : "")
                      << ": " << message.toStdString();
    }
    if (previousHandler) previousHandler(type, context, message);
}

} // namespace

std::string runningHome() { return homeFolder; }

void seedActivityLog() {
    const ActivityLog log(SupportDirectory::url(XdgHomes::fromEnvironment(homeFolder)), 5'000'000);
    std::filesystem::remove(log.file);
    const auto now = std::chrono::system_clock::now();
    const auto day = std::chrono::hours(24);
    const ActivityLog::Entry entries[] = {
        {now - 40 * day, "junk", 10, 9'000'000'000, 0, false, {}},
        {now - 20 * day, "junk", 120, 1'200'000'000, 2, false, {}},
        {now - 9 * day, "large-files", 3, 800'000'000, 0, false, {}},
        {now - 2 * day, "junk", 900, 5'000'000'000, 0, true, {}},
        {now - 1 * day, "uninstall", 1, 400'000'000, 0, false, {}},
    };
    for (const auto& entry : entries) {
        if (!log.append(entry)) std::abort();
    }
}

} // namespace sorvane::testing

int main(int argc, char** argv) {
    // As the application does first: the helper serves no process its user's others may trace.
    ::prctl(PR_SET_DUMPABLE, 0);
    sorvane::testing::TempDir home;
    sorvane::testing::TempDir runtime;
    sorvane::testing::homeFolder = home.str();
    qputenv("HOME", home.str().c_str());
    // The base folders where a desktop has them, set all the same: none the environment names may lie
    // outside the home.
    const std::pair<const char*, const char*> bases[] = {{"XDG_CONFIG_HOME", ".config"},
                                                         {"XDG_DATA_HOME", ".local/share"},
                                                         {"XDG_CACHE_HOME", ".cache"},
                                                         {"XDG_STATE_HOME", ".local/state"}};
    for (const auto& [variable, folder] : bases) qputenv(variable, home.dir(folder).c_str());
    qputenv("XDG_RUNTIME_DIR", runtime.str().c_str());
    // No desktop: no session bus (so no portal and no tray), the offscreen platform, the software renderer.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + QByteArray(home.str().c_str()) + "/no-bus");
    // Nor the machine's system services, such as its package manager.
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + QByteArray(home.str().c_str()) + "/no-bus");
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QUICK_BACKEND", "software");
    sorvane::testing::seedActivityLog();

    QGuiApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    sorvane::testing::previousHandler = qInstallMessageHandler(&sorvane::testing::failOnWarnings);
    return RUN_ALL_TESTS();
}
