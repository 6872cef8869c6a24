#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace sorvane::LinuxStartupFile {

// The program a systemd service unit starts: the first word of the first non-empty "ExecStart=" of
// its [Service] section, without the special prefixes ("-", "@", ":", "+", "!"); none without one.
std::optional<std::string> unitProgram(std::string_view unit);

// The program an autostart entry starts: the first word of "Exec=" in its [Desktop Entry] group,
// unquoted; none without one.
std::optional<std::string> desktopProgram(std::string_view entry);

// A unit name that may go to systemctl as one argument: letters, digits and ":_.@-\", not starting
// with "-" or ".", ending in ".service".
bool isValidServiceName(std::string_view name);

} // namespace sorvane::LinuxStartupFile
