#include <gtest/gtest.h>

#include "scanning/StartupProgram.hpp"
#include "tests/support/TempDir.hpp"

namespace sorvane {
namespace {

using Presence = StartupProgram::Presence;
using testing::TempDir;

// The one judgement behind "broken" for the scanner and the helper alike: only a program known to be
// missing makes an item broken.
TEST(StartupProgramTest, OnlyAProgramKnownToBeMissingIsAbsent) {
    TempDir temp;
    const auto present = temp.file("bin/tray", 1);
    const std::string missing = temp / "bin/gone";
    const std::vector<std::string> path{temp / "bin"};
    struct Case {
        std::vector<std::string> files; // the unit, then its drop-ins
        std::optional<std::string> home;
        Presence presence;
    };
    const std::vector<Case> cases{
        {{"[Service]\nExecStart=" + missing + " -x\n"}, std::nullopt, Presence::absent},
        {{"[Service]\nExecStart=-" + present + "\n"}, std::nullopt, Presence::present},
        {{"[Service]\nExecStart=tray\n"}, std::nullopt, Presence::present},
        {{"[Service]\nExecStart=gone\n"}, std::nullopt, Presence::absent},
        // Specifiers, variables and relative paths cannot be repeated here.
        {{"[Service]\nExecStart=%h/.local/bin/notes\n"}, std::nullopt, Presence::unknown},
        {{"[Service]\nExecStart=%h/bin/tray\n"}, temp.str(), Presence::present},
        {{"[Service]\nExecStart=%h/bin/gone\n"}, temp.str(), Presence::absent},
        {{"[Service]\nExecStart=${TOOLS}/x\n"}, std::nullopt, Presence::unknown},
        {{"[Service]\nExecStart=bin/x\n"}, std::nullopt, Presence::unknown},
        // The last list counts; an empty assignment clears it, in the unit or in a drop-in.
        {{"[Service]\nExecStart=" + present + "\nExecStart=\nExecStart=" + missing + "\n"},
         std::nullopt,
         Presence::absent},
        {{"[Service]\nExecStart=" + missing + "\n", "[Service]\nExecStart=\nExecStart=" + present + "\n"},
         std::nullopt,
         Presence::present},
        // A unit that runs no program of its own is not missing one.
        {{"[Service]\nExecStart=" + present + "\n", "[Service]\nExecStart=\n"},
         std::nullopt,
         Presence::none},
        {{"[Unit]\nDescription=x\n"}, std::nullopt, Presence::none},
    };
    for (const auto& c : cases) {
        std::vector<KeyFile> files;
        for (const auto& text : c.files) files.push_back(KeyFile::parse(text));
        EXPECT_EQ(StartupProgram::ofUnit(files, path, c.home).presence, c.presence) << c.files.back();
    }
    EXPECT_EQ(
        StartupProgram::ofAutostart(KeyFile::parse("[Desktop Entry]\nExec=$HOME/bin/tray\n"), path).presence,
        Presence::unknown);
}

// An entry the desktop starts over the bus may name no program, or one that is gone: neither proves it
// broken.
TEST(StartupProgramTest, AnAutostartEntryIsBrokenOnlyByAMissingProgramItNeeds) {
    TempDir temp;
    const std::string missing = temp / "bin/gone";
    const std::vector<std::string> path{temp / "bin"};
    const std::string bus = "DBusActivatable=true\n";
    struct Case {
        std::string keys;
        Presence presence;
    };
    const std::vector<Case> cases{
        {"Exec=\"" + missing + "\" %U\n", Presence::absent},
        {"Exec=gone --now\n", Presence::absent},
        {"Exec=$HOME/bin/tray\n", Presence::unknown},
        {bus + "Exec=" + missing + "\n", Presence::unknown},
        {bus, Presence::none},
        {"Name=No command\n", Presence::none},
    };
    for (const auto& c : cases) {
        const auto entry = KeyFile::parse("[Desktop Entry]\n" + c.keys);
        EXPECT_EQ(StartupProgram::ofAutostart(entry, path).presence, c.presence) << c.keys;
    }
}

TEST(StartupProgramTest, ReadsDropInsByNameWithTheLaterFolderWinning) {
    TempDir temp;
    const auto unit = temp.write("lib/x.service", "[Service]\nExecStart=/gone/a\n");
    temp.write("lib/x.service.d/10-a.conf", "[Service]\nExecStart=\nExecStart=/gone/b\n");
    temp.write("etc/x.service.d/10-a.conf", "[Service]\nExecStart=\nExecStart=/gone/c\n");
    temp.write("etc/x.service.d/20-b.conf", "[Service]\nNice=5\n");
    temp.write("etc/x.service.d/notes.txt", "[Service]\nExecStart=\n");
    const auto files = StartupProgram::readUnit(unit, "x.service", {temp / "lib", temp / "etc"});
    ASSERT_TRUE(files.has_value());
    ASSERT_EQ(files->size(), 3u);
    EXPECT_EQ(StartupProgram::ofUnit(*files, {}).program, "/gone/c");
    EXPECT_FALSE(StartupProgram::readUnit(temp / "lib/none.service", "none.service", {}).has_value());
}

} // namespace
} // namespace sorvane
