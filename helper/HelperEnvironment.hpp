#pragma once

#include <memory>
#include <string>

#include "core/FileSystem.hpp"
#include "helper/Authorizing.hpp"
#include "helper/CommandRunner.hpp"
#include "scanning/nvme/NVMeSmartReader.hpp"

namespace sorvane {

// Everything the helper's request path touches, so tests can run it against a folder of their own.
struct HelperEnvironment {
    // Prefix of the system folders the removals may touch; "/" in the running helper. The maintenance
    // tools do not use it.
    std::string systemRoot = "/";
    std::shared_ptr<const FileSystem> fileSystem;
    std::shared_ptr<CommandRunner> runner;
    // Where the start-up drive's health log is read; the running system unless set.
    NVMeSmartSources drive;
    // Approves each request that changes the system; without one, every such request is refused.
    std::shared_ptr<const Authorizing> authority;
};

} // namespace sorvane
