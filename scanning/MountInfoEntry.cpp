/*
 * Parses the mount table line by line. Each line is first split at spaces and only then are its
 * text fields unescaped, so a decoded space inside a path cannot shift the fields after it. A line
 * that fails any check yields no entry, and parse moves on to the next one.
 */
#include "scanning/MountInfoEntry.hpp"

#include <charconv>
#include <optional>

namespace sorvane {
namespace {

// Runs of spaces give no empty pieces. The pieces are views into `line` and must not outlive its
// text.
std::vector<std::string_view> fields(std::string_view line) {
    std::vector<std::string_view> parts;
    std::size_t at = 0;
    while (at < line.size()) {
        const auto end = line.find(' ', at);
        const auto piece = line.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
        if (!piece.empty()) parts.push_back(piece);
        if (end == std::string_view::npos) break;
        at = end + 1;
    }
    return parts;
}

bool isOctal(char c) {
    return c >= '0' && c <= '7';
}

// The kernel escapes space, tab, newline and backslash as three octal digits.
std::string unescaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 3 < text.size() && isOctal(text[i + 1]) && isOctal(text[i + 2]) &&
            isOctal(text[i + 3])) {
            const int value = (text[i + 1] - '0') * 64 + (text[i + 2] - '0') * 8 + (text[i + 3] - '0');
            // Three octal digits reach 511, which does not fit in a byte; such a sequence is
            // copied as it stands. "\040" gives 0 * 64 + 4 * 8 + 0 = 32, a space.
            if (value <= 0xFF) {
                out.push_back(static_cast<char>(value));
                // Skips the digits; the loop's own increment skips the backslash.
                i += 3;
                continue;
            }
        }
        out.push_back(text[i]);
    }
    return out;
}

// The whole text must be digits: "8x", an empty piece or a value too large for unsigned gives
// none.
std::optional<unsigned> number(std::string_view text) {
    unsigned value = 0;
    const auto [next, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || next != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

std::optional<MountInfoEntry> entry(std::string_view line) {
    const auto parts = fields(line);
    // id, parent, major:minor, root, mount point, options, optional fields…, "-", type, source, …
    if (parts.size() < 9) return std::nullopt;
    // The optional fields may be missing or many, so the "-" is searched for from the first place
    // it can stand. Starting at 6 also keeps a "-" in an earlier field from being taken for it.
    std::size_t separator = 6;
    while (separator < parts.size() && parts[separator] != "-") ++separator;
    if (separator + 2 >= parts.size()) return std::nullopt;

    const auto colon = parts[2].find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    const auto major = number(parts[2].substr(0, colon));
    const auto minor = number(parts[2].substr(colon + 1));
    if (!major || !minor) return std::nullopt;

    return MountInfoEntry{
        .major = *major,
        .minor = *minor,
        .root = unescaped(parts[3]),
        .mountPoint = unescaped(parts[4]),
        .fileSystemType = unescaped(parts[separator + 1]),
        .source = unescaped(parts[separator + 2]),
    };
}

} // namespace

std::vector<MountInfoEntry> MountInfoEntry::parse(std::string_view text) {
    std::vector<MountInfoEntry> entries;
    while (!text.empty()) {
        const auto end = text.find('\n');
        const auto line = text.substr(0, end);
        // Advanced before the line is parsed, so the loop ends whether or not the line is well
        // formed.
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (auto parsed = entry(line)) entries.push_back(std::move(*parsed));
    }
    return entries;
}

} // namespace sorvane
