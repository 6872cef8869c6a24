#include "scanning/StartupProgram.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <filesystem>
#include <iterator>
#include <map>
#include <sys/stat.h>
#include <utility>

namespace sorvane::StartupProgram {

namespace {

// Start-up files are a few lines; anything far larger is not one.
constexpr std::size_t maxFileBytes = 1'000'000;

// Where systemd looks for a bare program name, whatever the caller's search path.
constexpr std::string_view systemdFolders[] = {"/usr/local/sbin", "/usr/local/bin", "/usr/sbin",
                                               "/usr/bin",        "/sbin",           "/bin"};

// Finds a program the way a desktop or systemd starts it: a bare name through the search path. Anything
// left to the shell or to a specifier cannot be repeated here and is never taken for absent.
Judgement resolve(const std::string& word, const std::vector<std::string>& searchPath) {
    if (word.empty()) return {word, Presence::none};
    if (word.find_first_of("$%`") != std::string::npos) return {word, Presence::unknown};
    if (word.starts_with('/')) return {word, presenceOf(word)};
    if (word.find('/') != std::string::npos) return {word, Presence::unknown};
    bool unexaminable = false;
    for (const auto& folder : searchPath) {
        if (!folder.starts_with('/')) continue;
        const std::string candidate = folder + "/" + word;
        switch (presenceOf(candidate)) {
        case Presence::present: return {candidate, Presence::present};
        case Presence::unknown: unexaminable = true; break;
        case Presence::absent:
        case Presence::none: break;
        }
    }
    return {word, unexaminable ? Presence::unknown : Presence::absent};
}

// systemd's "%h" and "%%"; other specifiers are left for `resolve` to treat as unknown.
std::string expanded(std::string_view text, const std::string& home) {
    std::string result;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 1 < text.size() && (text[i + 1] == 'h' || text[i + 1] == '%')) {
            result += text[i + 1] == 'h' ? home : "%";
            ++i;
        } else {
            result.push_back(text[i]);
        }
    }
    return result;
}

struct Command {
    std::string program;
    bool failureIgnored = false;
    // Written with an escape this reading does not undo.
    bool unreadable = false;
};

// The commands of one "Exec…=" value: words split as systemd splits them, commands apart at a lone ";",
// each program's prefixes taken off. A command with no program is one systemd ignores.
std::vector<Command> commandsOf(std::string_view value, const std::optional<std::string>& home) {
    std::vector<Command> commands;
    bool atCommand = true;
    std::size_t i = 0;
    while (true) {
        i = value.find_first_not_of(" \t", i);
        if (i == std::string_view::npos) break;
        const std::size_t wordStart = i;
        std::string word;
        bool unreadable = false;
        char quote = 0;
        for (; i < value.size(); ++i) {
            const char c = value[i];
            if (quote == 0 && (c == ' ' || c == '\t')) break;
            if (quote == 0 && (c == '"' || c == '\'')) {
                quote = c;
            } else if (c == quote) {
                quote = 0;
            } else if (c == '\\' && i + 1 < value.size()) {
                const char next = value[++i];
                if (std::string_view("\\\"' ;").find(next) == std::string_view::npos) unreadable = true;
                word.push_back(next);
            } else {
                word.push_back(c);
            }
        }
        if (value.substr(wordStart, i - wordStart) == ";") {
            atCommand = true;
            continue;
        }
        if (!atCommand) continue;
        atCommand = false;
        Command command;
        const auto prefixes = std::min(word.find_first_not_of("@-:+!"), word.size());
        command.failureIgnored = word.substr(0, prefixes).find('-') != std::string::npos;
        command.program = word.substr(prefixes);
        command.unreadable = unreadable;
        if (home) command.program = expanded(command.program, *home);
        if (!command.program.empty()) commands.push_back(std::move(command));
    }
    return commands;
}

// Opened once, without blocking, and judged by what was opened: a unit or drop-in swapped for a FIFO or a
// device after its folder was listed is not read.
std::optional<std::string> readSmallFile(const std::string& path, FinalLink finalLink) {
    auto text = readWholeFile(path, maxFileBytes, finalLink);
    if (!text) return std::nullopt;
    return std::move(*text);
}

} // namespace

bool isEnablingFolder(std::string_view name) {
    return std::ranges::any_of(std::array<std::string_view, 3>{".wants", ".requires", ".upholds"},
                               [name](std::string_view suffix) {
                                   return name.size() > suffix.size() && name.ends_with(suffix);
                               });
}

Presence presenceOf(const std::string& program) {
    if (program.empty()) return Presence::absent;
    if (!program.starts_with('/')) return Presence::unknown;
    struct stat status {};
    if (::stat(program.c_str(), &status) == 0) return Presence::present;
    return errno == ENOENT || errno == ENOTDIR ? Presence::absent : Presence::unknown;
}

Judgement ofAutostart(const KeyFile& entry, const std::vector<std::string>& searchPath) {
    const auto exec = entry.value("Desktop Entry", "Exec");
    auto judged = resolve(exec ? KeyFile::firstWord(KeyFile::unescaped(*exec)) : std::string(), searchPath);
    if (judged.presence == Presence::absent && entry.value("Desktop Entry", "DBusActivatable") == "true")
        judged.presence = Presence::unknown;
    return judged;
}

Judgement ofUnit(const std::vector<KeyFile>& unitAndDropIns, const std::vector<std::string>& searchPath,
                 const std::optional<std::string>& home) {
    std::map<std::string, std::vector<Command>, std::less<>> lists;
    for (const auto& file : unitAndDropIns) {
        for (const auto& [key, value] : file.entries("Service")) {
            if (!key.starts_with("Exec") || key == "ExecSearchPath") continue;
            if (value.empty()) {
                lists.erase(key);
            } else {
                std::ranges::move(commandsOf(value, home), std::back_inserter(lists[key]));
            }
        }
    }
    const auto list = [&lists](std::string_view key) -> const std::vector<Command>& {
        static const std::vector<Command> empty;
        const auto found = lists.find(key);
        return found == lists.end() ? empty : found->second;
    };

    std::vector<std::string> folders = searchPath;
    for (const auto folder : systemdFolders) {
        if (std::ranges::find(folders, folder) == folders.end()) folders.emplace_back(folder);
    }
    const auto judge = [&folders](const Command& command) -> Judgement {
        if (command.unreadable) return {command.program, Presence::unknown};
        return resolve(command.program, folders);
    };

    const bool starts = !list("ExecStart").empty();
    std::vector<const Command*> needed;
    const auto need = [&](std::string_view key, bool evenIgnored) {
        for (const auto& command : list(key)) {
            if (evenIgnored || !command.failureIgnored) needed.push_back(&command);
        }
    };
    need("ExecCondition", false);
    need("ExecStartPre", false);
    need("ExecStart", true);
    need("ExecStartPost", false);
    if (!starts) {
        need("ExecStop", true);
        need("ExecStopPost", false);
    }
    for (const auto* command : needed) {
        if (auto judged = judge(*command); judged.presence == Presence::absent) return judged;
    }

    const Command* shown = nullptr;
    for (const auto key : {"ExecStart", "ExecStop", "ExecCondition", "ExecStartPre", "ExecStartPost",
                           "ExecReload", "ExecStopPost"}) {
        if (!list(key).empty()) {
            shown = &list(key).front();
            break;
        }
    }
    if (shown == nullptr) return {std::string(), Presence::none};
    auto judged = judge(*shown);
    // Missing, but not needed for the unit's work.
    if (judged.presence == Presence::absent) judged.presence = Presence::unknown;
    return judged;
}

std::optional<std::vector<KeyFile>> readUnit(const std::string& unitPath, const std::string& name,
                                             const std::vector<std::string>& dropInFolders,
                                             FinalLink unitLink) {
    const auto text = readSmallFile(unitPath, unitLink);
    if (!text) return std::nullopt;
    std::vector<KeyFile> files{KeyFile::parse(*text, KeyFile::Syntax::systemdUnit)};
    std::map<std::string, std::string> dropIns; // by file name, the later folder's winning
    for (const auto& folder : dropInFolders) {
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(folder + "/" + name + ".d", error)) {
            const auto file = entry.path().filename().string();
            if (file.ends_with(".conf")) dropIns[file] = entry.path().string();
        }
    }
    for (const auto& [file, path] : dropIns) {
        // A drop-in may be a link, which systemd follows.
        if (auto dropIn = readSmallFile(path, FinalLink::follow))
            files.push_back(KeyFile::parse(*dropIn, KeyFile::Syntax::systemdUnit));
    }
    return files;
}

} // namespace sorvane::StartupProgram
