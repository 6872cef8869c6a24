#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sorvane {

// The main group ("[Desktop Entry]") of a freedesktop.org desktop entry: the keys as written, values with
// the format's escapes resolved. Other groups (actions) are not read.
struct DesktopEntry {
    std::map<std::string, std::string, std::less<>> keys;

    // None when the text has no main group.
    [[nodiscard]] static std::optional<DesktopEntry> parse(std::string_view text);
    [[nodiscard]] static std::optional<DesktopEntry> readFile(const std::string& path);

    [[nodiscard]] std::optional<std::string> value(std::string_view key) const;
    // Every translation of `key` by its locale: "Name[zh_CN]=…" gives "zh_CN".
    [[nodiscard]] std::map<std::string, std::string> translations(std::string_view key) const;
    // The translation for the first of `locales` that has one.
    [[nodiscard]] static std::optional<std::string> translated(const std::map<std::string, std::string>& translations,
                                                               const std::vector<std::string>& locales);
    [[nodiscard]] bool isTrue(std::string_view key) const;

    // The words of "Exec" with quoting undone and field codes ("%f", "%U", ...) dropped: the program first.
    // Empty when there is no Exec or its quoting is broken.
    [[nodiscard]] std::vector<std::string> execArguments() const;

    // The locale names to try for a POSIX locale such as "zh_CN.UTF-8@pinyin", most specific first:
    // "zh_CN@pinyin", "zh_CN", "zh@pinyin", "zh". Empty for "C", "POSIX" and the empty text.
    [[nodiscard]] static std::vector<std::string> localeVariants(std::string_view locale);

    // The desktop-file id of an entry at `relative` below an "applications" folder: "kde/app.desktop"
    // gives "kde-app"; none for a name that does not end in ".desktop".
    [[nodiscard]] static std::optional<std::string> idFor(std::string_view relative);
};

} // namespace sorvane
