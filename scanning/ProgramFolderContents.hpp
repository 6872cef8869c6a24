#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sorvane {

// What a program folder holds, as the user is shown it before the folder goes: its files counted, its
// top-level entries and the files changed last, each relative to the folder.
struct FolderContents {
    static constexpr std::size_t kShown = 5;

    std::int64_t files = 0;
    std::uint64_t bytes = 0; // the files' apparent sizes
    std::vector<std::string> topEntries; // in name order, the first `kShown`
    std::int64_t topEntryCount = 0;
    std::vector<std::string> newestFiles; // newest first, the first three

    friend bool operator==(const FolderContents&, const FolderContents&) = default;
};

// Something in a program folder that looks like the user's own, with the files it holds.
struct UsersThing {
    std::string path; // relative to the folder
    std::int64_t files = 0;
    bool folder = false;

    friend bool operator==(const UsersThing&, const UsersThing&) = default;
};

// The names and kinds of file that mark what people make or keep, as programs name them. No clock can tell a
// folder copied, moved or restored whole from an install, so a folder holding one of these never goes whole
// by itself: wrongly offering it costs the user a tick, wrongly taking it costs their saves.
struct UsersNames {
    enum class Kind { saves, profiles, presets, styles, settings, backups, userData, document };
    enum class By {
        word,      // a word of the name: "Saves", "save_data", "SaveGames" ("save" and "games"), "My Games"
        extension, // the last extension, any case: "slot1.SAV"
    };
    struct Row {
        std::string_view text; // lower case
        By by;
        Kind kind;
    };
    static constexpr auto rows = std::to_array<Row>({
        {"save", By::word, Kind::saves},          {"saves", By::word, Kind::saves},
        {"saved", By::word, Kind::saves},         {"savegame", By::word, Kind::saves},
        {"savegames", By::word, Kind::saves},     {"savedata", By::word, Kind::saves},
        {"savefile", By::word, Kind::saves},      {"savefiles", By::word, Kind::saves},
        {"savestate", By::word, Kind::saves},     {"savestates", By::word, Kind::saves},
        {"sav", By::extension, Kind::saves},      {"save", By::extension, Kind::saves},
        {"srm", By::extension, Kind::saves},      {"sl2", By::extension, Kind::saves},
        {"ess", By::extension, Kind::saves},      {"dsv", By::extension, Kind::saves},
        {"profile", By::word, Kind::profiles},    {"profiles", By::word, Kind::profiles},
        {"preset", By::word, Kind::presets},      {"presets", By::word, Kind::presets},
        {"preset", By::extension, Kind::presets}, {"fxp", By::extension, Kind::presets},
        {"vstpreset", By::extension, Kind::presets},
        {"style", By::word, Kind::styles},        {"styles", By::word, Kind::styles},
        {"setting", By::word, Kind::settings},    {"settings", By::word, Kind::settings},
        {"config", By::word, Kind::settings},     {"configs", By::word, Kind::settings},
        {"configuration", By::word, Kind::settings}, {"prefs", By::word, Kind::settings},
        {"preferences", By::word, Kind::settings}, {"options", By::word, Kind::settings},
        {"backup", By::word, Kind::backups},      {"backups", By::word, Kind::backups},
        {"bak", By::extension, Kind::backups},    {"backup", By::extension, Kind::backups},
        {"bkp", By::extension, Kind::backups},
        {"userdata", By::word, Kind::userData},   {"user", By::word, Kind::userData},
        {"users", By::word, Kind::userData},      {"my", By::word, Kind::userData},
        // Office documents.
        {"odt", By::extension, Kind::document},   {"ods", By::extension, Kind::document},
        {"odp", By::extension, Kind::document},   {"odg", By::extension, Kind::document},
        {"doc", By::extension, Kind::document},   {"docx", By::extension, Kind::document},
        {"xls", By::extension, Kind::document},   {"xlsx", By::extension, Kind::document},
        {"ppt", By::extension, Kind::document},   {"pptx", By::extension, Kind::document},
        {"rtf", By::extension, Kind::document},   {"pdf", By::extension, Kind::document},
        {"pages", By::extension, Kind::document}, {"numbers", By::extension, Kind::document},
        // Projects of creative programs.
        {"blend", By::extension, Kind::document}, {"kra", By::extension, Kind::document},
        {"xcf", By::extension, Kind::document},   {"psd", By::extension, Kind::document},
        {"ora", By::extension, Kind::document},   {"sla", By::extension, Kind::document},
        {"aup3", By::extension, Kind::document},  {"kdenlive", By::extension, Kind::document},
        {"mscz", By::extension, Kind::document},  {"rpp", By::extension, Kind::document},
        {"als", By::extension, Kind::document},   {"flp", By::extension, Kind::document},
        {"ardour", By::extension, Kind::document}, {"mmpz", By::extension, Kind::document},
        {"sb3", By::extension, Kind::document},   {"fcstd", By::extension, Kind::document},
        {"kicad_pro", By::extension, Kind::document}, {"kicad_pcb", By::extension, Kind::document},
        {"drawio", By::extension, Kind::document}, {"xopp", By::extension, Kind::document},
        {"clip", By::extension, Kind::document},  {"ai", By::extension, Kind::document},
        {"indd", By::extension, Kind::document},  {"afphoto", By::extension, Kind::document},
        {"afdesign", By::extension, Kind::document}, {"veg", By::extension, Kind::document},
        {"prproj", By::extension, Kind::document}, {"godot", By::extension, Kind::document},
        {"osp", By::extension, Kind::document},
    });
    // Words that mark what a program ships beside itself (read-me, licence, change log, manuals): a name or a
    // folder holding one is never the user's.
    static constexpr auto shipped = std::to_array<std::string_view>({
        "readme", "license", "licence", "licenses", "licences", "copying", "copyright", "changelog",
        "changes", "news", "authors", "credits", "manual", "manuals", "guide", "handbook", "help", "eula",
        "notice", "doc", "docs", "documentation",
    });

    // Kinds of file a program is made of (code, images, translations): their names say what they do for the
    // program ("settings.py", "save.png"), so only the rows of their extension count.
    static constexpr auto programExtensions = std::to_array<std::string_view>({
        "png", "svg", "svgz", "ico", "xpm", "jpg", "jpeg", "gif", "bmp", "webp", "py", "pyc", "pyo", "js", "mjs",
        "so", "dll", "qml", "qmlc", "lua", "class", "jar", "mo", "qm", "wasm", "h", "hpp", "c", "cpp", "rs", "go",
        "css", "html", "htm",
    });

    // What marks `relative` (a path inside the folder, "/"-separated) as the user's: the first of its parts
    // that matches, counted from the top; none when nothing does.
    [[nodiscard]] static std::optional<std::size_t> usersPart(std::string_view relative);
    // The kind a single name matches, if any (`isFile`: its extension counts too).
    [[nodiscard]] static std::optional<Kind> kindOf(std::string_view name, bool isFile);
};

} // namespace sorvane
