#include "scanning/DesktopApplications.hpp"

#include <filesystem>
#include <map>

#include <gtest/gtest.h>

#include "scanning/AppInventory.hpp"
#include "scanning/DesktopEntry.hpp"
#include "scanning/LeftoverSearch.hpp"
#include "scanning/UninstallRequest.hpp"
#include "scanning/VendorUninstaller.hpp"
#include "tests/support/TempDir.hpp"

namespace sorvane {
namespace {

using testing::TempDir;
using Kind = InstalledApp::Kind;
namespace fs = std::filesystem;

std::string entry(std::string_view name, std::string_view exec, std::string_view extra = {}) {
    return "[Desktop Entry]\nType=Application\nName=" + std::string(name) + "\nExec=" + std::string(exec) + "\n" +
           std::string(extra);
}

std::string program(const TempDir& root, std::string_view relative, std::size_t size = 100) {
    const std::string path = root.file(relative, size);
    fs::permissions(path, fs::perms::owner_all);
    return path;
}

TEST(DesktopEntryTest, ReadsTheMainGroupWithLocalesAndExecQuoting) {
    const auto parsed = DesktopEntry::parse("# comment\n[Desktop Entry]\nName=Tool\nName[zh_CN]=工具\n"
                                            "Name[zh]=工\nComment=a\\sb\nExec=\"/opt/My Tool/run\" --x %U "
                                            "\"a \\\"q\\\"\" 100%%\nNoDisplay=true\n[Desktop Action New]\nName=Other\n");
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->localized("Name", DesktopEntry::localeVariants("zh_CN.UTF-8")), "工具");
    EXPECT_EQ(parsed->localized("Name", DesktopEntry::localeVariants("zh_TW")), "工");
    EXPECT_EQ(parsed->localized("Name", {}), "Tool");
    EXPECT_EQ(parsed->value("Comment"), "a b");
    EXPECT_TRUE(parsed->isTrue("NoDisplay"));
    EXPECT_EQ(parsed->execArguments(), (std::vector<std::string>{"/opt/My Tool/run", "--x", "a \"q\"", "100%"}));
    EXPECT_FALSE(DesktopEntry::parse("[Other]\nName=x\n"));
    EXPECT_TRUE(DesktopEntry::parse("[Desktop Entry]\nExec=\"open\n")->execArguments().empty());

    EXPECT_EQ(DesktopEntry::localeVariants("sr_RS@latin"),
              (std::vector<std::string>{"sr_RS@latin", "sr_RS", "sr@latin", "sr"}));
    EXPECT_TRUE(DesktopEntry::localeVariants("C.UTF-8").empty());
    EXPECT_EQ(DesktopEntry::idFor("kde/app.desktop"), "kde-app");
    EXPECT_FALSE(DesktopEntry::idFor("notes.txt"));
}

// A home with one application of each kind, and system folders beside it.
class DesktopApplicationsFixture : public ::testing::Test {
protected:
    TempDir root;
    std::string home = root.dir("home");
    std::string dataHome = root.dir("home/.local/share");
    std::string userFlatpak = dataHome + "/flatpak";
    std::string usr = root.dir("usr/share");
    std::string snap = root.dir("snapd/desktop");

    DesktopApplications sources() const {
        return {home, dataHome, {usr, userFlatpak + "/exports/share", snap}, {root / "usr/bin"}, {"zh_CN", "zh"}};
    }

    void SetUp() override {
        const std::string appImage = program(root, "home/Applications/Tool-1.2.AppImage", 5000);
        root.write("home/.local/share/applications/appimagekit-tool.desktop", entry("Tool", appImage + " %U"));

        program(root, "home/.local/opt/Editor/bin/editor", 3000);
        root.file("home/.local/opt/Editor/lib/libeditor.so", 7000);
        root.write("home/.local/share/applications/editor.desktop",
                   entry("Editor", "env GDK_BACKEND=x11 \"" + home + "/.local/opt/Editor/bin/editor\"",
                         "Name[zh_CN]=编辑器\n"));

        root.file("home/.local/share/flatpak/app/org.example.Paint/x86_64/stable/abc/files/bin/paint", 9000);
        fs::create_directory_symlink("x86_64/stable/abc", root / "home/.local/share/flatpak/app/org.example.Paint/current");
        fs::create_directory_symlink(".", root / "home/.local/share/flatpak/app/org.example.Paint/x86_64/stable/abc/active");
        root.write("home/.local/share/flatpak/exports/share/applications/org.example.Paint.desktop",
                   entry("Paint", "/usr/bin/flatpak run --branch=stable --command=paint org.example.Paint",
                         "X-Flatpak=org.example.Paint\n"));

        program(root, "usr/bin/viewer");
        root.write("usr/share/applications/viewer.desktop", entry("Viewer", "viewer %f"));
        // The user's copy of a system entry wins by its id.
        root.write("usr/share/applications/editor.desktop", entry("System editor", "viewer"));
        root.write("usr/share/applications/hidden.desktop", entry("Hidden", "viewer", "NoDisplay=true\n"));
        root.write("usr/share/applications/broken.desktop", entry("Broken", "missing-program"));
        root.write("usr/share/applications/link.desktop",
                   "[Desktop Entry]\nType=Link\nName=Site\nURL=https://example.org\n");
        program(root, "snap/bin/chat");
        root.write("snapd/desktop/applications/chat_chat.desktop", entry("Chat", root / "snap/bin/chat"));
    }
};

TEST_F(DesktopApplicationsFixture, EachEntryBecomesTheApplicationItsKindRemoves) {
    const auto apps = AppInventory(home, std::vector<std::string>{}, sources()).applications(true);
    std::map<std::string, const InstalledApp*> byId;
    for (const auto& app : apps) byId[app.bundleIdentifier] = &app;
    ASSERT_EQ(byId.size(), 5u);

    const auto& tool = *byId.at("appimagekit-tool");
    EXPECT_EQ(tool.kind, Kind::appImage);
    EXPECT_EQ(tool.path, root / "home/Applications/Tool-1.2.AppImage");
    EXPECT_EQ(tool.desktopEntry, root / "home/.local/share/applications/appimagekit-tool.desktop");
    EXPECT_GE(tool.size.bytes, 5000);

    const auto& editor = *byId.at("editor");
    EXPECT_EQ(editor.kind, Kind::homeProgram);
    EXPECT_EQ(editor.path, root / "home/.local/opt/Editor");
    EXPECT_EQ(editor.name, "编辑器");
    EXPECT_GE(editor.size.bytes, 10000);

    const auto& paint = *byId.at("org.example.Paint");
    EXPECT_EQ(paint.kind, Kind::flatpak);
    EXPECT_EQ(paint.path, root / "home/.local/share/flatpak/app/org.example.Paint");
    EXPECT_GE(paint.size.bytes, 9000);
    EXPECT_TRUE(paint.lastUsed);

    for (const std::string id : {"viewer", "chat_chat"}) {
        EXPECT_EQ(byId.at(id)->kind, Kind::system) << id;
        EXPECT_TRUE(byId.at(id)->isProtected()) << id;
        EXPECT_EQ(byId.at(id)->size, ByteCount::zero) << id;
    }
    EXPECT_FALSE(tool.isProtected());
}

TEST_F(DesktopApplicationsFixture, ReportsEveryEntryAsACandidate) {
    std::vector<std::pair<std::int64_t, std::int64_t>> reports;
    (void)AppInventory(home, std::vector<std::string>{}, sources())
        .applications(false, [&](std::int64_t done, std::int64_t total) { reports.emplace_back(done, total); });
    // Two of the user's, one Flatpak export, four in the system folder (its editor left out), one snap.
    ASSERT_EQ(reports.size(), 8u);
    EXPECT_EQ(reports.back(), std::make_pair(std::int64_t{8}, std::int64_t{8}));
}

TEST_F(DesktopApplicationsFixture, RemovalRootKeepsSharedFoldersOfHome) {
    const auto desktop = sources();
    const std::map<std::string, std::string> cases{
        {"Applications/Tool/bin/tool", "Applications/Tool"},
        {"opt/foo/foo", "opt/foo"},
        {".local/opt/bar/bin/bar", ".local/opt/bar"},
        {"tools-1.0/bin/tool", "tools-1.0"},
        {".local/bin/tool", ".local/bin/tool"},
        {"bin/tool", "bin/tool"},
        {"Downloads/x/tool", "Downloads/x/tool"},
        {"tool", "tool"},
    };
    for (const auto& [program, root] : cases) {
        EXPECT_EQ(desktop.removalRoot(home + "/" + program), home + "/" + root) << program;
    }
}

TEST_F(DesktopApplicationsFixture, RequestsNameAnApplicationByEntryProgramOrPath) {
    const auto apps = AppInventory(home, std::vector<std::string>{}, sources()).applications(false);
    const auto ids = [&](const std::vector<std::string>& paths) {
        std::vector<std::string> out;
        for (const auto& app : UninstallRequest::resolve(paths, apps)) out.push_back(app.bundleIdentifier);
        return out;
    };
    EXPECT_EQ(ids({"file-less", root / "home/.local/opt/Editor/bin/editor", root / "usr/bin/viewer",
                   root / "home/.local/share/flatpak/exports/share/applications/org.example.Paint.desktop",
                   root / "home/Applications/Tool-1.2.AppImage", root / "usr/share/applications/viewer.desktop"}),
              (std::vector<std::string>{"editor", "org.example.Paint", "appimagekit-tool"}));
}

TEST(LinuxLeftoversTest, MatchesTheXdgFoldersByIdLastWordAndNameAndLeavesSiblingsAlone) {
    TempDir home;
    for (const std::string entry : {
             ".config/org.example.Paint/settings.ini",
             ".config/paint/a",
             ".config/Paint Studio/a",
             ".cache/org.example.Paint/blob",
             ".cache/org.example.Paint.Pro/blob",
             ".local/share/org.example.paint.extra/x",
             ".local/state/paint/log",
             ".var/app/org.example.Paint/config/x",
             ".var/app/paint/x",
             ".config/autostart/org.example.Paint.desktop",
             ".config/unrelated/x",
         }) {
        home.file(entry, 10);
    }
    const InstalledApp paint{"/p", "Paint Studio", "org.example.Paint", {}, {}, Kind::flatpak};
    const InstalledApp pro{"/q", "Paint Pro", "org.example.Paint.Pro", {}, {}, Kind::flatpak};
    std::map<std::string, std::pair<std::string, Leftover::Match>> found;
    for (const auto& leftover : LeftoverSearch::forApp(home.str(), paint, {paint, pro}).run())
        found[leftover.path.substr(home.str().size() + 1)] = {leftover.location, leftover.match};

    using enum Leftover::Match;
    EXPECT_EQ(found, (std::map<std::string, std::pair<std::string, Leftover::Match>>{
                         {".config/org.example.Paint", {".config", exact}},
                         {".config/paint", {".config", possible}},
                         {".config/Paint Studio", {".config", possible}},
                         {".cache/org.example.Paint", {".cache", exact}},
                         {".local/share/org.example.paint.extra", {".local/share", exact}},
                         {".local/state/paint", {".local/state", possible}},
                         {".var/app/org.example.Paint", {".var/app", exact}},
                         {".config/autostart/org.example.Paint.desktop", {".config/autostart", exact}},
                     }));
}

TEST(LinuxVendorUninstallerTest, FindsOnlyAnUninstallerEntryCarryingTheNameKey) {
    TempDir root;
    root.write("apps/acme-uninstall.desktop", "[Desktop Entry]\n");
    root.write("apps/other-uninstall.desktop", "[Desktop Entry]\n");
    root.dir("apps/acme-uninstaller-folder.desktop");
    VendorUninstaller finder{std::make_shared<RealFileSystem>(), root / "none", root / "none", {root / "apps"}};
    const InstalledApp acme{root / "home/Acme", "Acme Studio", "acme", {}, {}, Kind::homeProgram};
    EXPECT_EQ(finder.find(acme), root / "apps/acme-uninstall.desktop");
    const InstalledApp viewer{root / "v", "Viewer", "viewer", {}, {}, Kind::system};
    EXPECT_FALSE(finder.find(viewer));
}

} // namespace
} // namespace sorvane
