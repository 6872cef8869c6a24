/*
 * Turns the text of a desktop entry into a map of keys and answers questions from that map.
 * Parsing is a single pass that resolves the string escapes of each value as it is stored. The
 * words of Exec therefore go through two layers: the escapes at parse time, then the quoting when
 * its arguments are asked for. For a translated text, one method collects the translations of a
 * key, another turns a locale into an ordered list of names, and a third picks the first match
 * between the two.
 */
#include "scanning/DesktopEntry.hpp"

#include <utility>

#include "core/FileContents.hpp"

namespace sorvane {

namespace {

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    // The carriage return goes too, so in a file with CRLF line ends the group header still
    // compares equal.
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

// The escapes of string values: \s \n \t \r \\ ; any other backslash stays as written, for Exec's own
// quoting to read.
std::string unescaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A backslash that ends the text has nothing to pair with and is kept.
        if (text[i] != '\\' || i + 1 == text.size()) {
            out.push_back(text[i]);
            continue;
        }
        switch (text[i + 1]) {
        case 's': out.push_back(' '); break;
        case 'n': out.push_back('\n'); break;
        case 't': out.push_back('\t'); break;
        case 'r': out.push_back('\r'); break;
        case '\\': out.push_back('\\'); break;
        default: out.append(text.substr(i, 2)); break;
        }
        // Both characters of the pair are used up, so an escaped backslash followed by "n" gives a
        // backslash and an "n", not a line break.
        ++i;
    }
    return out;
}

} // namespace

std::optional<DesktopEntry> DesktopEntry::parse(std::string_view text) {
    DesktopEntry entry;
    bool inMain = false;
    bool sawMain = false;
    while (!text.empty()) {
        const auto end = text.find('\n');
        const std::string_view line = trimmed(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.empty() || line.front() == '#') continue;
        if (line.front() == '[') {
            // Any other group header switches reading off until a main header comes again.
            inMain = line == "[Desktop Entry]";
            sawMain = sawMain || inMain;
            continue;
        }
        if (!inMain) continue;
        // The first equals sign splits the line, so "Exec=env A=1 app" has the value "env A=1
        // app". Trimming comes before unescaping, which lets a leading "\s" survive as a space.
        const auto equals = line.find('=');
        if (equals == std::string_view::npos) continue;
        // The first of a repeated key holds.
        entry.keys.emplace(std::string(trimmed(line.substr(0, equals))), unescaped(trimmed(line.substr(equals + 1))));
    }
    if (!sawMain) return std::nullopt;
    return entry;
}

// An unreadable file and a text without a main group both give none.
std::optional<DesktopEntry> DesktopEntry::readFile(const std::string& path) {
    const auto text = readWholeFile(path);
    if (!text) return std::nullopt;
    return parse(*text);
}

std::optional<std::string> DesktopEntry::value(std::string_view key) const {
    const auto it = keys.find(key);
    if (it == keys.end()) return std::nullopt;
    return it->second;
}

std::map<std::string, std::string> DesktopEntry::translations(std::string_view key) const {
    std::map<std::string, std::string> found;
    const std::string prefix = std::string(key) + "[";
    // The map is sorted, so all keys that begin with "Name[" lie side by side from the lower bound
    // on.
    for (auto it = keys.lower_bound(prefix); it != keys.end() && it->first.starts_with(prefix); ++it) {
        // "Name[de]" has 8 characters and a prefix of 5, which leaves "de"; "Name[]" has only 6
        // and is passed over.
        if (it->first.size() > prefix.size() + 1 && it->first.back() == ']')
            found.emplace(it->first.substr(prefix.size(), it->first.size() - prefix.size() - 1), it->second);
    }
    return found;
}

std::optional<std::string> DesktopEntry::translated(const std::map<std::string, std::string>& translations,
                                                    const std::vector<std::string>& locales) {
    for (const auto& locale : locales) {
        // An empty translation counts as missing, and the next locale is tried.
        if (const auto found = translations.find(locale); found != translations.end() && !found->second.empty())
            return found->second;
    }
    return std::nullopt;
}

// Only the exact text "true" counts; a missing key is false.
bool DesktopEntry::isTrue(std::string_view key) const {
    return value(key) == "true";
}

std::vector<std::string> DesktopEntry::execArguments() const {
    const auto exec = value("Exec");
    if (!exec) return {};
    std::vector<std::string> words;
    std::string word;
    // Kept apart from the word's text, so that a quoted empty string still becomes an argument.
    bool inWord = false;
    bool quoted = false;
    const std::string& text = *exec;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c == '\\' && i + 1 < text.size()) {
                word.push_back(text[++i]);
            } else if (c == '"') {
                // A closing quote does not end the word: "a b"c is the one word a bc.
                quoted = false;
            } else {
                word.push_back(c);
            }
            continue;
        }
        if (c == '"') {
            quoted = true;
            inWord = true;
        } else if (c == ' ' || c == '\t') {
            if (inWord) words.push_back(std::exchange(word, {}));
            inWord = false;
        } else {
            word.push_back(c);
            inWord = true;
        }
    }
    if (quoted) return {};
    if (inWord) words.push_back(std::move(word));

    std::vector<std::string> arguments;
    for (auto& each : words) {
        // A field code stands for what the launcher passes; "%%" is a percent sign.
        if (each.size() == 2 && each[0] == '%' && each[1] != '%') continue;
        std::string out;
        for (std::size_t i = 0; i < each.size(); ++i) {
            // Skips the first sign of a pair, so "100%%" becomes "100%".
            if (each[i] == '%' && i + 1 < each.size() && each[i + 1] == '%') ++i;
            out.push_back(each[i]);
        }
        arguments.push_back(std::move(out));
    }
    return arguments;
}

std::vector<std::string> DesktopEntry::localeVariants(std::string_view locale) {
    if (locale.empty() || locale == "C" || locale == "POSIX" || locale.starts_with("C.")) return {};
    // The modifier is cut off first, with its "@", because it follows the codeset:
    // "zh_CN.UTF-8@pinyin" can then lose ".UTF-8" and still keep "@pinyin".
    std::string_view modifier;
    if (const auto at = locale.find('@'); at != std::string_view::npos) {
        modifier = locale.substr(at);
        locale = locale.substr(0, at);
    }
    if (const auto dot = locale.find('.'); dot != std::string_view::npos) locale = locale.substr(0, dot);
    const auto underscore = locale.find('_');
    const std::string language(locale.substr(0, underscore));
    std::vector<std::string> variants;
    // Without a territory only the language forms remain: "de@euro" gives "de@euro", then "de".
    if (underscore != std::string_view::npos) {
        if (!modifier.empty()) variants.push_back(std::string(locale) + std::string(modifier));
        variants.emplace_back(locale);
    }
    if (!modifier.empty()) variants.push_back(language + std::string(modifier));
    variants.push_back(language);
    return variants;
}

std::optional<std::string> DesktopEntry::idFor(std::string_view relative) {
    if (!relative.ends_with(".desktop") || relative.size() == 8) return std::nullopt;
    std::string id(relative.substr(0, relative.size() - 8));
    for (char& c : id) {
        // Different files can share an id: "kde/app.desktop" and "kde-app.desktop" both give
        // "kde-app".
        if (c == '/') c = '-';
    }
    return id;
}

} // namespace sorvane
