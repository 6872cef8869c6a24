#include "scanning/ProgramFolderContents.hpp"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace sorvane {
namespace {

// Which part of a path inside a program folder marks it as the user's: names people and programs give
// saves, profiles, presets, styles, settings, backups and user data in any letter case and common form,
// documents people make; never what a program ships beside itself or is made of.
TEST(UsersNamesTest, MarksTheUsersOwnByNameOrKind) {
    const std::vector<std::pair<std::string, std::optional<std::size_t>>> cases{
        {"Saves/slot1.dat", 0},
        {"SaveGames/profile.bin", 0},
        {"SAVEGAME", 0},
        {"game/save_data/1.bin", 1},
        {"Saved Games/x", 0},
        {"save01.dat", 0},
        {"userdata/x", 0},
        {"UserData/x", 0},
        {"User Data/x", 0},
        {"My Games/x", 0},
        {"profiles/default/prefs.js", 0},
        {"Presets/warm.fxp", 0},
        {"lib/warm.FXP", 1},
        {"styles/dark.qss", 0},
        {"settings.ini", 0},
        {"config/keys.ini", 0},
        {"Backups/old.zip", 0},
        {"notes.bak", 0},
        {"slot1.SAV", 0},
        {"letters/letter.odt", 1},
        {"thesis.DOCX", 0},
        {"poster.kra", 0},
        {"scene.blend", 0},
        // Shipped beside the program, or parts of it.
        {"README", std::nullopt},
        {"LICENSE.txt", std::nullopt},
        {"CHANGELOG.md", std::nullopt},
        {"Manual.pdf", std::nullopt},
        {"user-guide.pdf", std::nullopt},
        {"docs/Saves/example.sav", std::nullopt},
        {"icons/settings.svg", std::nullopt},
        {"app/config.py", std::nullopt},
        {"lib/libsave.so", std::nullopt},
        {"screensaver", std::nullopt},
        {"configure", std::nullopt},
        {"Savage.png", std::nullopt},
        {"data/level1.pak", std::nullopt},
        {".hidden", std::nullopt},
    };
    for (const auto& [path, part] : cases) EXPECT_EQ(UsersNames::usersPart(path), part) << path;
}

} // namespace
} // namespace sorvane
