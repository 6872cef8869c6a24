#include "scanning/StartupProgram.hpp"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <map>
#include <sys/stat.h>
#include <utility>

namespace sorvane::StartupProgram {

namespace {

// Start-up files are a few lines; anything far larger is not one.
constexpr std::size_t maxFileBytes = 1'000'000;

// Finds a program the way a desktop or systemd starts it: a bare name through the search path. Anything
// left to the shell or to a specifier cannot be repeated here and is never taken for absent.
Judgement resolve(const std::string& word, const std::vector<std::string>& searchPath) {
    if (word.empty()) return {word, Presence::absent};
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
        case Presence::absent: break;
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

// Opened once, without blocking, and judged by what was opened: a unit or drop-in swapped for a FIFO or a
// device after its folder was listed is not read.
std::optional<std::string> readSmallFile(const std::string& path, FinalLink finalLink) {
    auto text = readWholeFile(path, maxFileBytes, finalLink);
    if (!text) return std::nullopt;
    return std::move(*text);
}

} // namespace

Presence presenceOf(const std::string& program) {
    if (program.empty()) return Presence::absent;
    if (!program.starts_with('/')) return Presence::unknown;
    struct stat status {};
    if (::stat(program.c_str(), &status) == 0) return Presence::present;
    return errno == ENOENT || errno == ENOTDIR ? Presence::absent : Presence::unknown;
}

Judgement ofAutostart(const KeyFile& entry, const std::vector<std::string>& searchPath) {
    const auto exec = entry.value("Desktop Entry", "Exec");
    return resolve(exec ? KeyFile::firstWord(KeyFile::unescaped(*exec)) : std::string(), searchPath);
}

Judgement ofUnit(const std::vector<KeyFile>& unitAndDropIns, const std::vector<std::string>& searchPath,
                 const std::optional<std::string>& home) {
    // The first command of the last "ExecStart=" list: an empty assignment clears the list.
    std::optional<std::string> command;
    for (const auto& file : unitAndDropIns) {
        for (const auto& value : file.values("Service", "ExecStart")) {
            if (value.empty()) {
                command.reset();
            } else if (!command) {
                command = value;
            }
        }
    }
    if (!command) return {std::string(), Presence::absent};
    // Prefixes that only change how the command runs.
    command->erase(0, command->find_first_not_of("@-:+!"));
    if (home) command = expanded(*command, *home);
    return resolve(KeyFile::firstWord(*command), searchPath);
}

std::optional<std::vector<KeyFile>> readUnit(const std::string& unitPath, const std::string& name,
                                             const std::vector<std::string>& dropInFolders,
                                             FinalLink unitLink) {
    const auto text = readSmallFile(unitPath, unitLink);
    if (!text) return std::nullopt;
    std::vector<KeyFile> files{KeyFile::parse(*text)};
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
        if (auto dropIn = readSmallFile(path, FinalLink::follow)) files.push_back(KeyFile::parse(*dropIn));
    }
    return files;
}

} // namespace sorvane::StartupProgram
