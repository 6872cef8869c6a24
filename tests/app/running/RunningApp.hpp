#pragma once

// The application as it runs, in inert mode unless a test says otherwise, under the offscreen platform with
// a home of its own (set up by this folder's main, laid anew before each test): the main window, its items
// found by object name, clicks, and screenshots written to this test's build folder for review. Each
// screen's test here derives from it.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include "app/apps/StartupModel.hpp"
#include "app/kit/Appearance.hpp"
#include "app/model/AppModel.hpp"
#include "app/shell/SorvaneApp.hpp"
#include "scanning/CodeSignatureInspector.hpp"
#include "scanning/ExtensionScanner.hpp"
#include "scanning/StartupItemScanner.hpp"
#include "tests/app/running/Home.hpp"

namespace sorvane::testing {

class RunningApp : public ::testing::Test {
protected:
    RunningApp() : app(start({QStringLiteral("-snapshot")}, {})) { prepare(); }
    // With more arguments after "-snapshot", and the application model's services adjusted.
    RunningApp(const QStringList& arguments, const SorvaneApp::AdjustServices& adjust)
        : app(start(QStringList{QStringLiteral("-snapshot")} + arguments, adjust)) {
        prepare();
    }
    // A journey that must see what a clean-up does on disk runs without "-snapshot".
    struct Live {};
    explicit RunningApp(Live) : app(start({}, {})) { prepare(); }
    // The same with the application model's services adjusted.
    struct LiveWith {
        SorvaneApp::AdjustServices adjust;
    };
    explicit RunningApp(const LiveWith& live) : app(start({}, live.adjust)) { prepare(); }

    // The application sees the home's applications, startup items and extensions only, whatever the machine
    // has installed; a test's own adjustment comes after.
    static std::unique_ptr<SorvaneApp> start(const QStringList& arguments,
                                             const SorvaneApp::AdjustServices& adjust) {
        return std::make_unique<SorvaneApp>(
            QStringList{QStringLiteral("Sorvane")} + arguments, [&adjust](AppModel::Services& services) {
                services.applications = homeApplications();
                services.monitorSources.applicationFolders.clear();
                for (const auto& folder : services.applications->desktopEntries->applicationFolders())
                    services.monitorSources.applicationFolders.emplace_back(folder);
                services.startupSources = [](const std::string& home) {
                    auto sources = StartupModel::systemSources(home);
                    sources.scanStartupItems = [home] {
                        // Programs judged by the fixture system's package database, as the machine's would be.
                        auto packages = std::make_shared<CodeSignatureInspector>(CodeSignatureInspector::Options{
                            .infoFolder = systemRoot() + "/var/lib/dpkg/info", .root = systemRoot(), .systemOwner = 0});
                        return StartupItemScanner(
                                   home, std::move(packages),
                                   StartupItemScanner::linuxDirectories(configHome(), dataHome(), systemRoot()))
                            .scan();
                    };
                    sources.scanExtensions = [home] {
                        return ExtensionScanner::scan(
                            home, SubprocessRegistryTool(), RealFileSystem(),
                            SubprocessRegistryTool(std::string(ExtensionScanner::shellExtensionsTool)),
                            ExtensionScanner::DataFolders{dataHome(), {systemRoot() + "/usr/share"}});
                    };
                    return sources;
                };
                if (adjust) adjust(services);
            });
    }

    void prepare() {
        window = app->mainWindow();
        // Still frames: nothing eases in while the screenshots are taken.
        Appearance::of(&app->engine())->setReduceMotion(true);
        model().setTheme(AppTheme::light);
        model().setSection(AppSection::checkup);
    }

    AppModel& model() { return app->model(); }

    // Searches the item tree, where the items that views repeat have no object parent.
    static QQuickItem* find(QQuickItem* root, const QString& name, bool visibleOnly) {
        if (root->objectName() == name && (!visibleOnly || root->isVisible())) return root;
        for (QQuickItem* child : root->childItems()) {
            if (QQuickItem* found = find(child, name, visibleOnly)) return found;
        }
        return nullptr;
    }
    QQuickItem* item(const QString& name) const { return find(window->contentItem(), name, false); }
    QQuickItem* visibleItem(const QString& name) const { return find(window->contentItem(), name, true); }

    void settle() const {
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents();
            QTest::qWait(10);
        }
    }

    void click(QQuickItem* target) const {
        ASSERT_NE(target, nullptr);
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(window, Qt::LeftButton, {}, centre.toPoint());
        settle();
    }

    QString heroTitle() const {
        QQuickItem* band = visibleItem(QStringLiteral("heroBand"));
        return band ? band->property("title").toString() : QString();
    }

    // A new screen fades in even with reduce motion on; a shot waits until it is fully there.
    bool screensSettled(QQuickItem* root) const {
        if (root->objectName().startsWith(QStringLiteral("screen.")) && root->opacity() < 1.0) return false;
        for (QQuickItem* child : root->childItems()) {
            if (!screensSettled(child)) return false;
        }
        return true;
    }

    void shot(const QString& name) const {
        for (int i = 0; i < 100 && !screensSettled(window->contentItem()); ++i) QTest::qWait(10);
        const QImage image = window->grabWindow();
        ASSERT_FALSE(image.isNull());
        EXPECT_TRUE(
            image.save(QDir(QStringLiteral(SORVANE_SCREENSHOT_DIR)).filePath(name + QStringLiteral(".png"))));
    }

    // Laid before the application starts, which reads it from its start.
    struct LaidHome {
        LaidHome() { layHome(); }
    } laidHome;
    std::unique_ptr<SorvaneApp> app;
    QQuickWindow* window = nullptr;
};

// Writes the shared home's activity log afresh, as the program starts with it: three clean-ups and a dry
// run in the last 30 days, one clean-up before them.
void seedActivityLog();

// A test that reads the seeded log derives from this before RunningApp: its application starts on the
// seeded log, whatever the tests before it logged.
struct SeededLog {
    SeededLog() { seedActivityLog(); }
};

// The contents of files as they were, put back on request (a file that was missing is removed): a journey
// that records in the shared home leaves it as the other tests expect it.
class KeptFiles {
public:
    explicit KeptFiles(std::vector<std::filesystem::path> paths) {
        for (std::filesystem::path& path : paths) {
            std::optional<std::string> content;
            if (std::ifstream in(path, std::ios::binary); in)
                content.emplace(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            saved_.emplace_back(std::move(path), std::move(content));
        }
    }
    void restore() const {
        for (const auto& [path, content] : saved_) {
            if (content)
                std::ofstream(path, std::ios::binary | std::ios::trunc) << *content;
            else
                std::filesystem::remove(path);
        }
    }

private:
    std::vector<std::pair<std::filesystem::path, std::optional<std::string>>> saved_;
};

// The original places of what the shared home's Trash holds, from its info files.
inline std::set<std::string> trashedPaths() {
    std::set<std::string> paths;
    const std::filesystem::path info = dataHome() + "/Trash/info";
    if (!std::filesystem::exists(info)) return paths;
    for (const auto& entry : std::filesystem::directory_iterator(info)) {
        std::ifstream file(entry.path());
        for (std::string line; std::getline(file, line);) {
            if (line.starts_with("Path="))
                paths.insert(QUrl::fromPercentEncoding(QByteArray::fromStdString(line.substr(5))).toStdString());
        }
    }
    return paths;
}

} // namespace sorvane::testing
