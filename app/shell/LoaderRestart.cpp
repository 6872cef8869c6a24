/*
 * Replaces the running process with a fresh start of the same program when its environment holds
 * loader variables. The filtered environment borrows the caller's strings, and an empty list means
 * that nothing was dropped, so no restart takes place.
 */
#include "app/shell/LoaderRestart.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include "helperprotocol/LoaderEnvironment.hpp"

namespace sorvane::LoaderRestart {

std::vector<char*> withoutLoaderVariables(char** environment) {
    std::vector<char*> kept;
    bool dropped = false;
    for (char** entry = environment; *entry != nullptr; ++entry) {
        if (LoaderEnvironment::loaderVariableOf(*entry)) {
            dropped = true;
        } else {
            kept.push_back(*entry);
        }
    }
    if (!dropped) return {};
    // execve finds the end of the list by this null entry; it also keeps the result non-empty when
    // every variable was dropped.
    kept.push_back(nullptr);
    return kept;
}

std::string programToStart(const std::string& program, const std::string& running) {
    struct stat named {};
    struct stat current {};
    // A path replaced since (an upgrade) would start another program than the one the person started.
    if (!program.empty() && ::stat(program.c_str(), &named) == 0 && ::stat(running.c_str(), &current) == 0 &&
        named.st_dev == current.st_dev && named.st_ino == current.st_ino)
        return program;
    // The /proc link leads to the running file even after its path was replaced or removed.
    return running;
}

void restartWithoutLoaderVariables(const std::string& program, char** argv, char** environment) {
    auto kept = withoutLoaderVariables(environment);
    if (kept.empty()) return;
    ::execve(programToStart(program).c_str(), argv, kept.data());
}

} // namespace sorvane::LoaderRestart
