#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sorvane {

// A file of "[Group]" headers and "Key=Value" lines, as desktop entries and systemd units are written.
// Keys keep every assignment in file order, since a unit may repeat one; a group written twice is one group,
// its assignments in file order, as both formats' readers merge it.
class KeyFile {
public:
    enum class Syntax {
        desktopEntry,
        // A line ending in an unescaped backslash goes on with the next, the backslash read as a space;
        // comment lines are skipped, inside such a line too.
        systemdUnit
    };

    // Never fails: lines that are neither a header nor an assignment are left out, as are assignments before
    // the first header.
    static KeyFile parse(std::string_view text, Syntax syntax = Syntax::desktopEntry);

    // The assignments of `key` in `group`, in file order.
    [[nodiscard]] std::vector<std::string> values(std::string_view group, std::string_view key) const;
    // The last assignment, which is the one a desktop reader keeps.
    [[nodiscard]] std::optional<std::string> value(std::string_view group, std::string_view key) const;
    [[nodiscard]] bool hasGroup(std::string_view group) const;
    // The translations of `key` by locale ("Name[zh_CN]" gives "zh_CN"), the last assignment of each.
    [[nodiscard]] std::map<std::string, std::string> translations(std::string_view group, std::string_view key) const;
    // Every assignment of `group` in file order.
    [[nodiscard]] std::vector<std::pair<std::string, std::string>> entries(std::string_view group) const;

    // A desktop entry's escapes ("\s", "\n", "\t", "\r", "\\") undone.
    static std::string unescaped(std::string_view value);

    // The first word of a command line, its double or single quotes and backslash escapes undone; empty
    // when the line holds none.
    static std::string firstWord(std::string_view commandLine);

private:
    struct Group {
        std::string name;
        std::vector<std::pair<std::string, std::string>> entries;
    };
    [[nodiscard]] const Group* group(std::string_view name) const;

    std::vector<Group> groups_;
};

} // namespace sorvane
