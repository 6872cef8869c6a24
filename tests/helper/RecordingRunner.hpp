/*
 * Replaces command execution in tests, where run() may be called from several threads: one mutex
 * guards the recorded calls, and calls() returns a copy that later runs cannot change.
 */
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "helper/CommandRunner.hpp"

namespace sorvane::testing {

// A command runner that runs nothing: it records each call and answers from a table by executable.
class RecordingRunner final : public CommandRunner {
public:
    struct Call {
        std::string executable;
        std::vector<std::string> arguments;
        friend bool operator==(const Call&, const Call&) = default;
    };

    // Fill this before other threads call run(). Arguments play no part in the lookup; without an
    // entry, "/bin/x" succeeds with 0 and "ran /bin/x".
    std::map<std::string, CommandResult> answers;

    CommandResult run(const std::string& executable, const std::vector<std::string>& arguments) override {
        std::lock_guard lock(mutex_);
        calls_.push_back({executable, arguments});
        const auto found = answers.find(executable);
        return found == answers.end() ? CommandResult{0, "ran " + executable} : found->second;
    }

    std::vector<Call> calls() const {
        std::lock_guard lock(mutex_);
        return calls_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<Call> calls_;
};

} // namespace sorvane::testing
