/*
 * Exercises the discovery and switching of plug-ins against scripted command outcomes and
 * throwaway directory trees, so most cases depend on neither installed extensions nor real tools.
 * A fake tool returns one preset result and logs its arguments; the tests then compare both the
 * parsed records and the exact command that was issued. Pure parsing comes first, then folder
 * scans, then full scans that append folder results to the tool's listing. The last part repeats
 * this for shell extensions and file manager plug-ins, using a fixture that builds a user tree and
 * a system tree before each test.
 */
#include "scanning/ExtensionScanner.hpp"

#include <filesystem>

#include <gtest/gtest.h>

#include "tests/support/TempDir.hpp"

namespace sorvane {
namespace {

using testing::TempDir;
using Kind = MacExtension::Kind;
using State = MacExtension::State;

// Records the arguments it was given and answers with a fixed outcome.
class FakeTool final : public RegistryTool {
public:
    // Accepts either a SubprocessResult, meaning the command ran, or std::unexpected with an error
    // number, meaning it could not be started. Both convert implicitly to the parameter, which
    // lets tests pass either form directly.
    explicit FakeTool(std::expected<SubprocessResult, int> outcome) : outcome_(std::move(outcome)) {}
    // Logs the call before answering, so even a run that fails leaves a trace. An empty log
    // therefore proves that the code under test gave up before reaching the tool.
    std::expected<SubprocessResult, int> run(const std::vector<std::string>& arguments) const override {
        calls.push_back(arguments);
        return outcome_;
    }
    // Mutable because run is const and the tests hold their fakes as const objects. One inner
    // vector per run, in call order.
    mutable std::vector<std::vector<std::string>> calls;

private:
    std::expected<SubprocessResult, int> outcome_;
};

// A registry listing in the tool's shape: header lines, then tab-indented "key = value" fields.
constexpr std::string_view kListing = "Path = /stray/before/any/header\n"
                                      "+    com.example.widget(2.1)\n"
                                      "\t\tPath = /Applications/Tool.app/Contents/PlugIns/Widget.appex\n"
                                      "\t\tSDK = com.apple.widgetkit-extension\n"
                                      "\t\tDisplay Name = Tool Widget\n"
                                      "-    com.example.finder(1.0)\n"
                                      "\t\tPath = /Users/u/Apps/Sync.appex\n"
                                      "\t\tSDK = com.apple.FinderSync\n"
                                      "\t\tParent Bundle = /Users/u/Apps/Sync Host.app\n"
                                      "\t\tDisplay Name = (null)\n"
                                      "!    com.example.files\n"
                                      "\t\tPath = /Applications/Files.app/Contents/PlugIns/F.appex\n"
                                      "\t\tSDK = com.apple.fileprovider-nonui\n"
                                      "-    com.example.provider\n"
                                      "\t\tPath = /Applications/P.app/Contents/PlugIns/P.appex\n"
                                      "\t\tSDK = com.apple.fileprovider-ui\n"
                                      "=    com.example.beta(1)\n"
                                      "\t\tPath = /opt/ext/beta.appex\n"
                                      "\t\tDisplay Name = beta \n"
                                      "+    com.example.alpha(1)\n"
                                      "\t\tPath = /opt/ext/alpha.appex\n"
                                      "\t\tSDK = com.apple.services\n"
                                      "\t\tDisplay Name = Alpha\n"
                                      "+    com.apple.system(1)\n"
                                      "\t\tPath = /System/Library/Ext.appex\n"
                                      "+    com.apple.usr(1)\n"
                                      "\t\tPath = /usr/libexec/ext.appex\n"
                                      "+    com.apple.library(1)\n"
                                      "\t\tPath = /Library/Apple/ext.appex\n"
                                      "+    com.example.nopath(1)\n"
                                      "\t\tSDK = com.apple.Safari.extension\n"
                                      "+    (9)\n"
                                      "\t\tPath = /Applications/NoId.appex\n"
                                      "+    com.example.nofields(1)\n"
                                      "    \n" // blank: neither header nor field
                                      "+ x = y\n"
                                      "+    com.example.safari(3)\n"
                                      "\t\tPath = /Applications/S.app/Contents/PlugIns/S.appex\n"
                                      "\t\tSDK = com.apple.Safari.web-extension\n"
                                      "+    com.example.share(3)\n"
                                      "\t\tPath = /Applications/Share.appex\n"
                                      "\t\tSDK = com.apple.share-services\n"
                                      "+    com.example.ql(3)\n"
                                      "\t\tPath = /Applications/Q.app/Contents/PlugIns/Q.appex\n"
                                      "\t\tSDK = com.apple.quicklook.preview\n"
                                      "+    com.example.oldwidget(3)\n"
                                      "\t\tPath = /Applications/W.app/Contents/PlugIns/W.appex\n"
                                      "\t\tSDK = com.apple.widget-extension";

TEST(ExtensionScannerTest, ParsesRecordsSkipsSystemOnesAndSortsByKindThenName) {
    // Sixteen header lines go in and ten records come out. Dropped are the three under /System,
    // /usr and /Library/Apple, the one without a Path, the one whose identifier is empty before
    // "(9)", and the one without fields. The Path ahead of the first header belongs to no record,
    // and "+ x = y" has too few spaces to start one.
    const auto found = ExtensionScanner::parse(kListing);
    std::vector<std::string> order;
    for (const auto& extension : found) order.push_back(extension.identifier);
    // Kind decides first, so finder leads and the widgets close the list. Among the widgets,
    // com.example.oldwidget has no display name and comes before "Tool Widget"; plain byte order
    // of those two texts would put the capital T first, so a change to a case-sensitive comparison
    // of names would show up here.
    EXPECT_EQ(order, (std::vector<std::string>{"com.example.finder", "com.example.alpha", "com.example.beta",
                                               "com.example.files", "com.example.provider", "com.example.ql",
                                               "com.example.safari", "com.example.share",
                                               "com.example.oldwidget", "com.example.widget"}));

    const auto byId = [&](std::string_view id) {
        return *std::ranges::find_if(found, [&](const MacExtension& e) { return e.identifier == id; });
    };
    // The version in parentheses is cut from the identifier. No Parent Bundle is given, so the
    // host is taken from the path: /Applications/Tool.app/Contents/PlugIns/Widget.appex yields
    // /Applications/Tool.app.
    EXPECT_EQ(byId("com.example.widget"),
              (MacExtension{"com.example.widget", "Tool Widget",
                            "/Applications/Tool.app/Contents/PlugIns/Widget.appex", "/Applications/Tool.app",
                            Kind::widget, State::on}));
    // A display name of "(null)" counts as absent and the identifier takes its place. The path
    // lies in no .app folder, so the host can come only from the Parent Bundle field, whose value
    // contains a space and must be kept whole.
    EXPECT_EQ(byId("com.example.finder"),
              (MacExtension{"com.example.finder", "com.example.finder", "/Users/u/Apps/Sync.appex",
                            "/Users/u/Apps/Sync Host.app", Kind::finder, State::off}));
    // The file provider kind is what makes this fixed, not the "!" marker: the same marker on an
    // extension without such an SDK gives State::on in the header test below.
    EXPECT_EQ(byId("com.example.files").state, State::fixed);
    EXPECT_EQ(byId("com.example.provider").state, State::fixed); // whatever its marker
    // Covers the fallbacks together: no SDK gives Kind::other, a path outside any .app gives no
    // host, and "=" counts as on. The trailing space of the display name is part of the value and
    // survives.
    EXPECT_EQ(byId("com.example.beta"), (MacExtension{"com.example.beta", "beta ", "/opt/ext/beta.appex",
                                                      std::nullopt, Kind::other, State::on}));
    EXPECT_EQ(byId("com.example.safari").kind, Kind::safari);
    EXPECT_EQ(byId("com.example.share").kind, Kind::share);
    EXPECT_EQ(byId("com.example.ql").kind, Kind::quickLook);
    // This record ends the listing without a newline, so its kind is right only if the parser
    // reads an unterminated last line and still stores the record that is open at the end of the
    // input.
    EXPECT_EQ(byId("com.example.oldwidget").kind, Kind::widget);
}

TEST(ExtensionScannerTest, HeaderLinesNeedAMarkerAndThreeSpaces) {
    // Supplies the Path without which a record is dropped anyway, so an empty result can be blamed
    // on the header alone. The single leading space also shows that a field needs no tab
    // indentation.
    const auto one = [](std::string header) {
        return ExtensionScanner::parse(header + "\n Path = /Applications/E.appex\n");
    };
    EXPECT_EQ(one("+    com.example.ext(1.0)").at(0).state, State::on);
    EXPECT_EQ(one("+    com.example.ext(1.0)").at(0).identifier, "com.example.ext");
    EXPECT_EQ(one("-    com.example.ext(1.0)").at(0).state, State::off);
    EXPECT_EQ(one("!    com.example.ext(1.0)").at(0).state, State::on);
    EXPECT_EQ(one("=    com.example.ext(1.0)").at(0).state, State::on);
    // A blank in the marker column is accepted as well, and the trailing tab must not end up in
    // the identifier.
    EXPECT_EQ(one("     com.example.ext\t").at(0).identifier, "com.example.ext");
    EXPECT_EQ(one("+\t   com.example.ext").size(), 0u); // a tab is no indentation of a header
    EXPECT_EQ(one("*    com.example.ext").size(), 0u);  // no marker
    EXPECT_EQ(one("+  com.example.ext").size(), 0u);    // two spaces
    EXPECT_TRUE(ExtensionScanner::parse("").empty());
}

TEST(ExtensionScannerTest, ExtensionPointsMapToKinds) {
    const std::vector<std::pair<std::string_view, Kind>> cases{
        {"com.apple.Safari.content-blocker", Kind::safari},
        {"com.apple.safari.x", Kind::other},
        {"com.apple.FinderSync", Kind::finder},
        {"com.apple.FinderSync.x", Kind::other},
        {"com.apple.share-services", Kind::share},
        {"com.apple.quicklook.thumbnail", Kind::quickLook},
        {"com.apple.widgetkit-extension", Kind::widget},
        {"com.apple.widget-extension", Kind::widget},
        {"", Kind::other},
        {"com.example.anything", Kind::other},
    };
    // Near misses matter as much as hits: a lower-case "safari" or a suffix after "FinderSync"
    // falls back to Kind::other, while several endings after "com.apple.Safari." and
    // "com.apple.quicklook." share one kind. The streamed point names the failing row.
    for (const auto& [point, kind] : cases) EXPECT_EQ(ExtensionScanner::kindOf(point), kind) << point;
}

TEST(ExtensionScannerTest, ListsPluginBundlesOfBothLibraries) {
    TempDir root;
    const std::string home = root.dir("home");
    const std::string system = root.dir("system");
    root.dir("home/Library/QuickLook/Preview.qlgenerator");
    root.dir("home/Library/QuickLook/Other.bundle");
    root.dir("home/Library/PreferencePanes/Pane.prefPane");
    root.dir("home/Library/Spotlight/Import.MDIMPORTER"); // extension tests keep case
    root.dir("system/Library/QuickLook/Preview.qlgenerator");
    root.dir("system/Library/Internet Plug-Ins/Flash.plugin");
    root.dir("system/Library/Spotlight/Import.mdimporter");

    const auto found = ExtensionScanner::scanFolders(home, RealFileSystem(), system);
    std::vector<std::string> paths;
    // The temporary root differs between runs, so it is cut off and the expected paths can be
    // written as constants.
    for (const auto& extension : found) paths.push_back(extension.path.substr(root.str().size()));
    // The user's library precedes the system's, and within each the folders follow a fixed
    // sequence, not the alphabet: Spotlight comes before QuickLook, and Internet Plug-Ins last.
    // Other.bundle is missing because its extension does not suit the folder. The index-based
    // checks below rely on this order.
    EXPECT_EQ(paths, (std::vector<std::string>{
                         "/home/Library/PreferencePanes/Pane.prefPane",
                         "/home/Library/QuickLook/Preview.qlgenerator",
                         "/system/Library/Spotlight/Import.mdimporter",
                         "/system/Library/QuickLook/Preview.qlgenerator",
                         "/system/Library/Internet Plug-Ins/Flash.plugin",
                     }));
    const MacExtension& userPreview = found[1];
    // A bundle found in a folder has no registry record, so the identifier is its full file name,
    // the display name is that name without the extension, and the state is fixed.
    EXPECT_EQ(userPreview,
              (MacExtension{"Preview.qlgenerator", "Preview", home + "/Library/QuickLook/Preview.qlgenerator",
                            std::nullopt, Kind::quickLook, State::fixed}));
    EXPECT_TRUE(userPreview.isRemovable(home));
    // Same file name and kind as the user's copy, but it lies in the system library, so the
    // location alone makes the difference.
    EXPECT_FALSE(found[3].isRemovable(home));
    EXPECT_EQ(found[2].kind, Kind::spotlight);
    EXPECT_EQ(found[4].kind, Kind::internetPlugin);
}

TEST(ExtensionScannerTest, OnlyStandaloneFixedBundlesOfTheUsersLibraryAreRemovable) {
    const MacExtension bundle{
        "x.plugin",           "x",         "/home/u/Library/Internet Plug-Ins/x.plugin", std::nullopt,
        Kind::internetPlugin, State::fixed};
    EXPECT_TRUE(bundle.isRemovable("/home/u"));
    EXPECT_FALSE(bundle.isRemovable("/home/us"));
    // An on or off state means that a registry manages the extension, so its bundle must not be
    // offered for removal even though it lies in the user's library.
    for (const State state : {State::on, State::off}) {
        MacExtension registered = bundle;
        registered.state = state;
        EXPECT_FALSE(registered.isRemovable("/home/u"));
    }
    MacExtension hosted = bundle;
    hosted.parentApp = "/Applications/Host.app";
    EXPECT_FALSE(hosted.isRemovable("/home/u"));
    // The path is part of the id because file names repeat: the folder test above finds
    // Preview.qlgenerator in both libraries, and the identifier alone would merge the two.
    EXPECT_EQ(bundle.id(), "x.plugin|/home/u/Library/Internet Plug-Ins/x.plugin");
}

TEST(ExtensionScannerTest, SwitchingPassesAnArgumentVectorAndNeedsSuccess) {
    const FakeTool ok(SubprocessResult{0, "", "", false});
    // The identifier holds a space, a semicolon and a tilde on purpose. It must arrive as a single
    // element of the argument vector, unchanged, which would fail if the command were assembled as
    // one shell string.
    EXPECT_TRUE(ExtensionScanner::setEnabled("com.example.x; rm -rf ~", true, ok));
    EXPECT_TRUE(ExtensionScanner::setEnabled("com.example.x", false, ok));
    EXPECT_EQ(ok.calls, (std::vector<std::vector<std::string>>{{"-e", "use", "-i", "com.example.x; rm -rf ~"},
                                                               {"-e", "ignore", "-i", "com.example.x"}}));
    // Three ways to fail, each reported as plain false: a non-zero exit, a result with its last
    // flag set, and a tool that never started.
    EXPECT_FALSE(ExtensionScanner::setEnabled("x", true, FakeTool(SubprocessResult{1, "", "", false})));
    EXPECT_FALSE(ExtensionScanner::setEnabled("x", true, FakeTool(SubprocessResult{137, "", "", true})));
    EXPECT_FALSE(ExtensionScanner::setEnabled("x", true, FakeTool(std::unexpected(ENOENT))));
}

TEST(ExtensionScannerTest, ScanReadsTheListingThenTheFolders) {
    TempDir home;
    home.dir("Library/QuickLook/Mine.qlgenerator");
    const FakeTool tool(
        SubprocessResult{3, std::string(kListing), "", false}); // the exit status is not looked at
    const FakeTool noShell(std::unexpected(ENOENT));
    // Names a data folder that was not created and no system folders, so shell extensions and file
    // manager plug-ins add nothing and the count below stays exact.
    const ExtensionScanner::DataFolders data{home.str() + "/.local/share", {}};
    const auto found = ExtensionScanner::scan(home.str(), tool, RealFileSystem(), noShell, data);
    EXPECT_EQ(tool.calls, (std::vector<std::vector<std::string>>{{"-mAvvv"}}));
    // The one extra entry is the bundle from the home folder, appended after the sorted listing.
    // This has to be an ASSERT because back() on an empty vector is undefined.
    ASSERT_EQ(found.size(), ExtensionScanner::parse(kListing).size() + 1);
    EXPECT_EQ(found.back().identifier, "Mine.qlgenerator");

    // The second outcome carries the full listing but has its last flag set, and the text must be
    // thrown away. Compare the status 3 above, which is accepted: the flag decides, not the exit
    // status. In both cases the folders are still scanned.
    for (const auto& unavailable : {FakeTool(std::unexpected(ENOENT)),
                                    FakeTool(SubprocessResult{137, std::string(kListing), "", true})}) {
        const auto onlyFolders = ExtensionScanner::scan(home.str(), unavailable, RealFileSystem(), noShell, data);
        ASSERT_EQ(onlyFolders.size(), 1u);
        EXPECT_EQ(onlyFolders[0].identifier, "Mine.qlgenerator");
    }
}

TEST(ExtensionScannerTest, TheRealToolRunsWithATimeLimitAndIsMissingOnThisPlatform) {
    TempDir dir;
    const auto script = [&](std::string_view name, std::string_view body) {
        const std::string path = dir.write(name, "#!/bin/sh\n" + std::string(body) + "\n");
        // A freshly written file need not be executable, and the tool starts the script directly
        // by its path, so the execute bit has to be set first.
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
        return path;
    };
    // The doubled backslashes leave \n for the shell's printf to expand. The line sent to standard
    // error checks that error output does not spoil the listing.
    const std::string lister =
        script("lister", "printf '+    com.example.a(1)\\n Path = /opt/a.appex\\n'; echo oops >&2");
    const auto listed = ExtensionScanner::scan(dir.str(), SubprocessRegistryTool(lister), RealFileSystem(),
                                               FakeTool(std::unexpected(ENOENT)),
                                               ExtensionScanner::DataFolders{dir.str() + "/data", {}});
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].path, "/opt/a.appex");

    // The script's exit status is that of the bracket test: 0 if the four arguments match, 1
    // otherwise. Disabling sends "ignore" and succeeds; enabling sends "use" and so must be
    // reported as a failure.
    const std::string echoing = script("echoing", "[ \"$1 $2 $3 $4\" = \"-e ignore -i com.example.a\" ]");
    EXPECT_TRUE(ExtensionScanner::setEnabled("com.example.a", false, SubprocessRegistryTool(echoing)));
    EXPECT_FALSE(ExtensionScanner::setEnabled("com.example.a", true, SubprocessRegistryTool(echoing)));

    // With exec, sleep replaces the shell, so ending the started process ends the sleep too and no
    // child lingers with the output pipes open. The 100 millisecond limit is far below the 30
    // seconds, so only the time limit can end the call early.
    const std::string hanging = script("hanging", "exec sleep 30");
    EXPECT_FALSE(ExtensionScanner::setEnabled(
        "x", true, SubprocessRegistryTool(hanging, std::chrono::milliseconds(100))));

    // Linux has no plug-in registry: the tool cannot be started, so nothing is listed and nothing switches.
    ASSERT_FALSE(std::filesystem::exists(SubprocessRegistryTool::defaultExecutable));
    EXPECT_TRUE(ExtensionScanner::parse("").empty());
    EXPECT_FALSE(ExtensionScanner::setEnabled("com.example.a", true));
}

// A home with two shell extensions of the user's (one hiding the system's copy), one of the system's, a
// folder whose metadata names another uuid, one whose metadata nests without end, and the file managers'
// plug-ins.
class LinuxExtensionsTest : public ::testing::Test {
protected:
    LinuxExtensionsTest() {
        // Uses the uuid both as folder name and inside the metadata, so these entries agree with
        // themselves. The entry where the two differ is written by hand further down.
        const auto metadata = [&](const std::string& folder, const std::string& uuid, const std::string& name) {
            temp.write(folder + "/" + uuid + "/metadata.json",
                       R"({"uuid": ")" + uuid + R"(", "name": ")" + name + R"(", "shell-version": ["43"]})");
        };
        metadata("home/.local/share/gnome-shell/extensions", "dash@example.org", "Dash Tweaks");
        metadata("home/.local/share/gnome-shell/extensions", "apps-menu@gnome", "Apps Menu (mine)");
        metadata("usr/share/gnome-shell/extensions", "apps-menu@gnome", "Apps Menu");
        metadata("usr/share/gnome-shell/extensions", "clock@distro", "clock");
        temp.write("usr/share/gnome-shell/extensions/liar@x/metadata.json", R"({"uuid": "other@x"})");
        // Folder and metadata agree here, yet the leading dash would let a command line read the
        // uuid as an option. No test expects this entry in a listing.
        temp.write("usr/share/gnome-shell/extensions/-bad/metadata.json", R"({"uuid": "-bad"})");
        // Nested past any real description: passed over without building it.
        temp.write("home/.local/share/gnome-shell/extensions/deep@x/metadata.json",
                   R"({"uuid": "deep@x", "name": )" + std::string(500000, '[') + "}");
        temp.write("home/.local/share/nautilus-python/extensions/open-terminal.py", "import gi");
        temp.write("home/.local/share/nautilus-python/extensions/notes.txt", "");
        temp.write("home/.local/share/kio/servicemenus/compress.desktop", "[Desktop Entry]");
        temp.write("home/.local/share/nemo/actions/sample.nemo_action", "[Nemo Action]");
        data = {temp.str() + "/home/.local/share", {temp.str() + "/usr/share"}};
    }

    TempDir temp;
    ExtensionScanner::DataFolders data;
};

TEST_F(LinuxExtensionsTest, ShellExtensionsTakeTheirStateFromTheToolAndFileManagerPluginsAreFixed) {
    // The answer holds one uuid per line. apps-menu@gnome is left out, which is what makes it off
    // in the expected list, while the other two are on.
    const FakeTool shell(SubprocessResult{0, "dash@example.org\nclock@distro\n", "", false});
    const FakeTool noRegistry(std::unexpected(ENOENT));
    const auto found = ExtensionScanner::scan(temp.str() + "/home", noRegistry, RealFileSystem(), shell, data);
    EXPECT_EQ(shell.calls, (std::vector<std::vector<std::string>>{{"list", "--enabled"}}));

    const std::string user = data.home + "/gnome-shell/extensions/";
    const std::string system = temp.str() + "/usr/share/gnome-shell/extensions/";
    const auto shellExtension = [](std::string uuid, std::string name, std::string path, State state) {
        return MacExtension{std::move(uuid), std::move(name),   std::move(path), std::nullopt,
                            Kind::other,     state, MacExtension::Switcher::shellExtensions};
    };
    // Shell extensions come first, by name without regard to case: "clock" stands before "Dash
    // Tweaks", which byte order would reverse. The user's apps-menu@gnome hides the system copy,
    // so it appears once, with the user's name and path. File manager plug-ins follow in folder
    // order, and notes.txt is passed over.
    const std::vector<MacExtension> expected{
        shellExtension("apps-menu@gnome", "Apps Menu (mine)", user + "apps-menu@gnome", State::off),
        shellExtension("clock@distro", "clock", system + "clock@distro", State::on),
        shellExtension("dash@example.org", "Dash Tweaks", user + "dash@example.org", State::on),
        {"open-terminal.py", "open-terminal", data.home + "/nautilus-python/extensions/open-terminal.py",
         std::nullopt, Kind::finder, State::fixed},
        {"compress.desktop", "compress", data.home + "/kio/servicemenus/compress.desktop", std::nullopt,
         Kind::finder, State::fixed},
        {"sample.nemo_action", "sample", data.home + "/nemo/actions/sample.nemo_action", std::nullopt,
         Kind::finder, State::fixed},
    };
    EXPECT_EQ(found, expected);

    // Without a shell to ask, the extensions are shown but cannot be switched.
    for (const auto& noAnswer : {FakeTool(std::unexpected(ENOENT)), FakeTool(SubprocessResult{1, "", "", false}),
                                 FakeTool(SubprocessResult{0, "clock@distro\n", "", true})}) {
        // The third outcome exits with 0 and names clock@distro, but its last flag is set, so even
        // that entry stays fixed: a partly usable answer counts as none.
        const auto listed = ExtensionScanner::scanShellExtensions(data, noAnswer, RealFileSystem());
        ASSERT_EQ(listed.size(), 3u);
        for (const auto& extension : listed) EXPECT_EQ(extension.state, State::fixed) << extension.identifier;
    }
    // Neither folder nor tool: nothing, and the tool is not asked.
    const FakeTool unasked(SubprocessResult{0, "", "", false});
    EXPECT_TRUE(ExtensionScanner::scanShellExtensions({temp.str() + "/none", {}}, unasked, RealFileSystem()).empty());
    EXPECT_TRUE(unasked.calls.empty());
}

TEST_F(LinuxExtensionsTest, OnlyPluginsDirectlyInTheUsersPluginFoldersHaveAFolderToBeTrashedFrom) {
    const std::string home = temp.str() + "/home";
    const auto found = ExtensionScanner::scanFileManagerFolders(data.home, RealFileSystem());
    ASSERT_EQ(found.size(), 3u);
    // Derives the containing folder from the path and returns it only if it is one of the user's
    // known plug-in folders, so a caller gets a folder or nothing.
    EXPECT_EQ(found[0].pluginFolder(home, data.home), data.home + "/nautilus-python/extensions");
    const MacExtension library{"x.plugin", "x", home + "/Library/Internet Plug-Ins/x.plugin", std::nullopt,
                               Kind::internetPlugin, State::fixed};
    EXPECT_EQ(library.pluginFolder(home, data.home), home + "/Library/Internet Plug-Ins");

    const auto withPath = [&](std::string path) {
        MacExtension extension = found[0];
        extension.path = std::move(path);
        return extension;
    };
    // The first path begins with a genuine plug-in folder, but its three ".." steps climb to
    // .local, so it really means home/.local/.bashrc; comparing prefixes would accept it. The
    // others are one level too deep, one level too high, in the system tree, and relative.
    for (const auto& path : {data.home + "/nautilus-python/extensions/../../../.bashrc",
                             data.home + "/nautilus-python/extensions/sub/deeper.py",
                             data.home + "/nautilus-python/x.py", temp.str() + "/usr/share/nemo/actions/a.nemo_action",
                             std::string("relative/nemo/actions/a.nemo_action")}) {
        EXPECT_EQ(withPath(path).pluginFolder(home, data.home), std::nullopt) << path;
    }
    // Location is not enough: an entry that can be switched, or one with a host app, gets no
    // folder even where its path qualifies. isRemovable draws the same line.
    MacExtension switchable = found[0];
    switchable.state = State::on;
    EXPECT_EQ(switchable.pluginFolder(home, data.home), std::nullopt);
    MacExtension hosted = library;
    hosted.parentApp = "/Applications/Host.app";
    EXPECT_EQ(hosted.pluginFolder(home, data.home), std::nullopt);
}

TEST(ExtensionScannerTest, ShellExtensionsSwitchByAValidatedUuidAsOneArgument) {
    const FakeTool ok(SubprocessResult{0, "", "", false});
    EXPECT_TRUE(ExtensionScanner::setShellExtensionEnabled("dash@example.org", true, ok));
    EXPECT_TRUE(ExtensionScanner::setShellExtensionEnabled("dash@example.org", false, ok));
    EXPECT_EQ(ok.calls, (std::vector<std::vector<std::string>>{{"enable", "dash@example.org"},
                                                               {"disable", "dash@example.org"}}));
    for (const std::string& uuid : std::vector<std::string>{"", "-h", "--quiet", ".hidden", "a..b", "a b", "a;reboot", "a/b",
                                   std::string(201, 'a')}) {
        const FakeTool unused(SubprocessResult{0, "", "", false});
        EXPECT_FALSE(ExtensionScanner::setShellExtensionEnabled(uuid, true, unused)) << uuid;
        EXPECT_TRUE(unused.calls.empty()) << uuid;
    }
    // The uuid is valid here, so the failure comes from the tool itself: a non-zero exit first,
    // then a tool that cannot be started.
    EXPECT_FALSE(ExtensionScanner::setShellExtensionEnabled("a@b", true, FakeTool(SubprocessResult{2, "", "", false})));
    EXPECT_FALSE(ExtensionScanner::setShellExtensionEnabled("a@b", true, FakeTool(std::unexpected(ENOENT))));
}

} // namespace
} // namespace sorvane
