/*
 * Stops a startup item by running the tool that matches its source, after checking the label and
 * that a runner is set.
 */
#include "cleanup/LaunchAgentControl.hpp"

#include "core/LaunchLabel.hpp"

#include <string>
#include <vector>

namespace sorvane {

bool LaunchAgentControl::isValidLabel(std::string_view label) {
    // The qualified name reaches the free function; unqualified, the member would call itself.
    return sorvane::isValidLabel(label);
}

bool LaunchAgentControl::bootout(std::string_view label, std::uint32_t uid) const {
    if (!isValidLabel(label) || !runner) return false;
    // For uid 501 the target reads "gui/501/" followed by the label.
    const std::vector<std::string> arguments{"bootout",
                                             "gui/" + std::to_string(uid) + "/" + std::string(label)};
    return runner->run(std::string(kTool), arguments) == 0;
}

} // namespace sorvane

namespace sorvane {

bool LaunchAgentControl::stopUserUnit(std::string_view unit) const {
    if (!isValidLabel(unit) || !runner) return false;
    // The "--" ends the options, so a unit name starting with a dash is not read as one.
    return runner->run(std::string(kSystemctl), {"--user", "stop", "--", std::string(unit)}) == 0;
}

bool LaunchAgentControl::stop(const StartupItem& item, std::uint32_t uid) const {
    switch (item.source) {
    case StartupItem::Source::launchd: return bootout(item.label, uid);
    case StartupItem::Source::systemdUnit: return stopUserUnit(item.label);
    case StartupItem::Source::autostart: return false;
    }
    return false;
}

} // namespace sorvane
