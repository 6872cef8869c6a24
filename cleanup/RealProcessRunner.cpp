/*
 * Runs the command through runSubprocess with the optional timeout and answers its exit code, or
 * -1 without a result.
 */
#include "cleanup/RealProcessRunner.hpp"

#include "core/Subprocess.hpp"

namespace sorvane {

std::int32_t RealProcessRunner::run(const std::string& executable,
                                    const std::vector<std::string>& arguments) const {
    const auto result = runSubprocess(executable, arguments, SubprocessOptions{timeout_, std::nullopt});
    return result ? result->exitCode : -1;
}

} // namespace sorvane
