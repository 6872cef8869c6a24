#include "scanning/EntryPaths.hpp"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace sorvane {

namespace {

// The words of a shell command line, quoting undone and every command of it taken; what the shell would
// expand is kept as written, but for the home folder.
std::vector<std::string> shellWords(std::string_view text, const std::string& home) {
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    const auto end = [&] {
        if (inWord) words.push_back(std::move(word));
        word.clear();
        inWord = false;
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\'') {
            const auto close = text.find('\'', i + 1);
            word.append(
                text.substr(i + 1, close == std::string_view::npos ? std::string_view::npos : close - i - 1));
            inWord = true;
            if (close == std::string_view::npos) break;
            i = close;
        } else if (c == '"') {
            for (++i; i < text.size() && text[i] != '"'; ++i) {
                if (text[i] == '\\' && i + 1 < text.size()) ++i;
                word.push_back(text[i]);
            }
            inWord = true;
        } else if (c == '\\' && i + 1 < text.size()) {
            word.push_back(text[++i]);
            inWord = true;
        } else if (std::string_view(" \t\n;&|()<>").find(c) != std::string_view::npos) {
            end();
        } else if (c == '~' && !inWord && (i + 1 == text.size() || text[i + 1] == '/')) {
            word += home;
            inWord = true;
        } else if (text.substr(i).starts_with("${HOME}")) {
            word += home;
            i += 6;
            inWord = true;
        } else if (text.substr(i).starts_with("$HOME") &&
                   (i + 5 == text.size() ||
                    !(std::isalnum(static_cast<unsigned char>(text[i + 5])) || text[i + 5] == '_'))) {
            word += home;
            i += 4;
            inWord = true;
        } else {
            word.push_back(c);
            inWord = true;
        }
    }
    end();
    return words;
}

bool isExecutableFile(const std::string& path) {
    struct stat record {};
    return ::stat(path.c_str(), &record) == 0 && S_ISREG(record.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

} // namespace

std::vector<std::string> entryPaths(const DesktopEntry& entry, const std::string& home,
                                    const std::vector<std::string>& searchPath) {
    std::vector<std::string> paths;
    const auto add = [&](std::string_view text) {
        if (!text.starts_with('/')) return;
        std::string path = std::filesystem::path(text).lexically_normal().string();
        while (path.size() > 1 && path.ends_with('/')) path.pop_back();
        if (std::ranges::find(paths, path) == paths.end()) paths.push_back(std::move(path));
    };
    const auto addWord = [&](std::string_view word) {
        add(word);
        if (const auto equals = word.find('='); equals != std::string_view::npos)
            add(word.substr(equals + 1));
    };
    const auto addProgram = [&](const std::string& program) {
        if (program.empty() || program.find('/') != std::string::npos) return;
        const auto found = std::ranges::find_if(searchPath, [&](const std::string& folder) {
            return folder.starts_with('/') && isExecutableFile(folder + "/" + program);
        });
        if (found != searchPath.end()) add(*found + "/" + program);
    };

    const auto arguments = entry.execArguments();
    if (!arguments.empty()) addProgram(arguments[0]);
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        addWord(arguments[i]);
        // A command handed to a shell ("sh -c", "bash -c", past any wrapper).
        if (i == 0 || arguments[i - 1] != "-c") continue;
        const auto words = shellWords(arguments[i], home);
        for (const auto& word : words) addWord(word);
        if (!words.empty()) addProgram(words.front());
    }
    if (const auto tryExec = entry.value("TryExec")) {
        add(*tryExec);
        addProgram(*tryExec);
    }
    for (const char* key : {"Path", "Icon"}) {
        if (const auto value = entry.value(key)) add(*value);
    }
    return paths;
}

} // namespace sorvane
