/*
 * Notes which environment variables this process added for itself and leaves them out when
 * building a child's environment. All three functions hold one mutex, so none of them sees a
 * variable set here before its name is noted.
 */
#include "core/ChildEnvironment.hpp"

#include <cstdlib>
#include <mutex>
#include <set>
#include <string_view>

extern char** environ;

namespace sorvane {

namespace {

// The environment itself is the process's; so is the note of which of its entries are its own.
std::mutex ownNamesMutex;
std::set<std::string, std::less<>>& ownNames() {
    static std::set<std::string, std::less<>> names;
    return names;
}

} // namespace

bool setForThisProcessOnly(const std::string& name, const std::string& value) {
    const std::lock_guard lock(ownNamesMutex);
    // A variable set to an empty value counts as set, and so does one from an earlier call.
    if (std::getenv(name.c_str()) != nullptr) return false;
    if (::setenv(name.c_str(), value.c_str(), 1) != 0) return false;
    ownNames().insert(name);
    return true;
}

std::vector<std::string> variablesForThisProcessOnly() {
    const std::lock_guard lock(ownNamesMutex);
    return {ownNames().begin(), ownNames().end()};
}

std::vector<std::string> childEnvironment() {
    const std::lock_guard lock(ownNamesMutex);
    std::vector<std::string> entries;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        const std::string_view text(*entry);
        // Whole names are compared: noting "FOO" drops "FOO=1" but keeps "FOOBAR=1".
        if (ownNames().contains(text.substr(0, text.find('=')))) continue;
        entries.emplace_back(text);
    }
    return entries;
}

} // namespace sorvane
