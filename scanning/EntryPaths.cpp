/*
 * Turns launch commands, scripts and desktop entries into a list of distinct absolute paths,
 * without running anything. shellCommands splits text into words, and a Collector made for each
 * call resolves those words against a current folder and gathers the results. entryPaths hands the
 * Exec arguments to commandPaths and then adds the entry's other fields, while scriptPaths feeds a
 * script's text straight to the collector's shell reading. The disk is consulted to tell a word
 * that names something from one that does not.
 */
#include "scanning/EntryPaths.hpp"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

#include "scanning/LaunchedProgram.hpp"

namespace sorvane {

namespace {

namespace fs = std::filesystem;

bool isNameCharacter(char c) {
    // The cast matters because isalnum is undefined for negative values, which a plain char can
    // hold for bytes above 127.
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}

// "$HOME" or "${HOME}" at `i`: its length, else 0.
std::size_t homeVariableAt(std::string_view text, std::size_t i) {
    const auto rest = text.substr(i);
    if (rest.starts_with("${HOME}")) return 7;
    // "$HOME" must not be the start of a longer name: "$HOME/x" gives 5, "$HOMEDIR" gives 0.
    if (rest.starts_with("$HOME") && (rest.size() == 5 || !isNameCharacter(rest[5]))) return 5;
    return 0;
}

bool isExecutableFile(const std::string& path) {
    // access with X_OK also succeeds on folders that can be entered, so the regular-file test is
    // needed. stat follows links, so a link to a program counts.
    struct stat record {};
    return ::stat(path.c_str(), &record) == 0 && S_ISREG(record.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

bool exists(const std::string& path) {
    // lstat does not follow links, so a link whose target is gone still counts as present.
    struct stat record {};
    return ::lstat(path.c_str(), &record) == 0;
}

// Gathers paths in the order they are first met, without duplicates. It keeps references to the
// home and the search path, so both must outlive it, and take() empties it and comes last.
class Collector {
public:
    Collector(const std::string& home, const std::vector<std::string>& searchPath)
        : home_(home), searchPath_(searchPath) {}

    void add(std::string_view text) {
        if (!text.starts_with('/')) return;
        // Normalising first lets different spellings meet in the duplicate check:
        // "/opt/game/./bin/../" becomes "/opt/game/", then "/opt/game". The size test keeps "/"
        // itself from becoming empty.
        std::string path = fs::path(text).lexically_normal().string();
        while (path.size() > 1 && path.ends_with('/')) path.pop_back();
        if (std::ranges::find(paths_, path) == paths_.end()) paths_.push_back(std::move(path));
    }

    // One word as the program would see it, relative to `folder`; what follows "=" in "NAME=value" or
    // "--option=value" is a word too. A relative word holding no "/" counts only where it names something, as
    // does `whole`, an argument that may be a command line rather than a path.
    void addWord(std::string_view word, const std::string& folder, bool whole = false) {
        if (word.empty() || LaunchedProgram::isAddress(word)) return;
        const auto equals = word.find('=');
        // A "/" before the "=" means the "=" belongs to a path: "./a=b" is taken as a path, while
        // "DIR=/opt/game" only gives the part after the "=".
        const bool assignment = equals != std::string_view::npos && word.substr(0, equals).find('/') == std::string_view::npos;
        if (word.starts_with('/')) {
            add(word);
        } else if (!word.starts_with('-') && !assignment && word.find_first_of("$*?`") == std::string_view::npos) {
            const std::string relative = folder + "/" + std::string(word);
            const bool slash = word.find('/') != std::string_view::npos;
            // "data/run" is added without looking at the disk, but a bare "run", or a whole
            // argument such as "cd data && ./run", must exist in the folder. Otherwise ordinary
            // words and entire command lines would be listed as paths.
            if ((slash && !whole) || exists(relative)) add(relative);
            if (!slash) addProgram(std::string(word));
        }
        // Recurses on the value, so "--dir=/opt/game" yields "/opt/game" although the option
        // itself was passed over above.
        if (equals != std::string_view::npos) addWord(word.substr(equals + 1), folder);
    }

    void addProgram(const std::string& program) {
        if (program.empty() || program == "." || program == "..") return;
        // The first folder holding an executable of that name wins, as in a shell's lookup, and
        // relative entries of the search path are skipped.
        const auto found = std::ranges::find_if(searchPath_, [&](const std::string& folder) {
            return folder.starts_with('/') && isExecutableFile(folder + "/" + program);
        });
        if (found != searchPath_.end()) add(*found + "/" + program);
    }

    // A command line given to a shell, starting in `folder`; each `cd` moves the rest.
    void addShellText(std::string_view text, std::string folder) {
        // `folder` carries over from one command to the next. From "cd /opt/game && ./run" the
        // first command sets it to "/opt/game", so the second adds "/opt/game/run".
        for (const auto& words : shellCommands(text, home_)) {
            for (std::size_t i = 0; i < words.size(); ++i) {
                addWord(words[i], folder);
                // A `cd` or `pushd` moves the shell, and `env -C` the program it starts.
                const bool changes = (i == 0 && (words[i] == "cd" || words[i] == "pushd")) ||
                                     words[i] == "-C" || words[i] == "--chdir";
                if (!changes && words[i].starts_with("--chdir=")) {
                    folder = resolved(words[i].substr(8), folder);
                    add(folder);
                    continue;
                }
                if (!changes) continue;
                std::size_t target = i + 1;
                while (target < words.size() && (words[target] == "-P" || words[target] == "-L" ||
                                                 words[target] == "-e" || words[target] == "--"))
                    ++target;
                // A change with no target goes to the home, as a plain `cd` does.
                folder = target < words.size() ? resolved(words[target], folder) : home_;
                add(folder);
                // Skips the target, which is already added; read again as a word it would be
                // resolved inside the new folder, turning "games" into "games/games".
                i = target;
            }
        }
    }

    [[nodiscard]] std::string resolved(const std::string& word, const std::string& folder) const {
        if (word.starts_with('/')) return fs::path(word).lexically_normal().string();
        return fs::path(folder + "/" + word).lexically_normal().string();
    }

    [[nodiscard]] std::vector<std::string> take() { return std::move(paths_); }

private:
    const std::string& home_;
    const std::vector<std::string>& searchPath_;
    std::vector<std::string> paths_;
};

// The folder a launcher starts the program in: the entry's Path, else the home.
std::string startFolder(const std::optional<std::string>& path, const std::string& home) {
    // "~/games" becomes the home plus "/games", because only the "~" is cut off, and a bare
    // "games" is also placed under the home.
    if (!path || path->empty()) return home;
    if (*path == "~" || path->starts_with("~/")) return home + path->substr(1);
    if (!path->starts_with('/')) return home + "/" + *path;
    return *path;
}

} // namespace

std::vector<std::vector<std::string>> shellCommands(std::string_view text, const std::string& home) {
    // There is one open command at the end of the list throughout, so endWord can append to back()
    // without a check.
    std::vector<std::vector<std::string>> commands(1);
    std::string word;
    // Kept apart from word.empty() so that a quoted empty string still counts as a word: "a ''"
    // gives "a" and "".
    bool inWord = false;
    const auto endWord = [&] {
        if (inWord) commands.back().push_back(std::move(word));
        word.clear();
        inWord = false;
    };
    const auto endCommand = [&] {
        endWord();
        // Opens a new list only after a non-empty one, so the two characters of "&&" make a single
        // split.
        if (!commands.back().empty()) commands.emplace_back();
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\'') {
            const auto close = text.find('\'', i + 1);
            // Nothing is special between single quotes. An unclosed quote takes the rest of the
            // text as its word.
            word.append(text.substr(i + 1, close == std::string_view::npos ? std::string_view::npos : close - i - 1));
            inWord = true;
            if (close == std::string_view::npos) break;
            i = close;
        } else if (c == '"') {
            for (++i; i < text.size() && text[i] != '"'; ++i) {
                if (const auto length = homeVariableAt(text, i)) {
                    word += home;
                    // One less than the length, because the loop's own ++i steps over the last
                    // character.
                    i += length - 1;
                    continue;
                }
                // Inside double quotes a backslash only escapes these four characters; before any
                // other it stays in the word.
                if (text[i] == '\\' && i + 1 < text.size() && std::string_view("\"\\$`").find(text[i + 1]) !=
                                                                   std::string_view::npos)
                    ++i;
                word.push_back(text[i]);
            }
            inWord = true;
        } else if (c == '\\' && i + 1 < text.size()) {
            word.push_back(text[++i]);
            inWord = true;
        } else if (c == ' ' || c == '\t') {
            endWord();
        } else if (c == '#' && !inWord) {
            // A comment, to the line's end: a "don't" in it opens no quote.
            const auto lineEnd = text.find('\n', i);
            if (lineEnd == std::string_view::npos) break;
            i = lineEnd;
            // The "#" is only reached here outside a word, so "a#b" stays whole. The jump lands on
            // the new line, which therefore has to end the command here.
            endCommand();
        } else if (std::string_view(";&|()\n`").find(c) != std::string_view::npos) {
            endCommand();
        } else if (c == '$' && i + 1 < text.size() && text[i + 1] == '(') {
            endCommand();
            ++i;
        } else if (c == '<' || c == '>') {
            // A redirection ends the word but not the command, so its target is read as a word
            // too: "run >/tmp/log" gives "run" and "/tmp/log".
            endWord();
        } else if (c == '~' && !inWord && (i + 1 == text.size() || text[i + 1] == '/')) {
            word += home;
            inWord = true;
        } else if (const auto length = homeVariableAt(text, i)) {
            word += home;
            i += length - 1;
            inWord = true;
        } else {
            word.push_back(c);
            inWord = true;
        }
    }
    endWord();
    // Text that is empty or ends in a separator leaves the open command empty; dropping it means
    // no list returned is empty.
    if (commands.back().empty()) commands.pop_back();
    return commands;
}

std::vector<std::string> commandPaths(const std::vector<std::string>& arguments, const std::string& workingDirectory,
                                      const std::string& home, const std::vector<std::string>& searchPath) {
    Collector collector(home, searchPath);
    for (const auto& argument : arguments) {
        collector.addWord(argument, workingDirectory, true);
        // Any argument may be a command a shell runs, whatever came before it; one that names what is there
        // is a path.
        const bool names = exists(argument.starts_with('/') ? argument : workingDirectory + "/" + argument);
        // Splitting is for arguments that name nothing on disk. An existing "/opt/My Game/run"
        // would otherwise also yield "/opt/My" and a relative "Game/run".
        if (!names) collector.addShellText(argument, workingDirectory);
    }
    return collector.take();
}

std::vector<std::string> scriptPaths(const std::string& path, const std::string& workingDirectory,
                                     const std::string& home, const std::vector<std::string>& searchPath) {
    constexpr std::uintmax_t maxScriptBytes = 256 * 1024;
    std::error_code error;
    // file_size returns the largest value on failure, so a file that vanishes between the two
    // calls is refused as well.
    if (!fs::is_regular_file(path, error) || fs::file_size(path, error) > maxScriptBytes || error) return {};
    std::ifstream file(path, std::ios::binary);
    std::string text(std::istreambuf_iterator<char>(file), {});
    if (!text.starts_with("#!")) return {};
    const auto firstLineEnd = text.find('\n');
    Collector collector(home, searchPath);
    // Reading starts after the "#!" line, so the interpreter is not listed. A script with no
    // second line names nothing.
    if (firstLineEnd != std::string::npos) collector.addShellText(std::string_view(text).substr(firstLineEnd + 1), workingDirectory);
    return collector.take();
}

std::vector<std::string> entryPaths(const DesktopEntry& entry, const std::string& home,
                                    const std::vector<std::string>& searchPath) {
    const std::string folder = startFolder(entry.value("Path"), home);
    Collector collector(home, searchPath);
    // The results pass through this collector as well, so that a path repeated in TryExec, Path or
    // Icon is listed once.
    for (auto& path : commandPaths(entry.execArguments(), folder, home, searchPath)) collector.add(path);
    if (const auto tryExec = entry.value("TryExec")) {
        collector.add(*tryExec);
        if (tryExec->find('/') == std::string::npos) collector.addProgram(*tryExec);
    }
    // Adds the resolved folder rather than the raw value, since add drops whatever is not
    // absolute; "~/games" would be lost.
    if (entry.value("Path")) collector.add(folder);
    // An icon given as a theme name, such as "firefox", does not start with "/" and is dropped by
    // add.
    if (const auto icon = entry.value("Icon")) collector.add(*icon);
    return collector.take();
}

} // namespace sorvane
