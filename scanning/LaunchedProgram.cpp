/*
 * Peels wrappers off a command's argument list until the program that really runs is in front.
 * Each pass of of() looks at the first word's base name and either returns an answer, gives up, or
 * shortens the list and goes round again; a shell's -c text is first split into words and replaces
 * the list. isRunner() and isAddress() are separate tests on a single word and play no part in
 * that loop.
 */
#include "scanning/LaunchedProgram.hpp"

#include <algorithm>
#include <array>
#include <string_view>

namespace sorvane {
namespace {

// The result is a view into the argument and lives no longer than the text behind it.
std::string_view baseName(std::string_view path) {
    const auto slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// The words of the first command of a shell command line, quoting undone; nothing when a word is built
// by the shell (expansions, substitutions, globs) and so cannot be read off the text.
std::optional<std::vector<std::string>> shellWords(std::string_view text) {
    std::vector<std::string> words;
    std::string word;
    // Tells an empty quoted word from no word at all: '' adds an empty string, while two blanks in
    // a row add nothing.
    bool inWord = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\'') {
            const auto end = text.find('\'', i + 1);
            if (end == std::string_view::npos) return std::nullopt;
            // Appended, not pushed, since neighbouring pieces form one word: a'b c'd gives "ab
            // cd".
            word.append(text.substr(i + 1, end - i - 1));
            inWord = true;
            i = end;
        } else if (c == '"') {
            for (++i; i < text.size() && text[i] != '"'; ++i) {
                // The shell expands these inside double quotes too. Inside single quotes they are
                // plain text, which the branch above has already taken whole.
                if (text[i] == '$' || text[i] == '`') return std::nullopt;
                if (text[i] == '\\' && i + 1 < text.size()) ++i;
                word.push_back(text[i]);
            }
            if (i >= text.size()) return std::nullopt;
            inWord = true;
        } else if (c == '\\' && i + 1 < text.size()) {
            word.push_back(text[++i]);
            inWord = true;
        } else if (c == ' ' || c == '\t' || c == '\n') {
            if (inWord) words.push_back(std::move(word));
            word.clear();
            inWord = false;
        } else if (c == ';' || c == '&' || c == '|') {
            // Ends at the first command: "app && other" gives just "app".
            break;
        } else if (std::string_view("$`*?[~<>(){}").find(c) != std::string_view::npos) {
            return std::nullopt;
        } else {
            word.push_back(c);
            inWord = true;
        }
    }
    if (inWord) words.push_back(std::move(word));
    return words;
}

bool isShell(std::string_view name) {
    return name == "sh" || name == "bash" || name == "dash" || name == "zsh";
}

// Interpreters whose first argument that is not an option is the script they run.
bool isInterpreter(std::string_view name) {
    // What follows the name may hold only digits and dots: "python3.11" passes, "python-config"
    // does not. "nodejs" needs its own entry because "node" would leave "js".
    static constexpr std::array<std::string_view, 5> names{"python", "perl", "ruby", "node", "nodejs"};
    return std::ranges::any_of(names, [&](std::string_view known) {
        if (!name.starts_with(known)) return false;
        const auto version = name.substr(known.size());
        return std::ranges::all_of(version, [](char c) { return (c >= '0' && c <= '9') || c == '.'; });
    });
}

} // namespace

bool LaunchedProgram::isRunner(std::string_view fileName) {
    fileName = baseName(fileName);
    std::string letters;
    for (const char c : fileName) {
        if (c >= 'A' && c <= 'Z') {
            letters.push_back(static_cast<char>(c - 'A' + 'a'));
        } else if (c >= 'a' && c <= 'z') {
            letters.push_back(c);
        } else {
            break;
        }
    }
    // The leading letters must equal an entry, not just begin with one: "wine64" gives "wine" and
    // matches, "winecfg" does not. A name that starts with a digit gives no letters and matches
    // nothing.
    return std::ranges::find(runners, letters) != runners.end();
}

bool LaunchedProgram::isAddress(std::string_view word) {
    const auto colon = word.find(':');
    // A colon at position 0 or 1 is refused, which rules out "C:", and so is one with nothing
    // after it, as in "steam:".
    if (colon == std::string_view::npos || colon < 2 || colon + 1 == word.size()) return false;
    const auto scheme = word.substr(0, colon);
    const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    // A slash is not allowed before the colon, so "/opt/a:b" is not an address.
    return letter(scheme.front()) && std::ranges::all_of(scheme, [&](char c) {
               return letter(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
           });
}

std::optional<LaunchedProgram> LaunchedProgram::of(std::vector<std::string> arguments) {
    // Each pass takes one wrapper off; a handful is more than any real entry nests.
    for (int pass = 0; pass < 8; ++pass) {
        if (arguments.empty() || arguments[0].empty()) return std::nullopt;
        // A view into the first argument, which dangles once the list is replaced or shortened, so
        // each pass takes it anew.
        const std::string_view name = baseName(arguments[0]);
        auto rest = arguments.begin() + 1;
        if (name == "env") {
            while (rest != arguments.end() &&
                   (rest->starts_with('-') || rest->find('=') != std::string::npos)) {
                // These options have their value in the next word, so two words are skipped. In
                // "env -u LANG A=1 app" the loop passes -u, LANG and A=1 and stops at app; the end
                // test below covers a missing value.
                if (*rest == "-u" || *rest == "--unset" || *rest == "-C" || *rest == "--chdir") ++rest;
                if (rest != arguments.end()) ++rest;
            }
        } else if (name == "pkexec") {
            while (rest != arguments.end() && rest->starts_with("--")) {
                if (*rest == "--user") ++rest;
                if (rest != arguments.end()) ++rest;
            }
        } else if (name == "exec") {
            // A shell's own word: what follows runs in its place.
        } else if (isShell(name)) {
            if (rest != arguments.end() && *rest == "-c") {
                if (++rest == arguments.end()) return std::nullopt;
                auto words = shellWords(*rest);
                if (!words) return std::nullopt;
                // Words after the command text are dropped with the old list. "sh -c 'exec app'"
                // becomes exec, app; the next pass removes exec and the one after returns app.
                arguments = std::move(*words);
                continue;
            }
            while (rest != arguments.end() && rest->starts_with('-')) ++rest;
            // The script is what runs, and the shell only reads it.
            if (rest == arguments.end()) return std::nullopt;
            return LaunchedProgram{.program = *rest};
        } else if (isInterpreter(name)) {
            while (rest != arguments.end() && rest->starts_with('-')) {
                // The code comes from a module or from the command line, so there is no script
                // file to name.
                if (*rest == "-m" || *rest == "-c" || *rest == "-e" || *rest == "--eval") return std::nullopt;
                ++rest;
            }
            if (rest == arguments.end()) return std::nullopt;
            return LaunchedProgram{.program = *rest};
        } else if (name == "flatpak") {
            if (rest == arguments.end() || *rest != "run") return std::nullopt;
            LaunchedProgram flatpak;
            // program stays empty on this path. "flatpak run --command=edit app.id x" sets the
            // command to edit and the app to app.id, and ignores x.
            for (++rest; rest != arguments.end() && rest->starts_with('-'); ++rest) {
                if (rest->starts_with("--command="))
                    flatpak.flatpakCommand = rest->substr(10);
                else if (*rest == "--command" && rest + 1 != arguments.end())
                    flatpak.flatpakCommand = *++rest;
            }
            if (rest == arguments.end()) return std::nullopt;
            flatpak.flatpakApp = *rest;
            return flatpak;
        } else {
            // The word is returned as written, with its directory, not as the base name used for
            // the comparisons.
            return LaunchedProgram{.program = arguments[0]};
        }
        // Removes the wrapper with its options. If nothing follows them the list is now empty, and
        // the next pass returns nothing.
        arguments.erase(arguments.begin(), rest);
    }
    // Eight wrappers in a row use up the passes before the program is looked at, so the result is
    // nothing.
    return std::nullopt;
}

} // namespace sorvane
