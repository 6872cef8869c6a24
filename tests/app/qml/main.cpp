/*
 * Runs the Qt Quick tests against a real application model whose home is a temporary folder. main
 * points the environment there and passes Setup to the test runner, which calls its slots by name:
 * applicationAvailable builds the fixtures, qmlEngineAvailable offers them to QML as context
 * properties, and cleanupTestCase frees them. Setup also counts QML warnings, and main turns a run
 * with warnings into a failure even when the tests themselves passed.
 */
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <unistd.h>

#include <QDir>
#include <QGuiApplication>
#include <QObject>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlError>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest>
#include <QTest>

#include "ModelHarness.hpp"
#include "app/model/AppModel.hpp"
#include "app/model/JsonSettingsStore.hpp"
#include "app/model/XdgAutostartLoginItem.hpp"
#include "app/kit/Fonts.hpp"
#include "cleanup/FreedesktopTrash.hpp"
#include "localization/LocalizationBundle.hpp"
#include "scanning/StaticRunningApps.hpp"

// Pulls in the statically linked QML module; without a reference like this its plugin would not be
// registered with the engine.
Q_IMPORT_QML_PLUGIN(SorvanePlugin)

namespace {

// This machine has no helper service; the screens only ask for its status.
class AbsentHelper final : public sorvane::HelperConnecting {
public:
    sorvane::HelperStatus status() override { return sorvane::HelperStatus::notInstalled(); }
    // Reports success yet changes nothing: status() still answers notInstalled afterwards. Tests
    // that need the status to move use the harness instead.
    std::expected<void, sorvane::ServiceError> registerHelper() override { return {}; }
    std::expected<void, sorvane::ServiceError> unregisterHelper() override { return {}; }
    std::expected<sorvane::HelperResponse, sorvane::HelperClientError>
    send(const sorvane::HelperRequest&) override {
        return std::unexpected(sorvane::HelperClientError::notEnabled());
    }
    bool repair() override { return false; }
    std::optional<sorvane::ClientRefusal> refusal() override { return std::nullopt; }
};

// ---- Junk: two rules and what they find in the home; "busyapp" runs and holds one cache. ----
void writeFile(const std::filesystem::path& path, std::size_t size) {
    // An ofstream creates the file but not its folders, so these come first. The content is real
    // bytes, unlike the sparse files of addFile.
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << std::string(size, 'x');
}

// The rules go beside the home, not inside it, so they are not among the files a scan of the home
// meets: for a home of <tmp>/HOME they land in <tmp>/junk-rules.
std::filesystem::path writeJunkFixture(const std::string& home) {
    const std::filesystem::path rules = std::filesystem::path(home).parent_path() / "junk-rules";
    std::filesystem::create_directories(rules);
    std::ofstream(rules / "10-test.json") << R"({"version": 1, "rules": [
        {"id": "test.caches", "category": "userCaches", "title": "Application caches",
         "explanation": "Files applications keep to start faster; they make them again when needed.",
         "root": "~/.cache", "match": {"depth": 1, "exclude": []}, "safety": "regenerable",
         "skipIfAppRunning": true, "defaultSelected": true, "requiresHelper": false},
        {"id": "test.logs", "category": "userLogs", "title": "Old logs", "explanation": "Logs of past sessions.",
         "root": "~/logs", "match": {"depth": 1, "exclude": []}, "safety": "reviewable",
         "skipIfAppRunning": false, "defaultSelected": false, "requiresHelper": false}]})";
    // The caches come to 32,000 bytes of content. The 4,000 of "busyapp" belong to an application
    // AppFixture names as running, and the cache rule skips those, which leaves 28,000 for alpha
    // and beta. The 6,000 bytes of logs fall under the rule that is not selected by default.
    writeFile(std::filesystem::path(home) / ".cache/alpha/data.bin", 20'000);
    writeFile(std::filesystem::path(home) / ".cache/beta/blob", 8'000);
    writeFile(std::filesystem::path(home) / ".cache/busyapp/state", 4'000);
    writeFile(std::filesystem::path(home) / "logs/old.log", 6'000);
    return rules;
}
// ---- end of junk ----

// The screens' application model over the test's temporary home, as the context property `appModel`,
// and `appFixture` to list files in it: sparse files, big without taking room on the disk.
class AppFixture : public QObject {
    Q_OBJECT

public:
    // Filling junkRules_ also writes the junk files, so both rules and files are on the disk
    // before the model is constructed.
    explicit AppFixture(const QString& home)
        : home_(home.toStdString()), settings_(QDir(home).filePath(QStringLiteral("settings.json"))),
          junkRules_(writeJunkFixture(home_)),
          model_(sorvane::AppModel::Services{
              .home = home_,
              .dataHome = {},
              .helper = helper_,
              .settings = settings_,
              .arguments = {},
              .makeLocalizer =
                  [](sorvane::AppLanguage language) {
                      return sorvane::Localizer(
                          language, {QStringLiteral("en")},
                          sorvane::LocalizationBundle(QStringLiteral(SORVANE_LOCALIZATION)));
                  },
              .openNetworkSettings = [] {},
              .loginItem = std::make_shared<sorvane::XdgAutostartLoginItem>(
                  std::filesystem::path(home_) / ".config/autostart", "com.sorvane.Sorvane",
                  "/usr/bin/Sorvane"),
              .loadRules =
                  [this](std::string_view home, const sorvane::AppModel::RuleReport& report) {
                      return sorvane::RuleSet::loadForApplication(home, junkRules_, report);
                  },
              .trasher = std::make_shared<sorvane::FreedesktopTrash>(home_ + "/.local/share", ::geteuid()),
              .runningApps =
                  std::make_shared<sorvane::StaticRunningApps>(std::unordered_set<std::string>{"busyapp"}),
          }) {}

    [[nodiscard]] sorvane::AppModel* model() { return &model_; }

    // Lists a sparse file of `size` bytes at the path under the home folder, last used `daysAgo` days ago
    // (never when negative); `kind` is the kind's raw text.
    Q_INVOKABLE QString addFile(const QString& relative, qint64 size, int daysAgo, const QString& kind) {
        // The path must be relative: joining an absolute one would drop the home and put the file
        // outside it.
        const std::filesystem::path path = std::filesystem::path(home_) / relative.toStdString();
        std::filesystem::create_directories(path.parent_path());
        { std::ofstream touch(path); }
        // Growing the empty file leaves a hole instead of written blocks. The size must not be
        // negative, as the cast would make it an enormous unsigned number and the resize would
        // throw.
        std::filesystem::resize_file(path, static_cast<std::uintmax_t>(size));
        // The entry is made by hand, without a scan, so the test decides its kind and age. A kind
        // text that is not recognised becomes `other`.
        sorvane::LargeFile file{path.string(), sorvane::ByteCount{size}, std::nullopt,
                                sorvane::fromRaw<sorvane::LargeFile::Kind>(kind.toStdString())
                                    .value_or(sorvane::LargeFile::Kind::other)};
        // Counted back from the moment of the call in days of 24 hours: 0 means just now, 30 means
        // 720 hours ago, and -1 leaves lastUsed empty.
        if (daysAgo >= 0) file.lastUsed = std::chrono::system_clock::now() - std::chrono::days(daysAgo);
        files_.push_back(file);
        // The model gets the whole list each time, so files add up over calls until clearFiles.
        // Adding the same path twice lists it twice.
        model_.setLargeFiles(files_);
        return QString::fromStdString(path.string());
    }
    // Empties the lists only; the files stay on the disk. The selection goes first, so it never
    // names files that have left the list.
    Q_INVOKABLE void clearFiles() {
        files_.clear();
        model_.setSelectedLargeFiles({});
        model_.setLargeFiles({});
    }

private:
    // Members are initialised in this order, whatever the constructor's list says. model_ must
    // stay below home_, helper_, settings_ and junkRules_, because its services use them, and
    // being lower it is also destroyed before them.
    std::string home_;
    AbsentHelper helper_;
    sorvane::JsonSettingsStore settings_;
    std::filesystem::path junkRules_;
    sorvane::AppModel model_;
    std::vector<sorvane::LargeFile> files_;
};

class Setup : public QObject {
    Q_OBJECT

public:
    // main only names this folder in HOME; it is created here, before the fixture writes into it.
    explicit Setup(QString home) : home_(std::move(home)) { QDir().mkpath(home_); }

public slots:
    // The fonts need the application object, which does not exist yet when Setup is constructed.
    // That is why the fixtures start as null pointers and are made here.
    void applicationAvailable() {
        sorvane::registerBundledFonts();
        fixture_ = std::make_unique<AppFixture>(home_);
        harness_ = std::make_unique<sorvane::testing::ModelHarness>(QStringLiteral(SORVANE_LOCALIZATION));
    }
    // Called for each QML test file with that file's engine, while the fixtures are made once.
    // Files, settings or models left by one test file are therefore still there in the next.
    void qmlEngineAvailable(QQmlEngine* engine) {
        // A binding loop, an undefined property or a missing file is a fault of the view under test, not
        // noise: the test running when it shows fails, and so does the run when none is.
        QObject::connect(engine, &QQmlEngine::warnings, this, [this](const QList<QQmlError>& warnings) {
            for (const QQmlError& warning : warnings) {
                // Counted whether or not a test is running, so main also learns of warnings raised
                // while a file loads, when there is no test to fail.
                ++warningCount_;
                const QString text = QStringLiteral("QML warning: ") + warning.toString();
                if (QTest::currentTestFunction() != nullptr) {
                    QTest::qFail(qPrintable(text), qPrintable(warning.url().toString()), warning.line());
                } else {
                    std::fprintf(stderr, "%s\n", qPrintable(text));
                }
            }
        });
        engine->rootContext()->setContextProperty(QStringLiteral("screenshotFolder"),
                                                  QStringLiteral(SORVANE_SCREENSHOT_DIR));
#ifdef SORVANE_HAVE_KIT_ASSETS
        // Defined in both builds, because reading a missing name in QML would itself raise a
        // warning and fail the run.
        engine->rootContext()->setContextProperty(QStringLiteral("kitAssetsPresent"), true);
#else
        engine->rootContext()->setContextProperty(QStringLiteral("kitAssetsPresent"), false);
#endif
        engine->rootContext()->setContextProperty(QStringLiteral("appModel"), fixture_->model());
        engine->rootContext()->setContextProperty(QStringLiteral("appFixture"), fixture_.get());
        // Fresh application models for the screens that change settings, one per call.
        engine->rootContext()->setContextProperty(QStringLiteral("harness"), harness_.get());
    }
    [[nodiscard]] int warningCount() const { return warningCount_; }

    // Before the application object goes.
    void cleanupTestCase() {
        harness_.reset();
        fixture_.reset();
    }

private:
    QString home_;
    int warningCount_ = 0;
    std::unique_ptr<AppFixture> fixture_;
    std::unique_ptr<sorvane::testing::ModelHarness> harness_;
};

} // namespace

int main(int argc, char** argv) {
    // Caches and settings that Qt, fontconfig or QML might write go to a folder of the test's own.
    QTemporaryDir home;
    if (!home.isValid()) return EXIT_FAILURE;
    // Set before the runner creates the application, since libraries may read these at startup.
    // Each variable gets a subfolder of its own name, so caches written under XDG_CACHE_HOME stay
    // out of the HOME/.cache that the junk rules look at.
    for (const char* variable : {"HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"}) {
        qputenv(variable, QDir(home.path()).filePath(QString::fromLatin1(variable)).toUtf8());
    }
    Setup setup(QDir(home.path()).filePath(QStringLiteral("HOME")));
    const int failures = quick_test_main_with_setup(argc, argv, "sorvane_kit", nullptr, &setup);
    if (setup.warningCount() > 0) {
        std::fprintf(stderr, "%d QML warning(s) during the run\n", setup.warningCount());
        // Test failures keep their own count as the exit code: 2 failures with 3 warnings return
        // 2, while 0 failures with 3 warnings return EXIT_FAILURE.
        return failures > 0 ? failures : EXIT_FAILURE;
    }
    return failures;
}

#include "main.moc"
