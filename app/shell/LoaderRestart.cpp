#include "app/shell/LoaderRestart.hpp"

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
    kept.push_back(nullptr);
    return kept;
}

void restartWithoutLoaderVariables(char** argv, char** environment) {
    auto kept = withoutLoaderVariables(environment);
    if (kept.empty()) return;
    // The running file itself, whatever path or link started it.
    ::execve("/proc/self/exe", argv, kept.data());
}

} // namespace sorvane::LoaderRestart
