#include "cleanup/LaunchAgentControl.hpp"

#include <algorithm>
#include <string>
#include <vector>

namespace sorvane {
namespace {

bool isAllowedCharacter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '-' || c == '_';
}

} // namespace

bool LaunchAgentControl::isValidLabel(std::string_view label) {
    // Every allowed character is one byte, so counting bytes counts characters for every label that passes.
    if (label.empty() || label.size() > kMaxLabelLength) return false;
    if (label.front() == '.' || label.front() == '-') return false;
    if (label.find("..") != std::string_view::npos) return false;
    return std::ranges::all_of(label, isAllowedCharacter);
}

bool LaunchAgentControl::bootout(std::string_view label, std::uint32_t uid) const {
    if (!isValidLabel(label) || !runner) return false;
    const std::vector<std::string> arguments{"bootout",
                                             "gui/" + std::to_string(uid) + "/" + std::string(label)};
    return runner->run(std::string(kTool), arguments) == 0;
}

} // namespace sorvane
