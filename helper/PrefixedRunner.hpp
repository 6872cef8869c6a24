#pragma once

#include <memory>
#include <string>

#include "helper/CommandRunner.hpp"

namespace sorvane {

// Looks for every tool under a folder of stand-ins; only the helper's test mode uses it, so a test
// can run slow or failing tools without touching the system.
class PrefixedRunner final : public CommandRunner {
public:
    PrefixedRunner(std::string prefix, std::shared_ptr<CommandRunner> inner)
        : prefix_(std::move(prefix)), inner_(std::move(inner)) {}

    CommandResult run(const std::string& executable, const std::vector<std::string>& arguments) override {
        return inner_->run(prefix_ + executable, arguments);
    }

private:
    std::string prefix_;
    std::shared_ptr<CommandRunner> inner_;
};

} // namespace sorvane
