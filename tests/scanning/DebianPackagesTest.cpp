/*
 * Exercises how Debian package records decide which applications are held, how big they are and
 * which names lead to their leftover data. Fixtures write dpkg's status, its file lists and apt's
 * marks under a temporary root; DebianPackages::load reads that root and then answers questions
 * about names and paths. Two tests go on through AppInventory, which joins desktop entries with
 * packages and needs packageRoot set before it lists applications. The expectations rest on the
 * exact records written here, so a changed dependency can shift the hold of several packages.
 */
#include "scanning/DebianPackages.hpp"

#include <filesystem>
#include <map>

#include <gtest/gtest.h>

#include "scanning/AppInventory.hpp"
#include "tests/support/TempDir.hpp"

namespace sorvane {
namespace {

using testing::TempDir;
using Hold = AppPackage::Hold;
namespace fs = std::filesystem;

// A Debian desktop's package state below a fixture root: dpkg's status and file lists, apt's marks.
class DebianFixture {
public:
    DebianFixture() {
        // The Depends lines drive many of the results. gimp-help-en names "gimp:any (>= 2.10)",
        // where both the qualifier and the version have to come off before it counts as a
        // dependent of gimp. help-viewer accepts either of two browsers and also www-browser, a
        // virtual name that both provide. nautilus is named by gnome-core but has no record, and
        // gone-app has a record whose state says it was removed.
        root.write("var/lib/dpkg/status", R"(Package: firefox-esr
Status: install ok installed
Priority: optional
Section: web
Installed-Size: 301027
Architecture: amd64
Version: 153.9.0esr-1~deb12u1
Provides: gnome-www-browser, www-browser
Depends: libc6 (>= 2.34), libgtk-3-0 (>= 3.13.7)
Description: Mozilla Firefox web browser - Extended Support Release (ESR)
 Firefox ESR is a powerful, extensible web browser with support for modern
 web application technologies.

Package: epiphany-browser
Status: install ok installed
Priority: optional
Section: gnome
Installed-Size: 4873
Provides: gnome-www-browser, www-browser
Depends: libc6 (>= 2.34)

Package: help-viewer
Status: install ok installed
Priority: optional
Section: doc
Installed-Size: 120
Depends: firefox-esr | epiphany-browser, www-browser

Package: vlc
Status: install ok installed
Priority: optional
Section: video
Installed-Size: 208
Source: vlc (3.0.21-0+deb12u1)
Depends: vlc-bin (= 3.0.21-0+deb12u1), vlc-plugin-base (= 3.0.21-0+deb12u1)

Package: vlc-bin
Status: install ok installed
Priority: optional
Section: video
Installed-Size: 190
Source: vlc
Depends: libc6 (>= 2.34)

Package: gimp
Status: install ok installed
Priority: optional
Section: graphics
Installed-Size: 20311
Depends: libc6 (>= 2.34)

Package: gimp-help-en
Status: install ok installed
Priority: optional
Section: doc
Installed-Size: 97011
Depends: gimp:any (>= 2.10)

Package: task-gnome-desktop
Status: install ok installed
Priority: optional
Section: tasks
Installed-Size: 6
Depends: task-desktop, gnome-core
Recommends: gnome

Package: gnome-core
Status: install ok installed
Priority: optional
Section: gnome
Installed-Size: 13
Depends: gnome-calculator (>= 43), nautilus

Package: gnome-calculator
Status: install ok installed
Priority: optional
Section: gnome
Installed-Size: 8911

Package: evince
Status: install ok installed
Priority: optional
Section: gnome
Installed-Size: 2947

Package: nano
Status: install ok installed
Priority: important
Section: editors
Installed-Size: 2752

Package: coreutils
Essential: yes
Status: install ok installed
Priority: required
Section: utils
Installed-Size: 18062

Package: gone-app
Status: deinstall ok config-files
Priority: optional
Section: misc
Installed-Size: 50
)");
        // A value of 1 marks a package that came in as a dependency, 0 one that was asked for, so
        // being listed here means nothing by itself; vlc checks that. A package without a record,
        // such as firefox-esr, is not automatic either.
        root.write("var/lib/apt/extended_states", R"(Package: vlc-bin
Architecture: amd64
Auto-Installed: 1

Package: evince
Architecture: amd64
Auto-Installed: 1

Package: vlc
Architecture: amd64
Auto-Installed: 0
)");
        // dpkg lists folders as well as files. The mozilla folder is the one that relatedNames has
        // to pick out from among folders that many packages share.
        list("firefox-esr", {"/etc", "/etc/firefox-esr", "/etc/firefox-esr/firefox-esr.js", "/usr/lib/firefox-esr",
                             "/usr/lib/firefox-esr/firefox-esr", "/usr/share/applications",
                             "/usr/share/applications/firefox-esr.desktop", "/usr/share/doc/firefox-esr/copyright",
                             "/usr/share/icons/hicolor/48x48/apps/firefox-esr.png", "/usr/share/mozilla",
                             "/usr/share/mozilla/extensions",
                             "/usr/share/mozilla/extensions/{ec8030f7-c20a-464f-9b0e-13a3a9e97384}"});
        list("vlc", {"/usr/share/applications/vlc.desktop", "/usr/share/doc/vlc/copyright"});
        list("vlc-bin", {"/usr/bin/vlc"});
        list("gimp", {"/usr/share/applications/gimp.desktop", "/usr/share/gimp/2.0/tips/gimp-tips.xml"});
        // The list's file name carries an architecture while the status record does not, so the
        // suffix has to come off for the two to meet under gnome-calculator.
        list("gnome-calculator:amd64", {"/usr/share/applications/org.gnome.Calculator.desktop"});
        list("evince", {"/usr/share/applications/org.gnome.Evince.desktop"});
        list("epiphany-browser", {"/usr/share/applications/org.gnome.Epiphany.desktop", "/usr/share/shared.desktop"});
        list("help-viewer", {"/usr/share/shared.desktop"});
        list("gone-app", {"/usr/share/applications/gone.desktop"});
    }

    // Writes the list alone and creates none of the files it names. A test that needs an entry or
    // a program on disk calls entry() as well.
    void list(const std::string& name, std::initializer_list<std::string_view> paths) const {
        std::string text = "/.\n";
        for (const auto path : paths) text.append(path).push_back('\n');
        root.write("var/lib/dpkg/info/" + name + ".list", text);
    }

    // A desktop entry below the root that starts the root's `program`.
    std::string entry(const std::string& id, const std::string& name, const std::string& program) const {
        // Dropping the leading slash puts the program below the root. The full path that write
        // returns then goes into Exec, so the entry does not start a program of the host.
        const std::string executable = root.write(program.substr(1), "#!/bin/sh\n");
        fs::permissions(executable, fs::perms::owner_all);
        return root.write("usr/share/applications/" + id + ".desktop",
                          "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=" + executable +
                              " %U\n");
    }

    TempDir root;
};

TEST(DebianPackagesTest, HoldsWhatTheSystemTheDesktopOrAnotherPackageStandsOn) {
    const DebianFixture fixture;
    const auto packages = DebianPackages::load(fixture.root.path());
    // Where several reasons apply, one wins: vlc needs vlc-bin, yet the automatic mark decides and
    // no holder is named; coreutils is also of required priority, yet counts as essential. A
    // desktop hold names gnome-core both for gnome-calculator, on which it depends, and for
    // itself. Holds that come from a package's own record or mark leave the holders empty.
    const std::vector<std::tuple<std::string, Hold, std::vector<std::string>>> cases{
        {"vlc", Hold::none, {}},         // the user's, and only apt's "0" mark
        {"firefox-esr", Hold::none, {}}, // help-viewer takes either browser, and both are there
        {"gimp", Hold::neededBy, {"gimp-help-en"}},
        {"vlc-bin", Hold::automatic, {}},
        {"evince", Hold::automatic, {}},
        {"gnome-calculator", Hold::desktop, {"gnome-core"}},
        {"gnome-core", Hold::desktop, {"gnome-core"}},
        {"task-gnome-desktop", Hold::desktop, {"task-gnome-desktop"}},
        {"nano", Hold::priority, {}},
        {"coreutils", Hold::essential, {}},
    };
    for (const auto& [name, hold, holders] : cases) {
        const auto described = packages.describe(name);
        ASSERT_TRUE(described) << name;
        EXPECT_EQ(described->hold, hold) << name;
        EXPECT_EQ(described->holders, holders) << name;
    }
    EXPECT_FALSE(packages.describe("gone-app")); // only its configuration files are left
    EXPECT_FALSE(packages.describe("nautilus")); // named, never installed
    // Installed-Size counts KiB, so 301027 becomes 301027 * 1024 = 308,251,648 bytes.
    EXPECT_EQ(packages.find("firefox-esr")->installedSize, ByteCount{301027 * 1024});
    EXPECT_EQ(packages.find("vlc-bin")->source, "vlc");
}

TEST(DebianPackagesTest, ADependentHoldsInEveryStateWhereItsFilesMayBeThere) {
    // The third word of Status is the package's state, and it decides. "reinstreq" in the second
    // word changes nothing: half-installed still holds.
    const std::vector<std::pair<std::string, bool>> cases{
        {"install ok installed", true},      {"install ok unpacked", true},
        {"install ok half-configured", true}, {"install reinstreq half-installed", true},
        {"install ok triggers-pending", true}, {"install ok triggers-awaited", true},
        {"deinstall ok config-files", false}, {"purge ok not-installed", false},
    };
    for (const auto& [status, holds] : cases) {
        TempDir root;
        // The status under test goes into the dependent, so tidyup itself stays installed
        // throughout and just its hold changes. The empty line between the two records is what
        // separates them.
        root.write("var/lib/dpkg/status", "Package: tidyup\nStatus: install ok installed\nPriority: optional\n\n"
                                          "Package: tidyup-plugins\nStatus: " + status + "\nDepends: tidyup\n");
        const auto packages = DebianPackages::load(root.path());
        const auto described = packages.describe("tidyup");
        ASSERT_TRUE(described) << status;
        EXPECT_EQ(described->hold, holds ? Hold::neededBy : Hold::none) << status;
        EXPECT_EQ(described->holders, holds ? std::vector<std::string>{"tidyup-plugins"} : std::vector<std::string>{})
            << status;
        // A package that is not configured is no installed package of its own: it waits for dpkg.
        const auto plugins = packages.describe("tidyup-plugins");
        // describe and find differ on unfinished packages. For "install ok unpacked", describe
        // gives a value whose hold is unfinished while find gives null; for "deinstall ok
        // config-files" both come back empty.
        ASSERT_EQ(plugins.has_value(), holds) << status;
        if (plugins) {
            // The space before "installed" matters: without it "half-installed" would also pass as
            // fully installed, and so would "not-installed" in the check of find below.
            EXPECT_EQ(plugins->hold, status.ends_with(" installed") ? Hold::none : Hold::unfinished) << status;
        }
        EXPECT_EQ(packages.find("tidyup-plugins") != nullptr, status.ends_with(" installed")) << status;
    }
}

TEST(DebianPackagesTest, OwnerIsTheOneInstalledPackageThatListsThePath) {
    const DebianFixture fixture;
    const auto packages = DebianPackages::load(fixture.root.path());
    // owner takes a path as it lies on disk, root included, while the lists hold it as seen from
    // the root.
    const auto at = [&](std::string_view path) { return fixture.root / path; };
    EXPECT_EQ(packages.owner(at("usr/share/applications/vlc.desktop")), "vlc");
    EXPECT_EQ(packages.owner(at("usr/share/applications/org.gnome.Calculator.desktop")), "gnome-calculator");
    // An ambiguous path gets no owner, since picking either package could tie the entry to the
    // wrong one.
    EXPECT_EQ(packages.owner(at("usr/share/shared.desktop")), std::nullopt);             // two owners
    EXPECT_EQ(packages.owner(at("usr/share/applications/gone.desktop")), std::nullopt);  // not installed
    EXPECT_EQ(packages.owner(at("usr/share/applications/mine.desktop")), std::nullopt);  // nobody's
    EXPECT_EQ(packages.owner("/usr/share/applications/vlc.desktop"), std::nullopt);      // outside the root

    // A root without any dpkg data still loads; it simply owns nothing.
    TempDir empty;
    EXPECT_EQ(DebianPackages::load(empty.path()).owner(empty / "usr/share/applications/vlc.desktop"), std::nullopt);
}

TEST(DebianPackagesTest, RelatedNamesAreTheSourceAndTheFoldersOfItsOwnFiles) {
    const DebianFixture fixture;
    const auto packages = DebianPackages::load(fixture.root.path());
    // Not "applications", "doc" or "icons", which every package uses, nor its own name again.
    EXPECT_EQ(packages.describe("firefox-esr")->relatedNames, std::vector<std::string>{"mozilla"});
    // This name comes from the Source field, as the package's list holds nothing but /usr/bin/vlc.
    EXPECT_EQ(packages.describe("vlc-bin")->relatedNames, std::vector<std::string>{"vlc"});
    // The Source field reads "vlc (3.0.21-0+deb12u1)". The version has to be cut off before the
    // comparison, or the package's own name would come back as a related one.
    EXPECT_EQ(packages.describe("vlc")->relatedNames, std::vector<std::string>{});
}

// Which package an entry's application is: the one its program comes in when that one brings the entry's
// package along (an editor whose entry lies in its common files), never a tool the entry only runs; and a
// package dpkg has not finished, listed with its size and held until it has.
TEST(DebianPackagesTest, AnEntrysApplicationIsThePackageOfItsProgramWhenThatStandsOnTheEntrysOwn) {
    TempDir root;
    // vim depends on vim-common, which owns the entries, so the program's package brings the
    // entry's along and is chosen. tidyup is the other way round: its entry runs python3, whose
    // package does not depend on tidyup, so the entry's own package stays.
    root.write("var/lib/dpkg/status",
               "Package: vim\nStatus: install ok installed\nPriority: optional\nInstalled-Size: 3788\n"
               "Depends: vim-common (= 2:9.0.1378-2), vim-runtime (= 2:9.0.1378-2), libc6 (>= 2.34)\n\n"
               "Package: vim-common\nStatus: install ok installed\nPriority: optional\nInstalled-Size: 251\n\n"
               "Package: python3-minimal\nStatus: install ok installed\nPriority: optional\nInstalled-Size: 143\n\n"
               "Package: tidyup\nStatus: install ok installed\nPriority: optional\nInstalled-Size: 90\n"
               "Depends: python3-minimal\n\n"
               "Package: notetaker\nStatus: install ok half-configured\nPriority: optional\nInstalled-Size: 5120\n");
    // Writes a package's list and also creates the files it names, so that programs exist where
    // the entries look for them.
    const auto owns = [&](const std::string& package, const std::vector<std::string>& files) {
        std::string list = "/.\n";
        for (const auto& file : files) list += file + "\n";
        root.write("var/lib/dpkg/info/" + package + ".list", list);
        for (const auto& file : files) {
            // symlink_status looks at the link itself, so an existing link is left alone even if
            // its target is absent. vim.desktop is written before vim-common's list and is kept
            // here, whereas view.desktop begins as a stub script and is replaced by the entry call
            // after it.
            if (fs::exists(fs::symlink_status(root / file.substr(1)))) continue;
            fs::permissions(root.write(file.substr(1), "#!/bin/sh\n"), fs::perms::owner_all);
        }
    };
    const auto entry = [&](const std::string& id, const std::string& keys) {
        return root.write("usr/share/applications/" + id + ".desktop",
                          "[Desktop Entry]\nType=Application\nName=" + id + "\n" + keys);
    };
    // The alternatives system's links; dpkg makes them absolute, which are read below the root.
    owns("vim", {"/usr/bin/vim.basic"});
    fs::create_directories(root / "etc/alternatives");
    fs::create_symlink("../../usr/bin/vim.basic", root / "etc/alternatives/vim");
    fs::create_symlink("../../etc/alternatives/vim", root / "usr/bin/vim");
    // Followed plainly, these absolute targets would leave the root for the host's own /etc and
    // /usr/bin. The relative links for vim stay inside the root by themselves.
    fs::create_symlink("/usr/bin/vim.basic", root / "etc/alternatives/view");
    fs::create_symlink("/etc/alternatives/view", root / "usr/bin/view");
    owns("python3-minimal", {"/usr/bin/python3"});
    owns("tidyup", {"/usr/share/applications/tidyup.desktop", "/usr/share/tidyup/tidyup.py"});
    owns("notetaker", {"/usr/share/applications/notetaker.desktop", "/usr/bin/notetaker"});
    const std::string vim = entry("vim", "TryExec=vim\nExec=vim %F\nTerminal=true\n");
    const std::string tidyup = entry("tidyup", "Exec=python3 /usr/share/tidyup/tidyup.py\n");
    const std::string notetaker = entry("notetaker", "Exec=notetaker\n");
    owns("vim-common", {"/usr/share/applications/vim.desktop", "/usr/share/applications/view.desktop"});
    const std::string view = entry("view", "Exec=/usr/bin/view -R %F\n");

    const auto packages = DebianPackages::load(root.path());
    // No list names /usr/bin/vim. The links have to be followed to vim.basic, which is in vim's
    // list, before a package can be found.
    EXPECT_EQ(packages.appPackage(vim), "vim");
    EXPECT_EQ(packages.appPackage(view), "vim");
    EXPECT_EQ(packages.appPackage(tidyup), "tidyup");
    EXPECT_EQ(packages.appPackage(notetaker), "notetaker");
    EXPECT_EQ(packages.appPackage(root / "usr/share/applications/nobody.desktop"), std::nullopt);

    TempDir home;
    // The entries come from the root's usr/share, and the search path holds the root's usr/bin
    // alone, so bare names such as vim and python3 are not looked up among the host's programs.
    AppInventory inventory(home.str(), std::vector<std::string>{},
                           DesktopApplications{home.str(), home / ".local/share", {root / "usr/share"},
                                               {root / "usr/bin"}, {}});
    // Has to be set before applications() is called, so that the entries are matched against the
    // records written above.
    inventory.packageRoot = root.path();
    std::map<std::string, InstalledApp> byId;
    for (auto& app : inventory.applications(true)) byId.emplace(app.bundleIdentifier, std::move(app));
    // Sizes come from Installed-Size and not from the few bytes of the stub files. For vim that is
    // the 3788 KiB of the chosen package, not the 251 of vim-common, which owns the entry.
    const struct {
        const char* id;
        const char* package;
        std::int64_t kib;
        Hold hold;
    } cases[] = {
        {"vim", "vim", 3788, Hold::none},
        {"tidyup", "tidyup", 90, Hold::none},
        {"notetaker", "notetaker", 5120, Hold::unfinished},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        ASSERT_TRUE(byId.contains(c.id));
        const InstalledApp& app = byId.at(c.id);
        EXPECT_EQ(app.kind, InstalledApp::Kind::package);
        ASSERT_TRUE(app.package);
        EXPECT_EQ(app.package->name, c.package);
        EXPECT_EQ(app.size, ByteCount{c.kib * 1024});
        EXPECT_EQ(app.package->hold, c.hold);
        // Protection follows from the hold: here a package dpkg has not finished is protected,
        // just as one that others need would be.
        EXPECT_EQ(app.isProtected(), c.hold != Hold::none);
    }
}

// The applications of the fixture's entries, packaged or not, and what their leftovers are in a home with
// the data these programs really write beside the desktop's own.
TEST(DebianPackagesTest, PackagedApplicationsAreSizedHeldAndFindTheirDataByPackageNames) {
    const DebianFixture fixture;
    fixture.entry("firefox-esr", "Firefox ESR", "/usr/lib/firefox-esr/firefox-esr");
    // /usr/bin/vlc is in vlc-bin's list, but vlc-bin does not depend on vlc, so the application
    // remains the entry's own package. That is why 208 KiB is expected below and not 190.
    fixture.entry("vlc", "VLC media player", "/usr/bin/vlc");
    fixture.entry("org.gnome.Calculator", "Calculator", "/usr/bin/gnome-calculator");
    fixture.entry("mine", "Mine", "/usr/local/bin/mine");
    TempDir home;
    // Besides the data of the two programs there are decoys: folders the desktop shares, another
    // program's settings, and Documents/mozilla, which has a matching name but lies outside the
    // folders searched for leftovers.
    for (const std::string_view file :
         {".config/mozilla/firefox/k3xq0v1b.default-esr/places.sqlite",
          ".cache/mozilla/firefox/k3xq0v1b.default-esr/cache2/index", ".config/vlc/vlcrc",
          ".local/share/vlc/ml.xspf", ".config/dconf/user", ".config/gtk-3.0/bookmarks",
          ".config/libreoffice/4/user/registrymodifications.xcu", "Documents/mozilla/notes.txt"}) {
        home.file(file, 100);
    }

    AppInventory inventory(
        home.str(), std::vector<std::string>{},
        DesktopApplications{home.str(), home / ".local/share", {fixture.root / "usr/share"}, {}, {}});
    inventory.packageRoot = fixture.root.path();
    // Has to outlive byId, which keeps pointers into it, and is handed to the leftover search as
    // the list of installed applications.
    const auto apps = inventory.applications(true);
    std::map<std::string, const InstalledApp*> byId;
    for (const auto& app : apps) byId[app.bundleIdentifier] = &app;
    // Four entries were written. Those that a package merely lists, such as Evince's, have no file
    // on disk and give no application.
    ASSERT_EQ(byId.size(), 4u);

    const InstalledApp& vlc = *byId.at("vlc");
    EXPECT_EQ(vlc.kind, InstalledApp::Kind::package);
    // The path of a packaged application is its desktop entry, not the program that the entry
    // starts.
    EXPECT_EQ(vlc.path, fixture.root / "usr/share/applications/vlc.desktop");
    EXPECT_EQ(vlc.size, ByteCount{208 * 1024});
    EXPECT_FALSE(vlc.isProtected());
    EXPECT_TRUE(byId.at("org.gnome.Calculator")->isProtected());
    EXPECT_EQ(byId.at("org.gnome.Calculator")->package->hold, Hold::desktop);
    // No list names this entry or its program, so it counts as a system application of unknown
    // size, which is given as zero.
    EXPECT_EQ(byId.at("mine")->kind, InstalledApp::Kind::system);
    EXPECT_EQ(byId.at("mine")->size, ByteCount::zero);

    const auto leftoverNames = [&](const InstalledApp& app) {
        std::map<std::string, Leftover::Match> found;
        // Cuts off the home folder and the slash after it, which leaves keys such as
        // ".config/vlc".
        for (const auto& leftover : inventory.leftovers(app, apps))
            found[leftover.path.substr(home.str().size() + 1)] = leftover.match;
        return found;
    };
    // A desktop id of three letters is too short to search by; its package's name is not.
    EXPECT_EQ(leftoverNames(vlc),
              (std::map<std::string, Leftover::Match>{{".config/vlc", Leftover::Match::exact},
                                                      {".local/share/vlc", Leftover::Match::exact}}));
    // These folders are found by the related name mozilla, which other programs may share, so they
    // are possible matches and not exact ones like those of vlc. The folder directly below .config
    // or .cache is reported, not the profile deeper inside.
    EXPECT_EQ(leftoverNames(*byId.at("firefox-esr")),
              (std::map<std::string, Leftover::Match>{{".cache/mozilla", Leftover::Match::possible},
                                                      {".config/mozilla", Leftover::Match::possible}}));
}

} // namespace
} // namespace sorvane
