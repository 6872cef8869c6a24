/*
 * Checks the autostart entry behind opening at login, from the choice of its folder through its
 * text to the file on disk, and the test for an installed executable. The folder, text and path
 * rules are static functions that take their input as arguments, so tables can cover them without
 * touching the environment. The tests that register and unregister work in a temporary folder.
 */
#include <filesystem>

#include <gtest/gtest.h>

#include "app/shell/InstallLocation.hpp"
#include "app/model/XdgAutostartLoginItem.hpp"
#include "core/FileContents.hpp"
#include "tests/support/TempDir.hpp"

namespace sorvane {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// An absolute configuration home is used as it is; an empty one falls back to .config in the home
// folder.
TEST(LoginItem, AutostartFolderFollowsTheConfigurationHome) {
    EXPECT_EQ(XdgAutostartLoginItem::autostartFolder("/cfg", "/home/a"), fs::path("/cfg/autostart"));
    EXPECT_EQ(XdgAutostartLoginItem::autostartFolder("", "/home/a"), fs::path("/home/a/.config/autostart"));
    // A relative value is ignored, as the base-directory rules require.
    EXPECT_EQ(XdgAutostartLoginItem::autostartFolder("cfg", "/home/a"),
              fs::path("/home/a/.config/autostart"));
}

TEST(LoginItem, ExecLineQuotesThePathSoTheSessionStartsExactlyIt) {
    struct Case {
        const char* executable;
        const char* exec;
    };
    const Case cases[] = {
        {"/usr/bin/Sorvane", R"(Exec="/usr/bin/Sorvane")"},
        {"/opt/My Apps/Sorvane", R"(Exec="/opt/My Apps/Sorvane")"},
        {"/opt/$HOME/`x`/Sorvane", R"(Exec="/opt/\\$HOME/\\`x\\`/Sorvane")"},
        {R"(/opt/a"b\c/Sorvane)", R"(Exec="/opt/a\\"b\\\\c/Sorvane")"},
        {"/opt/100%/Sorvane", R"(Exec="/opt/100%%/Sorvane")"},
        {"/opt/é/Sorvane", R"(Exec="/opt/é/Sorvane")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.executable);
        const auto entry = XdgAutostartLoginItem::desktopEntry(c.executable);
        ASSERT_TRUE(entry);
        // The line breaks on both sides make this a match of the whole line, not of a part of it.
        EXPECT_NE(entry->find(std::string("\n") + c.exec + "\n"), std::string::npos) << *entry;
        EXPECT_TRUE(entry->starts_with("[Desktop Entry]\nType=Application\n")) << *entry;
    }
    // A line break would end the Exec line and start a key of the path's choosing.
    EXPECT_EQ(XdgAutostartLoginItem::desktopEntry("/opt/a\nHidden=true"), std::nullopt);
    // The byte 0xff never occurs in UTF-8, so no valid entry can hold this path.
    EXPECT_EQ(XdgAutostartLoginItem::desktopEntry("/opt/\xff/Sorvane"), std::nullopt);
    EXPECT_EQ(XdgAutostartLoginItem::desktopEntry(""), std::nullopt);
}

TEST(LoginItem, EntriesSwitchedOffByTheDesktopCountAsDisabled) {
    struct Case {
        const char* text;
        bool active;
    };
    // Only keys in the [Desktop Entry] group count: Hidden=true in an action group or in a comment
    // changes nothing. Spaces around = and Windows line ends are accepted.
    const Case cases[] = {
        {"[Desktop Entry]\nExec=x\n", true},
        {"[Desktop Entry]\nHidden=true\n", false},
        {"[Desktop Entry]\r\nHidden = true\r\n", false},
        {"[Desktop Entry]\nHidden=false\n", true},
        {"[Desktop Entry]\nX-GNOME-Autostart-enabled=false\n", false},
        {"[Desktop Entry]\nExec=x\n[Desktop Action new]\nHidden=true\n", true},
        {"# Hidden=true\n[Desktop Entry]\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(XdgAutostartLoginItem::entryIsActive(c.text), c.active);
    }
}

TEST(LoginItem, RegisteringWritesTheEntryAndUnregisteringRemovesIt) {
    TempDir config;
    // The autostart folder does not exist yet, so registering has to create it.
    XdgAutostartLoginItem item(config.path() / "autostart", "com.sorvane.Sorvane", "/usr/bin/Sorvane");
    EXPECT_EQ(item.file(), config.path() / "autostart/com.sorvane.Sorvane.desktop");
    EXPECT_FALSE(item.isEnabled());

    ASSERT_TRUE(item.registerItem());
    EXPECT_TRUE(item.isEnabled());
    // If reading failed, the empty fallback would differ from the entry and the check would fail.
    EXPECT_EQ(readWholeFile(item.file()).value_or(""),
              XdgAutostartLoginItem::desktopEntry("/usr/bin/Sorvane"));

    // An entry the desktop switched off is replaced by an active one.
    config.write("autostart/com.sorvane.Sorvane.desktop", "[Desktop Entry]\nHidden=true\n");
    EXPECT_FALSE(item.isEnabled());
    ASSERT_TRUE(item.registerItem());
    EXPECT_TRUE(item.isEnabled());

    ASSERT_TRUE(item.unregisterItem());
    EXPECT_FALSE(fs::exists(item.file()));
    // Removing an entry that is already gone counts as success, so the call can be repeated.
    EXPECT_TRUE(item.unregisterItem());
}

TEST(LoginItem, FailuresNameThePath) {
    TempDir config;
    // With a file at the folder's path the folder cannot be created, and the error has to name
    // that path.
    config.write("autostart", "a file where the folder belongs");
    XdgAutostartLoginItem blocked(config.path() / "autostart", "com.sorvane.Sorvane", "/usr/bin/Sorvane");
    const auto registered = blocked.registerItem();
    ASSERT_FALSE(registered);
    EXPECT_NE(registered.error().description.find(config / "autostart"), std::string::npos);
    EXPECT_FALSE(blocked.isEnabled());

    // A folder with the entry's name is neither an active entry nor something to remove, so
    // unregistering reports an error.
    config.dir("other/com.sorvane.Sorvane.desktop");
    XdgAutostartLoginItem folder(config.path() / "other", "com.sorvane.Sorvane", "/usr/bin/Sorvane");
    EXPECT_FALSE(folder.isEnabled());
    EXPECT_FALSE(folder.unregisterItem());

    // The path has a line break, so there is no entry text for it and no file may be left behind.
    XdgAutostartLoginItem unwritable(config.path() / "x", "com.sorvane.Sorvane", "/opt/a\nb");
    EXPECT_FALSE(unwritable.registerItem());
    EXPECT_FALSE(fs::exists(config.path() / "x/com.sorvane.Sorvane.desktop"));
}

TEST(InstallLocation, OnlyTheListedExecutablesAreInstalled) {
    struct Case {
        const char* executable;
        const char* allowed;
        bool installed;
    };
    // The allowed value is a list separated by colons, and an entry has to match the whole path.
    // The row with "::" yields only empty entries, which must not match an empty path. Linux adds
    // " (deleted)" to the link of a running program whose file was removed, and that name does not
    // count either.
    const Case cases[] = {
        {"/usr/bin/Sorvane", "/usr/bin/Sorvane", true},
        {"/usr/local/bin/Sorvane", "/usr/bin/Sorvane:/usr/local/bin/Sorvane", true},
        {"/home/a/src/build/app/Sorvane", "/usr/bin/Sorvane", false},
        {"/usr/bin/Sorvane (deleted)", "/usr/bin/Sorvane", false},
        {"/usr/bin/Sorvan", "/usr/bin/Sorvane", false},
        {"", "::", false},
        {"/usr/bin/Sorvane", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.executable);
        EXPECT_EQ(InstallLocation::isInstalled(c.executable, c.allowed), c.installed);
    }
    // The test program is not installed.
    const auto running = InstallLocation::runningExecutable();
    ASSERT_TRUE(running);
    EXPECT_FALSE(InstallLocation::isInstalled(*running, InstallLocation::installedExecutables()));
}

} // namespace
} // namespace sorvane
