/*
 * Judges by names alone whether something in a program folder looks like the user's own; nothing
 * here touches the disk. usersPart walks a relative path from the top and hands its parts in turn
 * to kindOf, which splits a name into words and compares words and extension with the tables in
 * UsersNames. Words that mark shipped material are tested before any row, so they win over every
 * other sign.
 */
#include "scanning/ProgramFolderContents.hpp"

#include <algorithm>

namespace sorvane {

namespace {

bool isLower(char c) { return c >= 'a' && c <= 'z'; }
bool isUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

char lowered(char c) { return isUpper(c) ? static_cast<char>(c - 'A' + 'a') : c; }

// The words of a name, lower-cased: split at anything but a letter or digit, between a lower-case letter and
// an upper-case one, and between letters and digits ("SaveGames2" gives "save", "games", "2"). Bytes past
// ASCII stay inside words.
std::vector<std::string> wordsOf(std::string_view name) {
    std::vector<std::string> words;
    std::string word;
    // A moved-from string holds an unspecified value, so it is cleared before the next word. The
    // empty check keeps runs of separators from adding empty words.
    const auto end = [&] {
        if (!word.empty()) words.push_back(std::move(word));
        word.clear();
    };
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        const bool letter = isLower(c) || isUpper(c) || static_cast<unsigned char>(c) >= 0x80;
        if (!letter && !isDigit(c)) {
            end();
            continue;
        }
        if (i > 0 && !word.empty()) {
            const char before = name[i - 1];
            // Between letters only a step from lower to upper case splits, so "MYSaves" stays the
            // one word "mysaves".
            const bool camel = isUpper(c) && isLower(before);
            const bool digitEdge = isDigit(c) != isDigit(before);
            if (camel || digitEdge) end();
        }
        word.push_back(lowered(c));
    }
    end();
    return words;
}

std::string loweredText(std::string_view text) {
    std::string out(text);
    std::ranges::transform(out, out.begin(), lowered);
    return out;
}

bool isShipped(const std::vector<std::string>& words) {
    return std::ranges::any_of(words, [](const std::string& word) {
        return std::ranges::find(UsersNames::shipped, word) != UsersNames::shipped.end();
    });
}

} // namespace

std::optional<UsersNames::Kind> UsersNames::kindOf(std::string_view name, bool isFile) {
    const auto dot = isFile ? name.rfind('.') : std::string_view::npos;
    // A leading dot starts a hidden name, not an extension.
    const bool hasExtension = dot != std::string_view::npos && dot > 0 && dot + 1 < name.size();
    // With an extension, words come from the stem alone, so "notes.doc" is not taken for shipped
    // documentation.
    const auto words = wordsOf(hasExtension ? name.substr(0, dot) : name);
    if (isShipped(words)) return std::nullopt;
    const std::string extension = hasExtension ? loweredText(name.substr(dot + 1)) : std::string();
    const bool programPart = std::ranges::find(programExtensions, extension) != programExtensions.end();
    // The first matching row decides the kind: "save.bak" counts as saves, since that word's row
    // stands before the one for "bak".
    for (const auto& row : rows) {
        const bool matches = row.by == By::extension ? extension == row.text
                                                     : !programPart && std::ranges::find(words, row.text) != words.end();
        if (matches) return row.kind;
    }
    return std::nullopt;
}

std::optional<std::size_t> UsersNames::usersPart(std::string_view relative) {
    std::size_t index = 0;
    while (!relative.empty()) {
        const auto slash = relative.find('/');
        const std::string_view part = relative.substr(0, slash);
        const bool last = slash == std::string_view::npos;
        // Shipped documentation holds nothing of the user's below it.
        if (!last && isShipped(wordsOf(part))) return std::nullopt;
        // Only the last part is judged as a file. "data/Saves/slot1.sav" answers 1, the folder,
        // before the file is looked at.
        if (kindOf(part, last)) return index;
        if (last) break;
        relative.remove_prefix(slash + 1);
        ++index;
    }
    return std::nullopt;
}

} // namespace sorvane
