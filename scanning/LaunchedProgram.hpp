#pragma once

#include <optional>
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
};

} // namespace sorvane
