/*
 * Drives the extensions page over a real application model whose extension scan and switch are
 * replaced by functions of the fixture. The presenter asks the model, the model calls the
 * fixture's functions, and the tests poll with `waitUntil` until the outcome reaches the
 * presenter's rows. The counters sit behind a mutex, because a scan or a switch may run while the
 * test thread is polling. One plug-in is a real file in the fixture's data folder, so moving it to
 * the Trash changes what the next scan finds.
 */
#include <atomic>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include <QTest>

#include <gtest/gtest.h>

#include "app/apps/ExtensionsPresenter.hpp"
#include "tests/app/model/AppModelFixture.hpp"

namespace sorvane {
namespace {

using testing::waitUntil;
using Kind = MacExtension::Kind;
using State = MacExtension::State;

// The extensions page over a fixture list: a shell extension that is on and one that is off, a plug-in of
// the user's file-manager folder and one that belongs to an application. The switch is recorded.
class ExtensionsPresenterTest : public testing::AppModelTest {
protected:
    // Only the Resize plug-in gets a file here. The other three entries exist just as list data,
    // which is why the scan below must not ask for their files.
    ExtensionsPresenterTest() {
        plugin = dataHome.write("nemo/actions/resize.nemo_action", "[Nemo Action]\nExec=convert %F\n");
        listed = {
            {"clock@example.org", "Clock", home / ".local/share/gnome-shell/extensions/clock@example.org",
             std::nullopt, Kind::other, State::on, MacExtension::Switcher::shellExtensions},
            {"dock@example.org", "Dock", home / ".local/share/gnome-shell/extensions/dock@example.org",
             std::nullopt, Kind::other, State::off, MacExtension::Switcher::shellExtensions},
            {"resize.nemo_action", "Resize", plugin, std::nullopt, Kind::finder, State::fixed},
            {"viewer.py", "Viewer", "/opt/viewer/share/viewer.py", "/opt/viewer", Kind::finder, State::fixed},
        };
    }

    // Passing `-snapshot` among the arguments gives an inert model. All models made by one test
    // share the fixture's list, counters and switch record.
    std::unique_ptr<AppModel> model(QStringList arguments = {}) {
        auto s = services(std::move(arguments));
        s.startupSources = [this](const std::string& user) {
            // Starts from the system's sources and then replaces the scan, the switch and the data
            // folder. The lambdas hold `this`, so the model must go before the fixture; the tests
            // keep it in a local variable for that.
            auto sources = StartupModel::systemSources(user);
            sources.scanExtensions = [this] {
                const std::scoped_lock lock(mutex);
                ++scans;
                std::vector<MacExtension> present;
                for (const auto& extension : listed) {
                    // An entry with a parent application or a shell extension stays listed without
                    // a file. Of the four, only Resize can drop out: once its file is in the
                    // Trash, a scan returns three.
                    if (extension.parentApp || std::filesystem::exists(extension.path) ||
                        extension.switcher == MacExtension::Switcher::shellExtensions)
                        present.push_back(extension);
                }
                return present;
            };
            sources.setExtensionEnabled = [this](const MacExtension& extension, bool enabled) {
                const std::scoped_lock lock(mutex);
                // Recorded before the result is known, so failed attempts are in the list too.
                switched.push_back(extension.identifier + (enabled ? " on" : " off"));
                return switchWorks.load();
            };
            // Makes the folder that holds the Resize action the user's own data folder, which the
            // Trash test relies on.
            sources.dataHome = dataHome.str();
            return sources;
        };
        return std::make_unique<AppModel>(std::move(s));
    }

    // A kind without a section gives an empty map. The index must lie inside the section's rows,
    // since `QList::at` does not recover from a bad one.
    static QVariantMap row(const QVariantList& sections, const QString& kind, int index) {
        for (const QVariant& section : sections) {
            const QVariantMap map = section.toMap();
            if (map[QStringLiteral("kind")] == kind) return map[QStringLiteral("rows")].toList().at(index).toMap();
        }
        return {};
    }

    int scanCount() {
        const std::scoped_lock lock(mutex);
        return scans;
    }
    // Returns a copy, so the caller can compare it after the lock is released.
    std::vector<std::string> switches() {
        const std::scoped_lock lock(mutex);
        return switched;
    }

    std::string plugin;
    std::vector<MacExtension> listed;
    // Guards `scans` and `switched`.
    std::mutex mutex;
    int scans = 0;
    std::vector<std::string> switched;
    // Atomic because the tests set it without taking the mutex while the switch function may read
    // it from another thread.
    std::atomic<bool> switchWorks{true};
};

// One shell extension is on and one is off, hence "1 on · 1 off". The two plug-ins with a fixed
// state count among the four extensions but in neither of these numbers.
TEST_F(ExtensionsPresenterTest, ShowsTheScanGroupedByKindWithTheControlEachAllows) {
    const auto app = model();
    ExtensionsPresenter presenter;
    presenter.setModel(app.get());
    EXPECT_EQ(presenter.listState(), QStringLiteral("scanning"));
    presenter.appear();
    ASSERT_TRUE(waitUntil([&] { return presenter.listState() == QStringLiteral("list"); }));
    presenter.appear(); // already scanned: no second scan
    EXPECT_EQ(scanCount(), 1);

    EXPECT_EQ(presenter.figureText(), QStringLiteral("4 extensions"));
    EXPECT_EQ(presenter.detailText(), QStringLiteral("1 on · 1 off"));
    const QVariantList sections = presenter.sections();
    // The checks below index both sections, so a wrong count has to end the test here.
    ASSERT_EQ(sections.size(), 2);
    // The kinds in their fixed order, each with its count.
    EXPECT_EQ(sections[0].toMap()[QStringLiteral("header")], QStringLiteral("File manager extensions · 2"));
    EXPECT_EQ(sections[1].toMap()[QStringLiteral("header")], QStringLiteral("Other extensions · 2"));
    struct Expected {
        QString kind;
        int index;
        QString name;
        QString control;
        bool on;
        bool dimmed;
        QString subtitle;
    };
    // The user's own plug-in can be trashed, the application's can only be revealed, and shell
    // extensions get a switch. Dimmed marks an extension that is switched off, not one that has no
    // switch: Resize and Viewer are not on, yet not dimmed. Paths below the home folder are
    // shortened to `~`, and the application's plug-in shows its application instead of a path.
    const Expected rows[] = {
        {"finder", 0, "Resize", "trash", false, false, QString::fromStdString(plugin)},
        {"finder", 1, "Viewer", "reveal", false, false, "viewer"},
        {"other", 0, "Clock", "switch", true, false, "~/.local/share/gnome-shell/extensions/clock@example.org"},
        {"other", 1, "Dock", "switch", false, true, "~/.local/share/gnome-shell/extensions/dock@example.org"},
    };
    for (const auto& expected : rows) {
        SCOPED_TRACE(expected.name.toStdString());
        const QVariantMap shown = row(sections, expected.kind, expected.index);
        EXPECT_EQ(shown[QStringLiteral("name")], expected.name);
        EXPECT_EQ(shown[QStringLiteral("control")], expected.control);
        EXPECT_EQ(shown[QStringLiteral("on")].toBool(), expected.on);
        EXPECT_EQ(shown[QStringLiteral("dimmed")].toBool(), expected.dimmed);
        EXPECT_EQ(shown[QStringLiteral("subtitle")], expected.subtitle);
    }
}

TEST_F(ExtensionsPresenterTest, ASwitchChangesTheRowOnlyWhenTheToolSucceedsAndNeverInInertMode) {
    const auto app = model();
    ExtensionsPresenter presenter;
    presenter.setModel(app.get());
    presenter.appear();
    ASSERT_TRUE(waitUntil([&] { return presenter.listState() == QStringLiteral("list"); }));
    // Taken once and used again on the inert page below, which lists the same fixture entries.
    const QString dock = row(presenter.sections(), "other", 1)[QStringLiteral("id")].toString();

    switchWorks = false;
    presenter.setEnabled(dock, true);
    ASSERT_TRUE(waitUntil([&] { return switches().size() == 1; }));
    // The call is recorded before its result gets back to the page. Running the event loop a
    // little longer gives a wrong row change the time to appear.
    QTest::qWait(20);
    EXPECT_FALSE(row(presenter.sections(), "other", 1)[QStringLiteral("on")].toBool());

    switchWorks = true;
    presenter.setEnabled(dock, true);
    // Waits for the row and not for the call, because the row follows only after the tool has
    // reported success.
    ASSERT_TRUE(waitUntil([&] { return row(presenter.sections(), "other", 1)[QStringLiteral("on")].toBool(); }));
    EXPECT_EQ(presenter.detailText(), QStringLiteral("2 on · 0 off"));
    EXPECT_EQ(switches(), (std::vector<std::string>{"dock@example.org on", "dock@example.org on"}));
    // The row is updated in place; a switch does not cause a scan.
    EXPECT_EQ(scanCount(), 1);

    // The inert model records into the same `switched` list, so a call that slipped through would
    // raise the count from 2 to 3.
    const auto inert = model({QStringLiteral("Sorvane"), QStringLiteral("-snapshot")});
    ExtensionsPresenter inertPage;
    inertPage.setModel(inert.get());
    inertPage.appear();
    ASSERT_TRUE(waitUntil([&] { return inertPage.listState() == QStringLiteral("list"); }));
    inertPage.setEnabled(dock, false);
    QTest::qWait(20);
    EXPECT_EQ(switches().size(), 2u);
}

TEST_F(ExtensionsPresenterTest, TrashMovesOnlyTheUsersPluginAndRescans) {
    const auto app = model();
    ExtensionsPresenter presenter;
    presenter.setModel(app.get());
    presenter.appear();
    ASSERT_TRUE(waitUntil([&] { return presenter.listState() == QStringLiteral("list"); }));

    // An application's plug-in offers no Trash; asking anyway changes nothing.
    presenter.trash(row(presenter.sections(), "finder", 1)[QStringLiteral("id")].toString());
    presenter.trash(row(presenter.sections(), "finder", 0)[QStringLiteral("id")].toString());
    // The scan counter rises when the scan starts, before its list reaches the page. Both
    // conditions are needed to know that the new list is shown.
    ASSERT_TRUE(waitUntil([&] { return scanCount() == 2 && presenter.figureText() == QStringLiteral("3 extensions"); }));
    EXPECT_FALSE(std::filesystem::exists(plugin));
    EXPECT_TRUE(std::filesystem::exists(dataHome / "Trash/files/resize.nemo_action"));
    const auto entries = app->activityLog().entries();
    // One entry for two requests: the refused one leaves nothing in the log. The detail is the
    // plug-in's display name, not its file name.
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries.back().kind, "startup");
    EXPECT_EQ(entries.back().detail, "Resize");
}

} // namespace
} // namespace sorvane
