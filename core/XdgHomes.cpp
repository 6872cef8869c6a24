/*
 * Works out the user's four XDG base folders, starting from the defaults under the home folder and
 * letting the environment replace each one separately.
 */
#include "core/XdgHomes.hpp"

#include <cstdlib>

namespace sorvane {

namespace {

std::string variableOr(const char* name, std::string fallback) {
    const char* value = std::getenv(name);
    // An empty variable fails this test too, as its first character is the terminator.
    if (value == nullptr || *value != '/') return fallback;
    std::string path(value);
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

} // namespace

XdgHomes XdgHomes::under(const std::string& home) {
    return {home + "/.config", home + "/.cache", home + "/.local/share", home + "/.local/state"};
}

XdgHomes XdgHomes::fromEnvironment(const std::string& home) {
    // The defaults come first because each is moved into the call below as its own fallback.
    XdgHomes homes = under(home);
    homes.config = variableOr("XDG_CONFIG_HOME", std::move(homes.config));
    homes.cache = variableOr("XDG_CACHE_HOME", std::move(homes.cache));
    homes.data = variableOr("XDG_DATA_HOME", std::move(homes.data));
    homes.state = variableOr("XDG_STATE_HOME", std::move(homes.state));
    return homes;
}

} // namespace sorvane
