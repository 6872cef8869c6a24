#include "cleanup/LaunchAgentControl.hpp"

#include "core/LaunchLabel.hpp"

#include <string>
#include <vector>

namespace sorvane {

bool LaunchAgentControl::isValidLabel(std::string_view label) {
    return sorvane::isValidLabel(label);
}

bool LaunchAgentControl::bootout(std::string_view label, std::uint32_t uid) const {
    if (!isValidLabel(label) || !runner) return false;
    const std::vector<std::string> arguments{"bootout",
                                             "gui/" + std::to_string(uid) + "/" + std::string(label)};
    return runner->run(std::string(kTool), arguments) == 0;
}

} // namespace sorvane
