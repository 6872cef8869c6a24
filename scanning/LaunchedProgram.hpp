#pragma once

#include <array>
#include <optional>
#include <string_view>
#include <string>
#include <vector>

namespace sorvane {

// What a desktop entry's command line really starts. Programs that only start another (`env`, `pkexec`,
// `sh -c`, an interpreter given a script, `flatpak run`) are shared by many entries, so their access times
// say nothing about this one's use.
struct LaunchedProgram {
    // A path, or a name to look up in the search path; empty for a Flatpak app.
    std::string program;
    // `flatpak run`: the app and, when given, the command it runs.
    std::string flatpakApp{};
    std::optional<std::string> flatpakCommand{};

    friend bool operator==(const LaunchedProgram&, const LaunchedProgram&) = default;

    // The command line past its wrappers; nothing when what it runs cannot be told (a shell command of
    // more than a plain program, an interpreter running a module).
    [[nodiscard]] static std::optional<LaunchedProgram> of(std::vector<std::string> arguments);

    // Programs that run what they are given (compatibility layers, store clients, emulators, sandboxes),
    // by the letters their file name begins with; given a game, they are the game's launcher, never the
    // game. Lower case.
    static constexpr auto runners = std::to_array<std::string_view>({
        "wine", "proton", "steam", "lutris", "heroic", "legendary", "gogdl", "bottles", "minigalaxy", "itch",
        "playonlinux", "umu", "flatpak", "snap", "retroarch", "dosbox", "scummvm", "java", "mono", "box",
        "firejail", "bwrap", "gamescope", "xdg", "gio", "kioclient", "exo",
    });
    // Whether a program file's name ("wine64", "Heroic-2.9.AppImage", "steam.sh") is one of `runners`:
    // the letters it begins with, lower-cased.
    [[nodiscard]] static bool isRunner(std::string_view fileName);
    // Whether a word is an address with a scheme ("steam://rungameid/1", "lutris:rungameid/2",
    // "https://x"), never a path; a drive letter ("C:") is not a scheme.
    [[nodiscard]] static bool isAddress(std::string_view word);
};

} // namespace sorvane
