/*
 * Reads small kernel text files and turns their text into numbers. read() fetches the text, and
 * the two parsers work on any text handed to them without touching a file. kilobyteLines() passes
 * over what it cannot parse, while counter() refuses the whole text.
 */
#include "scanning/KernelText.hpp"

#include <cerrno>
#include <charconv>
#include <fcntl.h>
#include <limits>
#include <unistd.h>

namespace sorvane::kernel_text {
namespace {

// The newline is included because a counter's text may end in one: "42\n" must parse as 42.
constexpr std::string_view kBlanks = " \t\n";

std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(kBlanks);
    return text.substr(first, last - first + 1);
}

} // namespace

std::optional<std::string> read(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::string content;
    char buffer[4096];
    for (;;) {
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count > 0) {
            // Appended by count, since the buffer is not null-terminated and a read may fill just
            // part of it.
            content.append(buffer, static_cast<std::size_t>(count));
        } else if (count == 0) {
            break;
        } else if (errno != EINTR) {
            ::close(fd);
            // What was read before the error is dropped, so a caller never takes a partial text
            // for a whole one.
            return std::nullopt;
        }
    }
    ::close(fd);
    return content;
}

std::unordered_map<std::string, std::int64_t> kilobyteLines(std::string_view text) {
    std::unordered_map<std::string, std::int64_t> values;
    while (!text.empty()) {
        const auto end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);

        const auto colon = line.find(':');
        if (colon == std::string_view::npos)
            continue;
        const std::string_view rest = trimmed(line.substr(colon + 1));
        std::int64_t number = 0;
        const auto [next, error] = std::from_chars(rest.data(), rest.data() + rest.size(), number);
        if (error != std::errc{} || number < 0)
            continue;
        // What follows the digits decides the scale: "Name: 16 kB" gives 16384, "Name: 4" stays 4,
        // and "Name: 0-3" is skipped because "-3" is no known unit.
        const std::string_view unit = trimmed(std::string_view(next, rest.data() + rest.size()));
        std::int64_t scale = 1;
        if (unit == "kB") {
            scale = 1024;
        } else if (!unit.empty()) {
            continue;
        }
        // Dividing the limit avoids overflowing in the test itself; with kB the largest number
        // accepted is 9007199254740991.
        if (number > std::numeric_limits<std::int64_t>::max() / scale)
            continue;
        // emplace keeps the first value when a name occurs twice.
        values.emplace(std::string(line.substr(0, colon)), number * scale);
    }
    return values;
}

std::optional<std::uint64_t> counter(std::string_view text) {
    const std::string_view digits = trimmed(text);
    std::uint64_t value = 0;
    const auto [next, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // The end test refuses text left after the digits, such as "12 34"; a minus sign already
    // fails, as the type is unsigned.
    if (error != std::errc{} || digits.empty() || next != digits.data() + digits.size())
        return std::nullopt;
    return value;
}

} // namespace sorvane::kernel_text
