#pragma once

#include <string>

namespace sorvane {

// The user's XDG base folders for configuration, caches, data and state.
struct XdgHomes {
    std::string config;
    std::string cache;
    std::string data;
    std::string state;

    // "~/.config", "~/.cache", "~/.local/share" and "~/.local/state" under `home`.
    static XdgHomes under(const std::string& home);
    // This process's $XDG_CONFIG_HOME, $XDG_CACHE_HOME, $XDG_DATA_HOME and $XDG_STATE_HOME; a variable that is
    // unset or not absolute counts as unset, as the base-directory rules say.
    static XdgHomes fromEnvironment(const std::string& home);

    friend bool operator==(const XdgHomes&, const XdgHomes&) = default;
};

} // namespace sorvane
