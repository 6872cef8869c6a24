/*
 * Writes launchd jobs, desktop entries and systemd units into a temporary folder, scans them and
 * checks the resulting items with their program, status and links. A table stands in for the
 * signature check, so the answer for a program is fixed by the test. Status depends on scope, on
 * whether the program exists and on that answer. Two fixtures share this pattern, one for property
 * lists and one for a Linux layout. Further tests take away access rights, swap files for FIFOs
 * during scans and filter finished lists.
 */
#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "core/XdgHomes.hpp"
#include "scanning/PropertyList.hpp"
#include "scanning/StartupItemScanner.hpp"
#include "scanning/StartupItems.hpp"
#include "tests/scanning/UnitCases.hpp"
#include "tests/support/AsNobody.hpp"
#include "tests/support/TempDir.hpp"

namespace sorvane {
namespace {

using testing::TempDir;
using Scope = StartupItem::Scope;
using Status = StartupItem::Status;
using Trust = SigningInfo::Trust;
namespace fs = std::filesystem;

// Answers from a table; anything not in it is unsigned. Records what it was asked.
class TableInspector final : public CodeSignatureInspecting {
public:
    explicit TableInspector(std::map<std::string, SigningInfo> answers = {}) : answers_(std::move(answers)) {}

    SigningInfo inspect(const std::string& path) const override {
        // inspect is const and may be called from several threads, so the record is mutable and
        // guarded.
        const std::lock_guard lock(mutex_);
        asked_.push_back(path);
        const auto found = answers_.find(path);
        return found != answers_.end() ? found->second
                                       : SigningInfo{Trust::unsigned_, std::nullopt, std::nullopt};
    }
    // Returns a copy taken under the lock, which stays valid while further calls add to the
    // record.
    [[nodiscard]] std::vector<std::string> asked() const {
        const std::lock_guard lock(mutex_);
        return asked_;
    }

private:
    std::map<std::string, SigningInfo> answers_;
    mutable std::mutex mutex_;
    mutable std::vector<std::string> asked_;
};

PropertyList job(PropertyList::Dictionary entries) {
    return PropertyList(std::move(entries));
}

// Builds an array of strings alone; the test that needs a mixed array writes it out by hand.
PropertyList arguments(std::initializer_list<std::string> texts) {
    PropertyList::Array array;
    for (const auto& text : texts) array.emplace_back(text);
    return PropertyList(std::move(array));
}

class StartupItemScannerTest : public ::testing::Test {
protected:
    StartupItemScannerTest() {
        tool = temp.write("bin/tool", "#!/bin/sh\n");
        vendorDaemon = temp.write("opt/vendor/daemon", "x");
        vendorAgent = temp.write("opt/vendor/agent", "x");
        // "bin/removed" is never created, so this link leads nowhere, and the plain path serves as
        // a missing program too.
        fs::create_symlink(temp / "bin/removed", temp / "bin/dangling");
    }

    // Returns the full path of the new file, which the tests expect to find again in the item. The
    // content is XML unless binary is asked for.
    std::string write(const std::string& relative, const PropertyList& plist, bool binary = false) const {
        return temp.write(relative, binary ? plist.binary() : plist.xml());
    }

    // "absent" is never created: a folder that does not exist has to be passed over without
    // disturbing the scan of the others.
    [[nodiscard]] std::vector<StartupItemScanner::Directory> folders() const {
        return {{temp / "home/Library/LaunchAgents", Scope::userAgent},
                {temp / "absent", Scope::systemAgent},
                {temp / "Library/LaunchAgents", Scope::systemAgent},
                {temp / "Library/LaunchDaemons", Scope::systemDaemon}};
    }

    TempDir temp;
    std::string tool;
    std::string vendorDaemon;
    std::string vendorAgent;
};

TEST_F(StartupItemScannerTest, ReadsJobsFromEveryFolderAndJudgesTheirPrograms) {
    const auto user = write("home/Library/LaunchAgents/com.example.agent.plist",
                            job({{"Label", "com.example.agent"},
                                 {"ProgramArguments", arguments({tool, "--daemon"})},
                                 {"Disabled", true}}));
    // No label: the file name stands in. Binary format, and "Program" wins over the arguments.
    const auto unnamed =
        write("home/Library/LaunchAgents/org.example.unnamed.plist",
              job({{"Program", tool}, {"ProgramArguments", arguments({"/elsewhere"})}}), true);
    const auto gone = write("home/Library/LaunchAgents/gone.plist",
                            job({{"Label", "gone"}, {"Program", temp / "bin/removed"}}));
    const auto dangling = write("home/Library/LaunchAgents/dangling.plist",
                                job({{"Label", "dangling"}, {"Program", temp / "bin/dangling"}}));
    const auto empty =
        write("home/Library/LaunchAgents/empty.plist",
              job({{"Label", "empty"}, {"ProgramArguments", PropertyList(PropertyList::Array{})}}));
    // One element that is not a string spoils the whole argument list, so there is no program even
    // though the first element is a good path. "Disabled" counts as set only for a real boolean,
    // so the text "yes" leaves it false.
    const auto mixed =
        write("home/Library/LaunchAgents/mixed.plist",
              job({{"Label", "mixed"},
                   {"ProgramArguments", PropertyList(PropertyList::Array{tool, std::int64_t{1}})},
                   {"Disabled", "yes"}}));
    const auto developer = write("Library/LaunchAgents/com.vendor.helper.plist",
                                 job({{"Label", "com.vendor.helper"}, {"Program", vendorAgent}}));
    const auto platform = write("Library/LaunchDaemons/org.distro.service.plist",
                                job({{"Label", "org.distro.service"}, {"Program", tool}}), true);
    const auto unsignedDaemon = write("Library/LaunchDaemons/com.vendor.daemon.plist",
                                      job({{"Label", "com.vendor.daemon"}, {"Program", vendorDaemon}}));
    // Left out: a suffix in another case, a top level that is no dictionary, bytes that are no property list.
    write("home/Library/LaunchAgents/upper.PLIST", job({{"Label", "upper"}, {"Program", tool}}));
    write("Library/LaunchDaemons/array.plist", arguments({"Label"}));
    temp.write("Library/LaunchDaemons/broken.plist", "<plist><dict><key>Label");
    temp.write("Library/LaunchDaemons/readme.txt", "not a job");

    const SigningInfo issued{Trust::appleIssued, "coreutils", std::nullopt};
    const SigningInfo developerSigned{Trust::untrusted, "vendor-tools", std::nullopt};
    const SigningInfo unsignedInfo{Trust::unsigned_, std::nullopt, std::nullopt};
    // vendorAgent has no entry and comes back unsigned, while vendorDaemon is signed but
    // untrusted. Both make a system item suspicious.
    auto inspector = std::make_shared<TableInspector>(
        std::map<std::string, SigningInfo>{{tool, issued}, {vendorDaemon, developerSigned}});
    const StartupItemScanner scanner("/unused", inspector, folders());

    // Suspicious items come first, then broken, then ok, by label within each group. Broken items
    // carry no signing information, because there is no program to inspect. "mixed" and "empty"
    // have no program at all, while "gone" and "dangling" keep the path that failed.
    const std::vector<StartupItem> expected{
        {"com.vendor.daemon", unsignedDaemon, vendorDaemon, Scope::systemDaemon, developerSigned,
         Status::suspicious, false},
        {"com.vendor.helper", developer, vendorAgent, Scope::systemAgent, unsignedInfo, Status::suspicious,
         false},
        {"dangling", dangling, temp / "bin/dangling", Scope::userAgent, std::nullopt, Status::broken, false},
        {"empty", empty, std::nullopt, Scope::userAgent, std::nullopt, Status::broken, false},
        {"gone", gone, temp / "bin/removed", Scope::userAgent, std::nullopt, Status::broken, false},
        {"mixed", mixed, std::nullopt, Scope::userAgent, std::nullopt, Status::broken, false},
        {"com.example.agent", user, tool, Scope::userAgent, issued, Status::ok, true},
        {"org.distro.service", platform, tool, Scope::systemDaemon, issued, Status::ok, false},
        {"org.example.unnamed", unnamed, tool, Scope::userAgent, issued, Status::ok, false},
    };
    EXPECT_EQ(scanner.scan(), expected);
    // Missing programs are never handed to the inspector.
    for (const auto& path : inspector->asked())
        EXPECT_TRUE(path == tool || path == vendorDaemon || path == vendorAgent) << path;
}

TEST_F(StartupItemScannerTest, UserAgentIsNeverSuspiciousWhateverItsSignature) {
    write("home/Library/LaunchAgents/a.plist", job({{"Label", "a"}, {"Program", vendorDaemon}}));
    const StartupItemScanner scanner("/unused", std::make_shared<TableInspector>(), folders());
    const auto items = scanner.scan();
    ASSERT_EQ(items.size(), 1U);
    // The same unsigned answer makes "com.vendor.helper" suspicious in the test above; here the
    // user scope alone makes the difference. The signing information is kept, so it can still be
    // shown.
    EXPECT_EQ(items[0].status, Status::ok);
    EXPECT_EQ(items[0].signing, (SigningInfo{Trust::unsigned_, std::nullopt, std::nullopt}));
}

TEST_F(StartupItemScannerTest, SortsByStatusThenLowerCasedLabelKeepingScanOrderOfEqualLabels) {
    // Listing order is by file name, so the files fix the scan order.
    const auto dir = std::string("Library/LaunchDaemons/");
    write(dir + "1.plist", job({{"Label", "beta"}, {"Program", tool}}));
    write(dir + "2.plist", job({{"Label", "alpha"}, {"Program", tool}}));
    write(dir + "3.plist", job({{"Label", "Alpha"}, {"Program", tool}}));
    write(dir + "4.plist", job({{"Label", "Zulu"}, {"Program", temp / "nowhere"}}));
    write(dir + "5.plist", job({{"Label", "aardvark"}, {"Program", temp / "nowhere"}}));
    write(dir + "6.plist", job({{"Label", "zeta"}, {"Program", vendorDaemon}}));
    const SigningInfo issued{Trust::appleIssued, "p", std::nullopt};
    const StartupItemScanner scanner(
        "/unused", std::make_shared<TableInspector>(std::map<std::string, SigningInfo>{{tool, issued}}),
        folders());
    std::vector<std::string> labels;
    for (const auto& item : scanner.scan()) labels.push_back(item.label);
    // "alpha" and "Alpha" are equal once lower-cased and stay in file order, 2 before 3. "Zulu"
    // comes after "aardvark" although upper-case letters sort first by bytes.
    EXPECT_EQ(labels, (std::vector<std::string>{"zeta", "aardvark", "Zulu", "alpha", "Alpha", "beta"}));
}

// A program the scan cannot look at, or one launchd finds on its search path, may well exist: calling
// such a job broken would let the checkup remove it.
TEST_F(StartupItemScannerTest, ProgramThatCannotBeExaminedIsNotBroken) {
    const auto hidden = temp.write("private/tool", "x");
    write("home/Library/LaunchAgents/hidden.plist", job({{"Label", "hidden"}, {"Program", hidden}}));
    write("Library/LaunchDaemons/hidden.plist", job({{"Label", "hidden-daemon"}, {"Program", hidden}}));
    // "sh" has no slash and is not looked up for a launchd job, so its existence stays open.
    write("home/Library/LaunchAgents/searched.plist",
          job({{"Label", "searched"}, {"ProgramArguments", arguments({"sh", "-c", "true"})}}));
    write("home/Library/LaunchAgents/gone.plist",
          job({{"Label", "gone"}, {"Program", temp / "private/gone"}}));
    // Other users need to read and enter the temporary folder; otherwise the scan below would not
    // reach the job files.
    fs::permissions(temp.path(), fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
    // No rights at all, so the folder bites an unprivileged owner as well.
    fs::permissions(temp / "private", fs::perms::none, fs::perm_options::replace);

    const auto inspector = std::make_shared<TableInspector>();
    const StartupItemScanner scanner("/unused", inspector, folders());
    // Without rights to the folder even "gone" cannot be told apart from a hidden program.
    const auto outcome = testing::runAsNobody([&] {
        std::int64_t code = 0;
        for (const auto& item : scanner.scan()) {
            code *= 10;
            if (item.status == Status::broken) code += 1;
            if (item.status == Status::suspicious && item.signing && item.signing->trust == Trust::invalid)
                code += 2;
            if (item.status == Status::ok && item.signing && item.signing->trust == Trust::invalid) code += 3;
        }
        return code;
    });
    ASSERT_TRUE(outcome.has_value());
    // hidden-daemon (suspicious), then gone, hidden, searched (ok) by label.
    EXPECT_EQ(*outcome, 2333);
    // With the folder open again the scan can tell the two apart: "hidden" is found, and "gone" is
    // now known to be missing.
    fs::permissions(temp / "private", fs::perms::owner_all, fs::perm_options::replace);
    const auto broken = StartupItems::broken(scanner.scan());
    ASSERT_EQ(broken.size(), 1U);
    EXPECT_EQ(broken[0].label, "gone");
}

TEST(StartupItemScannerDefaultsTest, ReadsTheUsersAndTheSystemsLaunchAndStartupFolders) {
    using Layout = StartupItemScanner::Layout;
    const StartupItemScanner scanner("/home/alice", std::make_shared<TableInspector>());
    // The expected folders come from the same environment lookup as the scanner's, so the test
    // also passes where the XDG variables are set.
    const auto homes = XdgHomes::fromEnvironment("/home/alice");
    const std::string& config = homes.config;
    const std::string& data = homes.data;
    EXPECT_EQ(scanner.directories, (std::vector<StartupItemScanner::Directory>{
                                       {"/home/alice/Library/LaunchAgents", Scope::userAgent},
                                       {"/Library/LaunchAgents", Scope::systemAgent},
                                       {"/Library/LaunchDaemons", Scope::systemDaemon},
                                       {config + "/autostart", Scope::userAgent, Layout::autostart},
                                       {"/etc/xdg/autostart", Scope::systemAgent, Layout::autostart},
                                       {config + "/systemd/user", Scope::userAgent, Layout::systemdEnabled},
                                       {data + "/systemd/user", Scope::userAgent, Layout::systemdEnabled},
                                       {"/etc/systemd/user", Scope::systemAgent, Layout::systemdEnabled},
                                       {"/etc/systemd/system", Scope::systemDaemon, Layout::systemdEnabled, true},
                                   }));
}

// A Linux machine in a temporary folder: the user's autostart entries and units, and the system's.
class LinuxStartupTest : public ::testing::Test {
protected:
    LinuxStartupTest() {
        bin = temp.dir("usr/bin");
        packaged = temp.write("usr/bin/tray-applet", "#!/bin/sh\n");
        own = temp.write("home/bin/sync-tool", "#!/bin/sh\n");
        // The same name exists in two folders of the search path, so the order of that path
        // decides which one a bare command finds.
        temp.write("local/bin/shadowed", "#!/bin/sh\n");
        temp.write("usr/bin/shadowed", "#!/bin/sh\n");
    }

    // Every folder lies below the temporary root, so the real machine's entries never mix in.
    [[nodiscard]] StartupItemScanner scanner(std::shared_ptr<const CodeSignatureInspecting> inspector) const {
        StartupItemScanner made(temp / "home", std::move(inspector),
                                StartupItemScanner::linuxDirectories(temp / "home/.config",
                                                                     temp / "home/.local/share", temp.str()));
        // Nothing creates "relative/bin", so a lookup has to get past it. "local/bin" stands
        // before "usr/bin" and wins for "shadowed".
        made.searchPath = {"relative/bin", temp / "local/bin", bin};
        return made;
    }

    TempDir temp;
    std::string bin;
    std::string packaged;
    std::string own;
};

TEST_F(LinuxStartupTest, ReadsAutostartEntriesAndUnitsFindingBareProgramsThroughThePath) {
    using Source = StartupItem::Source;
    // Adds the group header, so the texts below hold just the keys.
    const auto user = [&](std::string name, std::string text) {
        return temp.write("home/.config/autostart/" + name, "[Desktop Entry]\n" + text);
    };
    // In a desktop entry "\s" stands for a space, which gives "Tray Applet". "%U" is a placeholder
    // for files and not part of the program, and the last key makes the item disabled but still
    // listed.
    const auto tray = user("org.example.Tray.desktop",
                           "Type=Application\nName=Tray\\sApplet\nName[zh_CN]=托盘\\s小程序\nExec=tray-applet --hidden %U\n"
                           "X-GNOME-Autostart-enabled=false\n");
    // The quotes belong to the entry's syntax: the program is no-such-program without them, and as
    // no search folder has it, the item is broken.
    const auto gone = user("gone.desktop", "Name=Gone\nExec=\"no-such-program\" --now\n");
    const auto quoted = user("quoted.desktop", "Exec=\"" + own + "\" -q\n");
    // The variable is not expanded, so the program cannot be looked up. Such an entry must not be
    // called broken; it is ok with an invalid signature.
    const auto shellText = user("shell.desktop", "Exec=$HOME/bin/x\n");
    user("link.desktop", "Type=Link\nURL=https://example.org\n");
    user("hidden.desktop", "Hidden=true\nExec=tray-applet\n");
    temp.write("home/.config/autostart/notes.txt", "Exec=nothing");
    // The user's "hidden.desktop" deletes the system's entry of that name.
    temp.write("etc/xdg/autostart/hidden.desktop", "[Desktop Entry]\nExec=tray-applet\n");
    const auto systemTray = temp.write("etc/xdg/autostart/applet.desktop",
                                       "[Desktop Entry]\nName=Applet\nExec=" + packaged + "\n");
    // A bare name in a system entry: it resolves to local/bin/shadowed, which is unsigned here and
    // so suspicious.
    const auto shadowed = temp.write("etc/xdg/autostart/shadowed.desktop", "[Desktop Entry]\nExec=shadowed\n");

    // The user's units start only where a "*.wants" or "*.requires" link enables them: one from two targets,
    // one kept in the data folder, one a package installed; a unit never enabled is not listed.
    const auto userUnits = temp.dir("home/.config/systemd/user");
    // An empty "ExecStart=" clears earlier commands. In the next line "-" means that failure is
    // ignored and "%h" is the home folder, so the program found is home/bin/sync-tool.
    const auto unit = temp.write("home/.config/systemd/user/sync.service",
                                 "[Unit]\nDescription=File sync\n[Service]\nExecStart=\n"
                                 "ExecStart=-%h/bin/sync-tool --watch\n");
    const auto missingUnit = temp.write("home/.config/systemd/user/old.service",
                                        "[Service]\nExecStart=/opt/old/daemon\n");
    temp.write("home/.config/systemd/user/worker@.service", "[Service]\nExecStart=/opt/none\n");
    temp.write("home/.config/systemd/user/never-enabled.service", "[Service]\nExecStart=/opt/none\n");
    const auto dataUnit = temp.write("home/.local/share/systemd/user/notes.service",
                                     "[Service]\nExecStart=/opt/notes/gone\n");
    const auto packagedUserUnit = temp.write("usr/lib/systemd/user/syncthing.service",
                                             "[Service]\nExecStart=" + packaged + "\n");
    // Returns the path of the link and not of the unit, as the expected items list the links that
    // enable them. The link text is stored as given, so a target starting with "../" is relative
    // to the link's own folder.
    const auto enable = [&](const std::string& folder, const std::string& target, const std::string& name) {
        temp.dir(folder);
        const std::string link = temp / (folder + "/" + name);
        fs::create_symlink(target, link);
        return link;
    };
    const auto syncLink = enable("home/.config/systemd/user/default.target.wants", "../sync.service",
                                 "sync.service");
    // The second link to the same unit, this time absolute and in a "requires" folder. Both must
    // end up in one item instead of two.
    const auto syncLink2 = enable("home/.config/systemd/user/graphical-session.target.requires", unit,
                                  "sync.service");
    const auto oldLink = enable("home/.config/systemd/user/default.target.wants", missingUnit, "old.service");
    const auto notesLink = enable("home/.local/share/systemd/user/default.target.wants", dataUnit,
                                  "notes.service");
    const auto syncthingLink = enable("home/.config/systemd/user/default.target.wants", packagedUserUnit,
                                      "syncthing.service");
    const auto workerLink = enable("home/.config/systemd/user/default.target.wants", "../worker@.service",
                                   "worker@1.service");
    // The link says "../worker@.service", but the item is expected to hold the plain path without
    // the detour.
    const auto workerFile = (fs::path(userUnits) / "worker@.service").string();
    // Enabled for every user: one link to a unit in the folder, one to a unit elsewhere; an unlinked unit
    // does not start, a dangling link starts nothing.
    const auto shared = temp.write("etc/systemd/user/shared.service",
                                   "[Unit]\nDescription=Shared\n[Service]\nExecStart=tray-applet\n");
    temp.write("etc/systemd/user/idle.service", "[Service]\nExecStart=/opt/none\n");
    const auto vendorUnit = temp.write("usr/lib/systemd/user/vendor.service", "[Service]\nExecStart=/opt/gone\n");
    temp.dir("etc/systemd/user/default.target.wants");
    fs::create_symlink("../shared.service", temp / "etc/systemd/user/default.target.wants/shared.service");
    fs::create_symlink(vendorUnit, temp / "etc/systemd/user/default.target.wants/vendor.service");
    fs::create_symlink(temp / "nowhere.service", temp / "etc/systemd/user/default.target.wants/lost.service");
    // A unit linked to /dev/null is masked in systemd: it cannot start, so it has no place in the
    // expected list.
    fs::create_symlink("/dev/null", temp / "etc/systemd/user/default.target.wants/masked.service");
    // System services: the administrator's own is listed, the package's is not.
    const auto adminUnit = temp.write("etc/systemd/system/backup.service",
                                      "[Service]\nExecStart=/opt/backup/run\n");
    const auto packageUnit = temp.write("usr/lib/systemd/system/cron.service",
                                        "[Service]\nExecStart=/usr/sbin/cron\n");
    temp.dir("etc/systemd/system/multi-user.target.wants");
    fs::create_symlink(adminUnit, temp / "etc/systemd/system/multi-user.target.wants/backup.service");
    fs::create_symlink(packageUnit, temp / "etc/systemd/system/multi-user.target.wants/cron.service");

    const SigningInfo issued{Trust::appleIssued, "applet", std::nullopt};
    const SigningInfo ownInfo{Trust::unsigned_, std::nullopt, std::nullopt};
    const SigningInfo cronPackage{Trust::appleIssued, "cron", std::nullopt};
    const SigningInfo unexaminable{Trust::invalid, std::nullopt, std::nullopt};
    // The second key is the cron unit file itself and not a program. Anything else that is asked
    // about, such as the user's sync-tool, comes back unsigned.
    auto inspector = std::make_shared<TableInspector>(
        std::map<std::string, SigningInfo>{{packaged, issued}, {packageUnit, cronPackage}});

    // Takes the fields in an order that reads well in the list below and fills the item's own
    // order; links and translations stay empty unless the two helpers after it add them.
    const auto made = [](std::string label, std::string path, std::optional<std::string> program, Scope scope,
                         std::optional<SigningInfo> signing, Status status, Source source,
                         std::optional<std::string> name, bool disabled = false) {
        return StartupItem{std::move(label), std::move(path), std::move(program), scope, std::move(signing),
                           status, disabled, source, std::move(name)};
    };
    // removesFile is false in the list below for units under usr/lib, which a package installed:
    // there the links are the user's to remove, but not the file.
    const auto enabledBy = [](StartupItem item, std::vector<std::string> links, bool removesFile = true) {
        item.links = std::move(links);
        item.removesFile = removesFile;
        return item;
    };
    const auto translated = [](StartupItem item, std::map<std::string, std::string> names) {
        item.translatedNames = std::move(names);
        return item;
    };
    // Written in no particular order, since both lists are sorted by label before they are
    // compared. Left out are the units that are never enabled, the lost and masked links, the
    // package's cron service and both "hidden" entries.
    const std::vector<StartupItem> expected{
        made("shell", shellText, "$HOME/bin/x", Scope::userAgent, unexaminable, Status::ok, Source::autostart,
             std::nullopt),
        enabledBy(made("backup.service", adminUnit, "/opt/backup/run", Scope::systemDaemon, std::nullopt,
                       Status::broken, Source::systemdUnit, std::nullopt),
                  {temp / "etc/systemd/system/multi-user.target.wants/backup.service"}),
        made("gone", gone, "no-such-program", Scope::userAgent, std::nullopt, Status::broken, Source::autostart,
             "Gone"),
        enabledBy(made("old.service", missingUnit, "/opt/old/daemon", Scope::userAgent, std::nullopt,
                       Status::broken, Source::systemdUnit, std::nullopt),
                  {oldLink}),
        enabledBy(made("notes.service", dataUnit, "/opt/notes/gone", Scope::userAgent, std::nullopt,
                       Status::broken, Source::systemdUnit, std::nullopt),
                  {notesLink}),
        enabledBy(made("worker@1.service", workerFile, "/opt/none", Scope::userAgent, std::nullopt,
                       Status::broken, Source::systemdUnit, std::nullopt),
                  {workerLink}),
        enabledBy(made("syncthing.service", packagedUserUnit, packaged, Scope::userAgent, issued, Status::ok,
                       Source::systemdUnit, std::nullopt),
                  {syncthingLink}, false),
        enabledBy(made("vendor.service", vendorUnit, "/opt/gone", Scope::systemAgent, std::nullopt,
                       Status::broken, Source::systemdUnit, std::nullopt),
                  {temp / "etc/systemd/user/default.target.wants/vendor.service"}, false),
        made("applet", systemTray, packaged, Scope::systemAgent, issued, Status::ok, Source::autostart, "Applet"),
        translated(made("org.example.Tray", tray, packaged, Scope::userAgent, issued, Status::ok,
                        Source::autostart, "Tray Applet", true),
                   {{"zh_CN", "托盘 小程序"}}),
        made("quoted", quoted, own, Scope::userAgent, ownInfo, Status::ok, Source::autostart, std::nullopt),
        made("shadowed", shadowed, temp / "local/bin/shadowed", Scope::systemAgent, ownInfo, Status::suspicious,
             Source::autostart, std::nullopt),
        enabledBy(made("shared.service", shared, packaged, Scope::systemAgent, issued, Status::ok,
                       Source::systemdUnit, "Shared"),
                  {temp / "etc/systemd/user/default.target.wants/shared.service"}),
        enabledBy(made("sync.service", unit, own, Scope::userAgent, ownInfo, Status::ok, Source::systemdUnit,
                       "File sync"),
                  {syncLink, syncLink2}),
    };
    // One scan covers all the folders together, so an entry in one folder can affect another, as
    // with "hidden.desktop".
    auto found = scanner(inspector).scan();
    // Sorted by status, then label: suspicious first.
    ASSERT_EQ(found.size(), expected.size());
    // All labels here differ, so sorting by label lines the two lists up. This checks contents
    // alone; the order by status has a test of its own.
    std::ranges::stable_sort(found, {}, &StartupItem::label);
    auto sortedExpected = expected;
    std::ranges::stable_sort(sortedExpected, {}, &StartupItem::label);
    for (std::size_t i = 0; i < found.size(); ++i) EXPECT_EQ(found[i], sortedExpected[i]) << found[i].label;
}

// Units the administrator enabled, judged as systemd reads them, and entries the desktop starts over the
// bus: only a program that is needed and missing makes one broken. Their links are theirs alone.
TEST_F(LinuxStartupTest, OnlyAMissingProgramAUnitOrEntryNeedsMakesItBroken) {
    // The cases come from a shared table: each has a unit text, a description and whether the unit
    // should count as broken. The two arguments are a program that exists and one that is never
    // created.
    const auto cases = testing::unitCases(packaged, temp / "opt/gone/daemon");
    const auto wants = temp.dir("etc/systemd/system/multi-user.target.wants");
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const std::string name = "case" + std::to_string(i) + ".service";
        // The inner call writes the unit and returns its path, which becomes the link's target, so
        // the file exists before the link does.
        fs::create_symlink(temp.write("etc/systemd/system/" + name, cases[i].text), wants + "/" + name);
    }
    // A link of the same name in another target that leads to another file is not the administrator's unit's.
    const auto otherFile = temp.write("usr/lib/systemd/system/case0.service", "[Service]\nExecStart=/opt/x\n");
    fs::create_symlink(otherFile, temp.dir("etc/systemd/system/timers.target.upholds") + "/case0.service");
    const auto upheld = temp.dir("etc/systemd/system/graphical.target.upholds") + "/case1.service";
    // Here the second link does lead to the administrator's own unit, if by a relative path, so it
    // has to be counted as one of its links.
    fs::create_symlink("../case1.service", upheld);
    temp.write("home/.config/autostart/bus.desktop", "[Desktop Entry]\nName=Bus\nDBusActivatable=true\n");
    // The program is missing, but the entry is started over the bus and does not need it.
    temp.write("etc/xdg/autostart/bus-gone.desktop",
               "[Desktop Entry]\nDBusActivatable=true\nExec=" + (temp / "opt/gone/bus") + "\n");

    const auto found = scanner(std::make_shared<TableInspector>()).scan();
    std::map<std::string, StartupItem> byLabel;
    // emplace keeps the first item of a label, so a second one with the same label would not
    // replace it.
    for (const auto& item : found) byLabel.emplace(item.label, item);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto item = byLabel.find("case" + std::to_string(i) + ".service");
        ASSERT_NE(item, byLabel.end()) << cases[i].what;
        // Just broken or not is compared: with an empty table every program is unsigned, so a
        // system unit that works is suspicious and not ok.
        EXPECT_EQ(item->second.status == Status::broken, cases[i].broken) << cases[i].what;
    }
    // The link in "timers.target.upholds" has the same name but leads to the file under usr/lib,
    // so it is missing here.
    EXPECT_EQ(byLabel.at("case0.service").links,
              std::vector<std::string>{wants + "/case0.service"});
    // The links are in text order: "graphical.target.upholds" before "multi-user.target.wants".
    EXPECT_EQ(byLabel.at("case1.service").links, (std::vector<std::string>{upheld, wants + "/case1.service"}));
    EXPECT_EQ(byLabel.at("bus").status, Status::ok);
    // The entry has no Exec line at all, so it is listed without a program.
    EXPECT_EQ(byLabel.at("bus").program, std::nullopt);
    // A system entry with an unsigned or unexaminable program may be suspicious; the test leaves
    // that open and rules out broken alone.
    EXPECT_NE(byLabel.at("bus-gone").status, Status::broken);
}

// A second thread keeps putting a FIFO in the place of a unit, its drop-in and an autostart entry, and a
// regular file back. A scan that opened one of them by name with a blocking open would wait for a writer
// that never comes; every scan must end. Should one hang all the same, the FIFOs are opened for writing
// until it is released, so the test fails rather than stalls.
TEST_F(LinuxStartupTest, AFileSwappedForAFifoDuringTheScanNeverHoldsIt) {
    const std::string unit =
        temp.write("home/.config/systemd/user/race.service", "[Service]\nExecStart=/opt/race\n");
    const std::string dropIn =
        temp.write("home/.config/systemd/user/race.service.d/override.conf", "[Service]\nExecStart=\n");
    const std::string entry =
        temp.write("home/.config/autostart/race.desktop", "[Desktop Entry]\nExec=/opt/race\n");
    temp.dir("home/.config/systemd/user/default.target.wants");
    fs::create_symlink("../race.service",
                       temp / "home/.config/systemd/user/default.target.wants/race.service");
    const std::vector<std::string> swapped{unit, dropIn, entry};

    std::atomic<bool> stop{false};
    std::thread swapper([&] {
        // Takes the three places in turn, so the unit, its drop-in and the desktop entry are all
        // hit while scans are running. The flag is read between rounds, so a round once begun is
        // finished.
        for (std::size_t round = 0; !stop; ++round) {
            const std::string& place = swapped[round % swapped.size()];
            // The replacement is made beside the target and then renamed over it. rename swaps in
            // one step, so a scan finds either the old or the new file and not a gap.
            const std::string aside = place + ".new";
            ::unlink(aside.c_str());
            if (::mkfifo(aside.c_str(), 0600) == 0) ::rename(aside.c_str(), place.c_str());
            // Gives the scanning thread a chance to meet the FIFO before a regular file takes its
            // place again.
            std::this_thread::yield();
            ::unlink(aside.c_str());
            std::ofstream(aside) << "[Service]\nExecStart=/opt/race\n";
            ::rename(aside.c_str(), place.c_str());
        }
    });
    // Made once before the scanning thread starts; that thread then calls scan on the same object
    // in every round.
    const StartupItemScanner scanning =
        scanner(std::make_shared<TableInspector>(std::map<std::string, SigningInfo>{}));
    constexpr int kRounds = 1000;
    // Written by the scanning thread and read by this one, hence atomic. It tells a slow run from
    // one that stands still.
    std::atomic<int> finished{0};
    std::thread scans([&] {
        for (int round = 0; round < kRounds; ++round) {
            (void)scanning.scan();
            ++finished;
        }
    });

    // Generous for a loaded machine: the rounds take a few seconds.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
    // Waiting with a deadline and not with join, since joining a thread that hangs would stall the
    // test without a message.
    while (finished < kRounds && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    stop = true;
    swapper.join();
    // EXPECT and not ASSERT: returning from here would destroy a thread that has not been joined,
    // which ends the whole test program.
    EXPECT_EQ(finished, kRounds) << "a scan hung on a FIFO";
    while (finished < kRounds) {
        for (const std::string& place : swapped) {
            const int writer = ::open(place.c_str(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0) ::close(writer);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    scans.join();
}

TEST(StartupItemsTest, FiltersKeepListOrderAndSystemItemsNeedTheHelper) {
    // The path follows from the label: "b2" lies at "/p/b2". The touchedBy checks below rely on
    // this.
    const auto item = [](std::string label, Scope scope, Status status) {
        return StartupItem{label, "/p/" + label, std::nullopt, scope, std::nullopt, status, false};
    };
    const std::vector<StartupItem> items{
        item("s1", Scope::systemDaemon, Status::suspicious), item("b1", Scope::systemAgent, Status::broken),
        item("b2", Scope::userAgent, Status::broken),        item("s2", Scope::userAgent, Status::suspicious),
        item("b3", Scope::systemDaemon, Status::broken),     item("o1", Scope::userAgent, Status::ok),
    };
    const auto labels = [](const std::vector<StartupItem>& list) {
        std::vector<std::string> result;
        for (const auto& entry : list) result.push_back(entry.label);
        return result;
    };
    using Labels = std::vector<std::string>;
    EXPECT_EQ(labels(StartupItems::suspicious(items)), (Labels{"s1", "s2"}));
    EXPECT_EQ(labels(StartupItems::broken(items)), (Labels{"b1", "b2", "b3"}));
    // Without the helper only the user's own broken item is left. "b1" and "b3" belong to the
    // system and need it.
    EXPECT_EQ(labels(StartupItems::removableBroken(items, false)), (Labels{"b2"}));
    EXPECT_EQ(labels(StartupItems::removableBroken(items, true)), (Labels{"b1", "b2", "b3"}));
    // Removing an item's file, one of its links or a folder holding one touches it; a neighbour does not.
    auto unit = item("sync.service", Scope::userAgent, Status::ok);
    unit.links = {"/u/default.target.wants/sync.service"};
    const std::vector<StartupItem> listed{unit};
    EXPECT_TRUE(StartupItems::touchedBy(listed, {"/p/sync.service"}));
    // Neither path is the item's file or link, but the second is the folder that holds its link,
    // so removing that folder takes the link away. One match in the list is enough.
    EXPECT_TRUE(StartupItems::touchedBy(listed, {"/home/a", "/u/default.target.wants"}));
    // Both paths share leading text with the item's file or link without being it or a folder
    // above it, so whole components have to be compared.
    EXPECT_FALSE(StartupItems::touchedBy(listed, {"/p/sync.service.d", "/u/default.target"}));
    EXPECT_FALSE(StartupItems::touchedBy(listed, {}));
    EXPECT_TRUE(items[0].isSystemWide());
    EXPECT_FALSE(items[2].isSystemWide());
    // The raw text is checked as a literal, in one direction for each of two values, so renaming
    // it would show up here.
    EXPECT_EQ(fromRaw<Scope>("systemAgent"), Scope::systemAgent);
    EXPECT_EQ(toRaw(Scope::userAgent), "userAgent");
}

} // namespace
} // namespace sorvane
