/*
 * Switches starting at login on and off through a single desktop entry file. registerItem builds
 * the text with desktopEntry, makes the folder and then writes the file; unregisterItem deletes
 * it. isEnabled reads the same file back and has entryIsActive judge it, so the state lives on
 * disk and a change made there by the desktop's settings counts at the next call. File system
 * failures come back as a LoginItemError whose text names the action, the path and the reason.
 */
#include "app/model/XdgAutostartLoginItem.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "core/AppIdentity.hpp"
#include "core/AtomicFile.hpp"
#include "core/FileContents.hpp"
#include "core/Unicode.hpp"

namespace sorvane {

namespace fs = std::filesystem;

namespace {

// The three named kinds get their reason from a fixed errno value; errorNumber is read for `other`
// alone.
LoginItemError failure(std::string_view what, const FileSystemError& error) {
    std::string reason;
    switch (error.kind) {
    case FileSystemError::Kind::notFound: reason = std::strerror(ENOENT); break;
    case FileSystemError::Kind::permissionDenied: reason = std::strerror(EACCES); break;
    case FileSystemError::Kind::notADirectory: reason = std::strerror(ENOTDIR); break;
    case FileSystemError::Kind::other: reason = std::strerror(error.errorNumber); break;
    }
    return {std::string(what) + " " + error.path + ": " + reason};
}

std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    // The carriage return is stripped at the end only, so a line ended by CR LF compares equal to
    // one ended by LF.
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// One argument of an Exec line: always quoted, with the characters that stay special inside quotes
// escaped by a backslash, and every backslash escaped once more because the line is read as a string
// value first. A percent sign would start a field code.
std::string execArgument(std::string_view argument) {
    std::string quoted = "\"";
    for (const char c : argument) {
        switch (c) {
        case '"':
        case '`':
        case '$':
            // The literal holds two backslashes. Reading the string value leaves one, which then
            // escapes the character inside the quotes: a$b is written as "a\\$b".
            quoted += "\\\\";
            quoted += c;
            break;
        // One backslash becomes four: reading the string value halves them to two, and unquoting
        // the argument leaves one.
        case '\\': quoted += "\\\\\\\\"; break;
        case '%': quoted += "%%"; break;
        default: quoted += c;
        }
    }
    quoted += '"';
    return quoted;
}

} // namespace

XdgAutostartLoginItem::XdgAutostartLoginItem(fs::path autostartFolder, std::string_view name,
                                             fs::path executable)
    : file_(std::move(autostartFolder) / (std::string(name) + ".desktop")),
      executable_(std::move(executable)) {}

fs::path XdgAutostartLoginItem::autostartFolder(std::string_view configHome, std::string_view home) {
    const fs::path config(configHome);
    // An empty path is not absolute, so a variable that is unset and passed as "" takes the
    // fallback too.
    if (config.is_absolute()) return config / "autostart";
    return fs::path(home) / ".config" / "autostart";
}

std::shared_ptr<XdgAutostartLoginItem> XdgAutostartLoginItem::forCurrentUser(fs::path executable) {
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    // getenv returns null for an unset variable, and a string_view must not be built from null.
    return std::make_shared<XdgAutostartLoginItem>(
        autostartFolder(configHome ? configHome : "", home ? home : ""), kBundleIdentifier,
        std::move(executable));
}

std::optional<std::string> XdgAutostartLoginItem::desktopEntry(std::string_view executable) {
    if (executable.empty() || !unicode::isWellFormed(executable)) return std::nullopt;
    for (const char c : executable) {
        // A line feed would end the Exec line and let the rest of the path be read as another key.
        // The cast matters where char is signed: the bytes of a non-ASCII letter would be negative
        // and count as below 0x20.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return std::nullopt;
    }
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Sorvane\n"
           "Exec=" +
           execArgument(executable) + "\n";
}

// Active is the default: only one of the two switches inside the [Desktop Entry] group turns the
// answer to false, and the first one found decides.
bool XdgAutostartLoginItem::entryIsActive(std::string_view text) {
    bool inEntry = false;
    while (!text.empty()) {
        const auto end = text.find('\n');
        const std::string_view line = trimmed(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (line.starts_with('[')) {
            // A new header ends the previous group, so keys of other groups in the file are
            // ignored.
            inEntry = line == "[Desktop Entry]";
            continue;
        }
        const auto equals = line.find('=');
        if (!inEntry || equals == std::string_view::npos) continue;
        const std::string_view key = trimmed(line.substr(0, equals));
        const std::string_view value = trimmed(line.substr(equals + 1));
        if (key == "Hidden" && value == "true") return false;
        if (key == "X-GNOME-Autostart-enabled" && value == "false") return false;
    }
    return true;
}

bool XdgAutostartLoginItem::isEnabled() const {
    // A file that is missing or cannot be read counts as not enabled.
    const auto text = readWholeFile(file_);
    return text && entryIsActive(*text);
}

std::expected<void, LoginItemError> XdgAutostartLoginItem::registerItem() {
    const auto entry = desktopEntry(executable_.native());
    // Checked before anything on disk is touched, so a refused path leaves an existing entry in
    // place.
    if (!entry)
        return std::unexpected(
            LoginItemError{"cannot start " + executable_.string() + " from a desktop entry"});
    if (auto created = createDirectories(file_.parent_path()); !created)
        return std::unexpected(failure("cannot create", created.error()));
    if (auto written = writeFileAtomically(file_, *entry); !written)
        return std::unexpected(failure("cannot write", written.error()));
    return {};
}

std::expected<void, LoginItemError> XdgAutostartLoginItem::unregisterItem() {
    // An entry that is already gone is success, so unregistering twice does no harm.
    if (::unlink(file_.c_str()) != 0 && errno != ENOENT)
        return std::unexpected(failure("cannot remove", FileSystemError::fromErrno(errno, file_.string())));
    return {};
}

} // namespace sorvane
