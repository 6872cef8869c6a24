/*
 * Parses grouped key and value text into an ordered list of groups, then answers lookups from it.
 * parse() joins continued lines where the syntax has them and hands each finished line to one
 * lambda, which opens a group or adds an assignment to the current one. The lookups go through
 * group() and return copies, with values left as written; undoing escapes and splitting off a
 * command's first word are separate steps for the caller.
 */
#include "scanning/KeyFile.hpp"

#include <algorithm>

namespace sorvane {
namespace {

constexpr std::string_view kBlank = " \t";

std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(kBlank);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(kBlank) - first + 1);
}

} // namespace

KeyFile KeyFile::parse(std::string_view text, Syntax syntax) {
    KeyFile file;
    std::optional<std::size_t> current;
    const auto take = [&file, &current](std::string_view line) {
        line = trimmed(line);
        if (line.starts_with('[') && line.ends_with(']')) {
            // One character cannot be both brackets, so the line has at least two and the
            // subtraction cannot wrap; "[]" gives a group with an empty name.
            const auto name = line.substr(1, line.size() - 2);
            const auto known = std::ranges::find(file.groups_, name, &Group::name);
            // An index, not a pointer, because adding a group can move the others. For a new name
            // it equals the old group count, which is where the next line puts the group.
            current = static_cast<std::size_t>(known - file.groups_.begin());
            if (known == file.groups_.end()) file.groups_.push_back({std::string(name), {}});
        } else if (!line.empty() && line.front() != '#' && line.front() != ';' && current) {
            // The first "=" splits the line, so "Exec=env A=1 app" has the key "Exec" and the
            // value "env A=1 app".
            if (const auto equals = line.find('='); equals != std::string_view::npos) {
                file.groups_[*current].entries.emplace_back(std::string(trimmed(line.substr(0, equals))),
                                                            std::string(trimmed(line.substr(equals + 1))));
            }
        }
    };
    const bool unit = syntax == Syntax::systemdUnit;
    // Left in place, these three bytes would stand before the first "[" and its header would not
    // be recognised.
    if (unit && text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    std::string continued;
    bool continuing = false;
    std::size_t start = 0;
    while (start <= text.size()) {
        const auto end = text.find('\n', start);
        std::string_view line = text.substr(start, end == std::string_view::npos ? end : end - start);
        if (line.ends_with('\r')) line.remove_suffix(1);
        // One past the size ends the loop. Text that ends in a newline still yields a last empty
        // line, which can complete a continued one.
        start = end == std::string_view::npos ? text.size() + 1 : end + 1;
        if (!unit) {
            take(line);
            continue;
        }
        if (const auto first = line.find_first_not_of(kBlank);
            first != std::string_view::npos && (line[first] == '#' || line[first] == ';'))
            continue;
        // The backslash that ends a line must not itself be escaped: "\\" at the end is a backslash.
        bool escaped = false;
        // True after an odd run of backslashes at the end of the line: one gives true, two give
        // false, three give true.
        for (const char c : line) escaped = !escaped && c == '\\';
        if (escaped) {
            // "Key=a\" followed by "b" is gathered as "Key=a b" and reaches the lambda as one
            // line.
            continued.append(line.substr(0, line.size() - 1));
            continued.push_back(' ');
            continuing = true;
        } else if (continuing) {
            continued.append(line);
            take(continued);
            continued.clear();
            continuing = false;
        } else {
            take(line);
        }
    }
    // The text ended, or held just comments, after a trailing backslash; what was gathered still
    // counts.
    if (continuing) take(continued);
    return file;
}

// The pointer leads into groups_, so it must not be kept beyond this object or a change to that
// vector.
const KeyFile::Group* KeyFile::group(std::string_view name) const {
    const auto found = std::ranges::find(groups_, name, &Group::name);
    return found == groups_.end() ? nullptr : &*found;
}

bool KeyFile::hasGroup(std::string_view name) const {
    return group(name) != nullptr;
}

// An unknown group and one without assignments both give an empty list; hasGroup() tells them
// apart.
std::vector<std::pair<std::string, std::string>> KeyFile::entries(std::string_view name) const {
    if (const auto* found = group(name)) return found->entries;
    return {};
}

std::vector<std::string> KeyFile::values(std::string_view groupName, std::string_view key) const {
    std::vector<std::string> found;
    if (const auto* entries = group(groupName)) {
        for (const auto& [name, value] : entries->entries) {
            // The whole key must match, so asking for "Name" does not return "Name[de]".
            if (name == key) found.push_back(value);
        }
    }
    return found;
}

std::optional<std::string> KeyFile::value(std::string_view groupName, std::string_view key) const {
    auto all = values(groupName, key);
    if (all.empty()) return std::nullopt;
    return std::move(all.back());
}

std::map<std::string, std::string> KeyFile::translations(std::string_view groupName, std::string_view key) const {
    std::map<std::string, std::string> found;
    if (const auto* entries = group(groupName)) {
        for (const auto& [name, value] : entries->entries) {
            // The size test demands at least one character between the brackets, which refuses
            // "Name[]", and keeps the index in range. For "Name[zh_CN]", 11 characters with a key
            // of 4, the text taken starts at 5 and is 5 long.
            if (name.size() > key.size() + 2 && name.starts_with(key) && name[key.size()] == '[' && name.back() == ']')
                found.insert_or_assign(name.substr(key.size() + 1, name.size() - key.size() - 2), value);
        }
    }
    return found;
}

std::string KeyFile::unescaped(std::string_view value) {
    std::string text;
    text.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        // A backslash with nothing after it is kept as it stands.
        if (value[i] != '\\' || i + 1 == value.size()) {
            text.push_back(value[i]);
            continue;
        }
        switch (const char next = value[++i]) {
        case 's': text.push_back(' '); break;
        case 'n': text.push_back('\n'); break;
        case 't': text.push_back('\t'); break;
        case 'r': text.push_back('\r'); break;
        // Covers the doubled backslash, and drops the backslash before other characters: "\;"
        // becomes ";".
        default: text.push_back(next); break;
        }
    }
    return text;
}

std::string KeyFile::firstWord(std::string_view commandLine) {
    const auto start = commandLine.find_first_not_of(kBlank);
    if (start == std::string_view::npos) return {};
    std::string word;
    // Holds the quote character that is open, or 0 outside quotes. Quoted and plain pieces join
    // into one word, so "/opt/My App"/run with those quotes gives /opt/My App/run; an unclosed
    // quote runs to the end of the line.
    char quote = 0;
    for (std::size_t i = start; i < commandLine.size(); ++i) {
        const char c = commandLine[i];
        if (quote == 0 && (c == ' ' || c == '\t')) break;
        if (quote == 0 && (c == '"' || c == '\'')) {
            quote = c;
        } else if (c == quote) {
            // Just the same kind of quote closes; the other kind inside it is ordinary text.
            quote = 0;
        } else if (c == '\\' && quote != '\'' && i + 1 < commandLine.size()) {
            word.push_back(commandLine[++i]);
        } else {
            word.push_back(c);
        }
    }
    return word;
}

} // namespace sorvane
