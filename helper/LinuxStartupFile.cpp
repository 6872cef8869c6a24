#include "helper/LinuxStartupFile.hpp"

#include <algorithm>

namespace sorvane::LinuxStartupFile {

namespace {

std::string_view trimmed(std::string_view text) {
    const auto start = text.find_first_not_of(" \t\r");
    if (start == std::string_view::npos) return {};
    const auto end = text.find_last_not_of(" \t\r");
    return text.substr(start, end - start + 1);
}

// The value of the first `key` line of the group `group` that `accept` takes.
template <typename Accept>
std::optional<std::string> valueIn(std::string_view text, std::string_view group, std::string_view key,
                                   Accept accept) {
    bool inGroup = false;
    while (!text.empty()) {
        const auto end = std::min(text.find('\n'), text.size());
        const auto line = trimmed(text.substr(0, end));
        text.remove_prefix(std::min(end + 1, text.size()));
        if (line.empty() || line.front() == '#' || line.front() == ';') continue;
        if (line.front() == '[') {
            inGroup = line == "[" + std::string(group) + "]";
            continue;
        }
        const auto equals = line.find('=');
        if (!inGroup || equals == std::string_view::npos || trimmed(line.substr(0, equals)) != key) continue;
        const auto value = trimmed(line.substr(equals + 1));
        if (accept(value)) return std::string(value);
    }
    return std::nullopt;
}

// The first word of a command line; a word in double quotes keeps its blanks and loses its escapes.
std::string firstWord(std::string_view command) {
    std::string word;
    if (!command.empty() && command.front() == '"') {
        for (std::size_t i = 1; i < command.size() && command[i] != '"'; ++i) {
            if (command[i] == '\\' && i + 1 < command.size()) ++i;
            word += command[i];
        }
        return word;
    }
    return std::string(command.substr(0, std::min(command.find_first_of(" \t"), command.size())));
}

} // namespace

std::optional<std::string> unitProgram(std::string_view unit) {
    auto value = valueIn(unit, "Service", "ExecStart", [](std::string_view v) { return !v.empty(); });
    if (!value) return std::nullopt;
    std::string_view command = *value;
    while (!command.empty() && std::string_view("-@:+!").find(command.front()) != std::string_view::npos)
        command.remove_prefix(1);
    auto program = firstWord(trimmed(command));
    if (program.empty()) return std::nullopt;
    return program;
}

std::optional<std::string> desktopProgram(std::string_view entry) {
    const auto value = valueIn(entry, "Desktop Entry", "Exec", [](std::string_view) { return true; });
    if (!value) return std::nullopt;
    auto program = firstWord(*value);
    if (program.empty()) return std::nullopt;
    return program;
}

bool isValidServiceName(std::string_view name) {
    if (name.size() > 255 || !name.ends_with(".service") || name.size() == 8) return false;
    if (name.front() == '-' || name.front() == '.') return false;
    return std::ranges::all_of(name, [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               std::string_view(":_.@-\\").find(c) != std::string_view::npos;
    });
}

} // namespace sorvane::LinuxStartupFile
