#include "app/apps/UninstallPresenter.hpp"

#include <chrono>

#include <gtest/gtest.h>

#include "app/model/TextFormatting.hpp"
#include "tests/app/apps/UninstallFixture.hpp"

namespace sorvane {
namespace {

using namespace testing;
using Filter = UninstallPresenter::Filter;

InstalledApp named(const std::string& name, std::int64_t size) {
    return {"/apps/" + name, name, "org.example." + name, ByteCount{size}, std::nullopt};
}

std::vector<std::string> names(const std::vector<InstalledApp>& apps) {
    std::vector<std::string> list;
    for (const auto& app : apps) list.push_back(app.name);
    return list;
}

TEST(UninstallVisibleAppsTest, SearchFoldsCaseKeepsBlanksAndCombinesWithTheFilter) {
    const std::vector<InstalledApp> apps{named("Tool Box", 10), named("tooling", 30), named("Editor", 30),
                                         named("Viewer", 50)};
    const std::set<std::string> unused{"/apps/tooling", "/apps/Viewer"};
    const struct {
        QString search;
        Filter filter;
        std::vector<std::string> shown;
    } cases[] = {
        {"", Filter::all, {"Tool Box", "tooling", "Editor", "Viewer"}},
        {" ", Filter::all, {"Tool Box"}},
        {"TOOL", Filter::all, {"Tool Box", "tooling"}},
        {"TOOL", Filter::unused, {"tooling"}},
        {"", Filter::unused, {"tooling", "Viewer"}},
        // Equal sizes keep the list's order.
        {"", Filter::largest, {"Viewer", "tooling", "Editor", "Tool Box"}},
        {"zzz", Filter::largest, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(names(UninstallPresenter::visibleApps(apps, c.search, c.filter, unused)), c.shown)
            << c.search.toStdString() << " " << static_cast<int>(c.filter);
    }
}

class UninstallPresenterTest : public UninstallFixture {
protected:
    std::unique_ptr<AppModel> model = scannedModel();
    UninstallModel& uninstall = *model->uninstall();
    UninstallPresenter presenter;

    UninstallPresenterTest() { presenter.setModel(model.get()); }

    QVariantMap row(const std::string& path) {
        QAbstractItemModel* rows = presenter.rows();
        for (int i = 0; i < rows->rowCount(); ++i) {
            const auto values = rows->data(rows->index(i, 0), Qt::UserRole).toMap();
            if (values.value("path").toString().toStdString() == path) return values;
        }
        return {};
    }
    QString t(const char* key) const { return model->t().string(QString::fromLatin1(key)); }
    // What a leftover of the application adds, as the inventory measured it.
    std::int64_t leftoverSize(const std::string& app, const std::string& path) const {
        for (const auto& leftover : uninstall.leftoversByApp().at(app)) {
            if (leftover.path == path) return leftover.size.bytes;
        }
        return 0;
    }
    std::int64_t appSize(const std::string& path) const { return uninstall.app(path)->size.bytes; }
};

TEST_F(UninstallPresenterTest, OneOrManyTickedAppsNameTheDockAndTheConfirmation) {
    EXPECT_FALSE(presenter.showDock());
    presenter.toggle(QString::fromStdString(tool));
    // Go waits for the leftover search: until it lands, nobody can confirm a plan without them.
    EXPECT_TRUE(presenter.showDock());
    EXPECT_FALSE(presenter.goEnabled());
    ASSERT_TRUE(loaded(uninstall, tool));
    ASSERT_TRUE(presenter.showDock());
    // The AppImage and its two exact leftovers; the possible match starts unticked.
    const std::int64_t planned =
        appSize(tool) + leftoverSize(tool, home / ".config/tool-app") + leftoverSize(tool, home / ".cache/tool-app");
    EXPECT_EQ(uninstall.plan().totalSize.bytes, planned);
    EXPECT_EQ(presenter.dockHeadline().toStdString(), "Tool · " + formatFileBytes(model->t(), planned).toStdString());
    EXPECT_EQ(presenter.confirmTitle().toStdString(), "Uninstall “Tool”?");
    // The confirmation names what goes of the application itself: the AppImage and its launcher.
    EXPECT_EQ(presenter.confirmDetail(), t("uninstall.confirmDetail") +
                                             QStringLiteral("\n~/Applications/Tool.AppImage"
                                                            "\n~/.local/share/applications/tool-app.desktop"));
    EXPECT_TRUE(presenter.goEnabled());

    presenter.toggle(QString::fromStdString(editor));
    EXPECT_TRUE(presenter.dockHeadline().startsWith(QStringLiteral("2 apps · "))) << presenter.dockHeadline().toStdString();
    EXPECT_EQ(presenter.confirmTitle().toStdString(), "Uninstall 2 apps?");
}

TEST_F(UninstallPresenterTest, AFlatpakRemovalSaysItDoesNotGoToTheTrash) {
    UninstallPlanner::Plan plan;
    plan.items = {{"/var/lib/flatpak/app/org.example.Viewer", "/var/lib/flatpak/app", ByteCount{1},
                   CleanupItem::Mode::flatpak},
                  {home / ".var/app/org.example.Viewer", home.str(), ByteCount{1}, CleanupItem::Mode::trash}};
    EXPECT_EQ(UninstallPresenter::confirmDetailFor(model->t(), plan), t("uninstall.confirmDetailFlatpak"));
    plan.items.erase(plan.items.begin());
    EXPECT_EQ(UninstallPresenter::confirmDetailFor(model->t(), plan), t("uninstall.confirmDetail"));
}

TEST_F(UninstallPresenterTest, TheOpenAppShowsItsLeftoversAndTheirTicksFollowTheRowSize) {
    presenter.expand(QString::fromStdString(tool));
    ASSERT_TRUE(loaded(uninstall, tool));
    const auto lines = presenter.openLines();
    ASSERT_EQ(lines.size(), 5);
    EXPECT_TRUE(lines[0].toMap().value("application").toBool());
    EXPECT_EQ(lines[0].toMap().value("pathText").toString(), QStringLiteral("~/Applications/Tool.AppImage"));
    EXPECT_TRUE(lines[1].toMap().value("application").toBool());
    EXPECT_EQ(lines[1].toMap().value("pathText").toString(),
              QStringLiteral("~/.local/share/applications/tool-app.desktop"));
    QVariantMap possible;
    for (const auto& line : lines) {
        if (line.toMap().value("possible").toBool()) possible = line.toMap();
    }
    EXPECT_EQ(possible.value("path").toString().toStdString(), home / ".config/Tool");
    EXPECT_FALSE(possible.value("ticked").toBool());
    EXPECT_EQ(presenter.footnote(), t("uninstall.possibleNote"));
    const auto config = leftoverSize(tool, home / ".config/tool-app");
    const auto cache = leftoverSize(tool, home / ".cache/tool-app");
    const auto named = leftoverSize(tool, home / ".config/Tool");
    EXPECT_EQ(row(tool).value("sizeText").toString(), formatFileBytes(model->t(), appSize(tool) + config + cache));

    presenter.setLeftoverTicked(QString::fromStdString(home / ".config/Tool"), true);
    EXPECT_EQ(row(tool).value("sizeText").toString(), formatFileBytes(model->t(), appSize(tool) + config + cache + named));
    presenter.setLeftoverTicked(QString::fromStdString(home / ".cache/tool-app"), false);
    EXPECT_EQ(row(tool).value("sizeText").toString(), formatFileBytes(model->t(), appSize(tool) + config + named));
    EXPECT_TRUE(uninstall.deselectedLeftovers().contains(home / ".cache/tool-app"));

    presenter.expand(QString::fromStdString(editor));
    ASSERT_TRUE(loaded(uninstall, editor));
    EXPECT_EQ(presenter.footnote(), t("uninstall.noLeftovers"));
    EXPECT_EQ(presenter.openLines().size(), 2);
}

TEST_F(UninstallPresenterTest, ARunningAppIsNotTickedButOneStartedAfterItsTickCanBeUnticked) {
    running->ids = {"editor"};
    presenter.setSearch(QStringLiteral("E")); // the running programs are read when the rows are drawn
    presenter.toggle(QString::fromStdString(editor));
    EXPECT_TRUE(uninstall.flowRun().state.checked.empty());
    EXPECT_TRUE(row(editor).value("running").toBool());
    EXPECT_FALSE(row(editor).value("tickEnabled").toBool());

    running->ids.clear();
    presenter.toggle(QString::fromStdString(editor));
    running->ids = {"editor"};
    presenter.setSearch(QStringLiteral("e"));
    EXPECT_TRUE(row(editor).value("tickEnabled").toBool());
    // Only a started app is ticked: nothing to remove, the count of none and the running line.
    EXPECT_FALSE(presenter.goEnabled());
    EXPECT_EQ(presenter.dockHeadline().toStdString(), "0 apps · " + formatFileBytes(model->t(), 0).toStdString());
    EXPECT_TRUE(presenter.dockWarning());
    EXPECT_EQ(presenter.dockDetail().toStdString(), "1 app is running and will be skipped");
    presenter.toggle(QString::fromStdString(editor));
    EXPECT_FALSE(presenter.showDock());
}

TEST_F(UninstallPresenterTest, TheListFollowsSearchFilterAndUse) {
    EXPECT_EQ(presenter.ids(), (QStringList{QString::fromStdString(editor), QString::fromStdString(tool)}));
    EXPECT_EQ(row(tool).value("useText").toString().isEmpty(), false);
    presenter.setSearch(QStringLiteral("nothing"));
    EXPECT_TRUE(presenter.noMatch());
    presenter.setSearch({});
    // No unused app: the filter offers all and largest only, until unused is the chosen one.
    QStringList offered;
    for (const auto& option : presenter.filterOptions()) offered.append(option.toMap().value("value").toString());
    EXPECT_EQ(offered, (QStringList{"all", "largest"}));
    presenter.setFilter(QStringLiteral("unused"));
    EXPECT_EQ(presenter.filterOptions().size(), 3);
    EXPECT_FALSE(presenter.showSummary());
    EXPECT_TRUE(presenter.noMatch());
    presenter.setFilter(QStringLiteral("largest"));
    EXPECT_EQ(presenter.ids().first().toStdString(), appSize(tool) > appSize(editor) ? tool : editor);
}

// The maker's uninstaller is an entry whose program lies in the application's own folder; one that only
// carries another application's name in its file name is never offered.
TEST_F(UninstallPresenterTest, OnlyTheAppsOwnUninstallerEntryIsOfferedAndStartedByTheLauncher) {
    presenter.openUninstaller(QString::fromStdString(editor));
    home.write(".local/share/applications/tool-uninstall.desktop",
               "[Desktop Entry]\nType=Application\nName=Remove Tool\nNoDisplay=true\nExec=/bin/false\n");
    const std::string entry = home.write(".local/share/applications/editor-remove.desktop",
                                         "[Desktop Entry]\nType=Application\nName=Uninstall Editor\nNoDisplay=true\n"
                                         "Exec=" + editor + "/bin/uninstall\n");
    presenter.expand(QString::fromStdString(tool));
    ASSERT_TRUE(loaded(uninstall, tool));
    EXPECT_FALSE(row(tool).value("hasUninstaller").toBool());
    presenter.expand(QString::fromStdString(editor));
    ASSERT_TRUE(loaded(uninstall, editor));
    ASSERT_TRUE(row(editor).value("hasUninstaller").toBool());
    presenter.openUninstaller(QString::fromStdString(tool));
    presenter.openUninstaller(QString::fromStdString(editor));
    ASSERT_TRUE(waitUntil([&] { return !commands->calls().empty(); }));
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_EQ(commands->calls(), (std::vector<std::vector<std::string>>{{"/usr/bin/gio", "launch", entry}}));
}

} // namespace
} // namespace sorvane
