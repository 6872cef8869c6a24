/*
 * Builds the approvals an administrator is asked for, with the words the prompt shows. Maintenance
 * requests map to a fixed phrase, while a removal is described from its targets: how many files
 * and folders, and the first by name. Paths reach the prompt through `shownPath`, which decodes
 * them one character at a time, escapes what could mislead and then shortens the middle.
 */
#include "helper/Approvals.hpp"

#include <cstdio>
#include <vector>

namespace sorvane::Approvals {

namespace {

// Named as the prompt shows them.
std::optional<std::string_view> taskName(HelperRequest::Kind kind) {
    using Kind = HelperRequest::Kind;
    switch (kind) {
    case Kind::flushDNSCache: return "clear the DNS cache";
    case Kind::reindexSpotlight: return "rebuild the file search index";
    case Kind::runPeriodicScripts: return "run the periodic maintenance";
    case Kind::thinLocalSnapshots: return "thin local snapshots";
    case Kind::purgeMemory: return "free memory";
    // Listed one by one, with no default, so that a compiler can warn when a new kind is not
    // handled here. These kinds get no task approval.
    case Kind::ping:
    case Kind::removeItems:
    case Kind::removeLaunchItem:
    case Kind::readDriveHealth: break;
    }
    return std::nullopt;
}

// Characters that show nothing, move text around it or break the line: each could make a prompt read
// otherwise than the path is.
bool hidden(char32_t c) {
    return c < 0x20 || (c >= 0x7f && c <= 0x9f) || c == 0xad || c == 0x34f || c == 0x61c || c == 0x115f ||
           c == 0x1160 || c == 0x17b4 || c == 0x17b5 || (c >= 0x180b && c <= 0x180f) ||
           (c >= 0x200b && c <= 0x200f) || (c >= 0x2028 && c <= 0x202e) || (c >= 0x2060 && c <= 0x206f) ||
           c == 0x3164 || (c >= 0xfe00 && c <= 0xfe0f) || c == 0xfeff || c == 0xffa0 ||
           (c >= 0xfff0 && c <= 0xfffb) || (c >= 0x1d173 && c <= 0x1d17a) || (c >= 0xe0000 && c <= 0xe0fff);
}

// The next character of `text` at `at` and its length in bytes; none for a byte that starts no
// well-formed sequence.
std::optional<std::pair<char32_t, std::size_t>> decode(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) return std::pair{char32_t{lead}, std::size_t{1}};
    std::size_t length = 0;
    char32_t value = 0;
    // The smallest value that needs this length. It rejects overlong forms: E0 80 80 decodes to 0,
    // below 0x800.
    char32_t least = 0;
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2, value = lead & 0x1f, least = 0x80;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3, value = lead & 0x0f, least = 0x800;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4, value = lead & 0x07, least = 0x10000;
    } else {
        return std::nullopt;
    }
    if (at + length > text.size()) return std::nullopt;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xc0) != 0x80) return std::nullopt;
        // Each continuation byte adds six bits. For C3 A9 the lead gives 3, and 3 * 64 + 0x29 is
        // 0xE9.
        value = (value << 6) | (byte(at + i) & 0x3f);
    }
    if (value < least || value > 0x10ffff || (value >= 0xd800 && value <= 0xdfff)) return std::nullopt;
    return std::pair{value, length};
}

} // namespace

std::optional<Approval> forTask(const HelperRequest& request) {
    if (const auto task = taskName(request.kind()))
        return Approval{std::string(runTasks), {{"task", std::string(*task)}}};
    return std::nullopt;
}

namespace {

std::string counted(std::int64_t count, std::string_view one, std::string_view many) {
    return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

std::string named(const Target& target) {
    if (!target.folderFiles) return shownPath(target.path);
    return "the folder " + shownPath(target.path) + " (" + counted(*target.folderFiles, "file", "files") + ")";
}

} // namespace

Approval removal(const std::vector<Target>& targets) {
    if (targets.empty()) return {};
    const auto& first = targets.front();
    std::int64_t folders = 0;
    std::int64_t inFolders = 0;
    for (const auto& target : targets) {
        if (!target.folderFiles) continue;
        ++folders;
        inFolders += *target.folderFiles;
    }
    // Targets that are not folders; the files inside folders are counted apart in `inFolders`.
    const auto files = static_cast<std::int64_t>(targets.size()) - folders;
    std::string words;
    if (targets.size() == 1 && first.folderFiles) {
        words = "remove " + named(first);
    } else if (folders == 0) {
        words = "remove " + std::to_string(files) + " system file(s), starting with " + named(first);
    } else {
        // Two files and a folder of five files read "remove 2 system files and 1 folder holding 5
        // files, starting with" and the first target. Without single files the first part is left
        // out.
        words = "remove " + (files > 0 ? counted(files, "system file", "system files") + " and " : "") +
                counted(folders, "folder", "folders") + " holding " + counted(inFolders, "file", "files") +
                ", starting with " + named(first);
    }
    return {std::string(removeSystemFiles),
            {{"count", std::to_string(targets.size())}, {"first", shownPath(first.path)}, {"removal", words}}};
}

std::string shownPath(std::string_view path, std::size_t limit) {
    // Each piece is one character as shown, or one escape, so shortening never cuts an escape in two.
    std::vector<std::string> pieces;
    // A piece that starts with a backslash is always an escape, because a real backslash is stored
    // doubled and so counts as two.
    const auto shownWidth = [](const std::string& piece) {
        return piece.starts_with('\\') ? piece.size() : 1;
    };
    std::size_t width = 0;
    for (std::size_t at = 0; at < path.size();) {
        char escape[16];
        const auto next = decode(path, at);
        if (!next) {
            std::snprintf(escape, sizeof escape, "\\x%02X", static_cast<unsigned char>(path[at]));
            pieces.emplace_back(escape);
            // Only one byte is skipped, so decoding resumes at the next: C3 followed by "/" shows
            // as an escape and then the slash.
            ++at;
        } else if (next->first == U'\\') {
            pieces.emplace_back("\\\\");
            at += next->second;
        } else if (hidden(next->first)) {
            // The longest form is a backslash, "U" and eight digits, which with the terminator
            // fits the 16 bytes.
            std::snprintf(escape, sizeof escape, next->first > 0xffff ? "\\U%08X" : "\\u%04X",
                          static_cast<unsigned>(next->first));
            pieces.emplace_back(escape);
            at += next->second;
        } else {
            pieces.emplace_back(path.substr(at, next->second));
            at += next->second;
        }
        width += shownWidth(pieces.back());
    }
    std::string shown;
    if (width <= limit) {
        for (const auto& piece : pieces) shown += piece;
        return shown;
    }
    // The start names the folder and the end the file: both are kept, the middle gives way.
    const std::size_t budget = limit - 1;
    // With a limit of 120 the budget is 119, one being kept for the ellipsis. For plain characters
    // the head takes 59 and the tail the remaining 60. An escape that does not fit is left out
    // whole, so the result can be shorter than the limit.
    std::size_t head = 0;
    std::size_t used = 0;
    while (head < pieces.size() && used + shownWidth(pieces[head]) <= budget / 2)
        used += shownWidth(pieces[head++]);
    std::size_t tail = pieces.size();
    while (tail > head && used + shownWidth(pieces[tail - 1]) <= budget) used += shownWidth(pieces[--tail]);
    for (std::size_t i = 0; i < head; ++i) shown += pieces[i];
    shown += "\u2026";
    for (std::size_t i = tail; i < pieces.size(); ++i) shown += pieces[i];
    return shown;
}

} // namespace sorvane::Approvals
