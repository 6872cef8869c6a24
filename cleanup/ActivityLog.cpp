/*
 * Writes clean-ups to a line-based JSON log and reads them back. An append encodes the entry,
 * opens and locks the log, rotates it when it has grown too large, ends a line left broken and
 * then writes. Reading splits the whole file at line feeds and drops each line that decodeLine
 * rejects. The encoder and decoder must agree on the keys: those the encoder may leave out are
 * optional to the decoder, which then keeps the default of the field.
 */
#include "cleanup/ActivityLog.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include <nlohmann/json.hpp>

#include "core/BoundedJson.hpp"
#include "core/FileContents.hpp"
#include "cleanup/FreedesktopTrash.hpp"
#include "core/JsonText.hpp"

namespace sorvane {

namespace {

// One write may take only part of the bytes, so the loop goes on with the rest and repeats a call
// interrupted by a signal. On failure errno is left for the caller, and part of the text may
// already be in the file.
bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// How a trashed item's birth is told, as written in a line.
constexpr std::array<std::pair<FileIdentity::Birth, std::string_view>, 3> kBirths{{
    {FileIdentity::Birth::time, "time"},
    {FileIdentity::Birth::generation, "generation"},
    {FileIdentity::Birth::statusChange, "statusChange"},
}};

// The result of the search is used unchecked, so each birth that can be passed in needs its row in
// kBirths.
std::string_view birthText(FileIdentity::Birth birth) {
    return std::ranges::find(kBirths, birth, &std::pair<FileIdentity::Birth, std::string_view>::first)
        ->second;
}

std::optional<FileIdentity::Birth> birthFrom(std::string_view text) {
    const auto found =
        std::ranges::find(kBirths, text, &std::pair<FileIdentity::Birth, std::string_view>::second);
    if (found == kBirths.end()) return std::nullopt;
    return found->first;
}

// True when the file is non-empty and its last byte is not a line feed. A descriptor that cannot be
// read tells nothing, and the line is written as it is.
bool endsInBrokenLine(int fd) {
    // An empty file has no last byte to look at, and its offset would be -1. Reading with pread
    // needs a descriptor open for reading; on a write-only one it fails and the answer is false.
    struct stat status {};
    if (::fstat(fd, &status) != 0 || status.st_size == 0)
        return false;
    char last = '\n';
    return ::pread(fd, &last, 1, status.st_size - 1) == 1 && last != '\n';
}

} // namespace

std::filesystem::path ActivityLog::rotatedFile() const {
    std::filesystem::path rotated = file;
    // Adds to the file name itself; the / operator would name a child of the log instead.
    rotated += ".1";
    return rotated;
}

std::expected<std::string, EncodingError> ActivityLog::encodeLine(const Entry& entry) {
    nlohmann::ordered_json object{{"date", formatIsoDate(entry.date)},  {"kind", entry.kind},
                                  {"removedItems", entry.removedItems}, {"freedBytes", entry.freedBytes},
                                  {"skippedItems", entry.skippedItems}, {"dryRun", entry.dryRun}};
    // From here on a key is written only when it has something to tell. The decoder leaves a
    // missing one at its default, so an entry with no applications removed comes back with 0.
    if (entry.detail)
        object["detail"] = *entry.detail;
    if (entry.removedApps > 0)
        object["removedApps"] = entry.removedApps;
    if (entry.trashedBytes > 0)
        object["trashedBytes"] = entry.trashedBytes;
    if (entry.changedItems != 0)
        object["changedItems"] = entry.changedItems;
    if (!entry.trashed.empty()) {
        auto& trashed = object["trashed"] = nlohmann::ordered_json::array();
        // Encoded as the Trash's records encode them: a name need not be UTF-8, and the line must be.
        for (const TrashedItem& item : entry.trashed) {
            nlohmann::ordered_json moved{{"path", FreedesktopTrash::encodePath(item.path)},
                                         {"inode", item.inode},
                                         {"bytes", item.bytes}};
            if (item.born) {
                moved["birth"] = birthText(item.born->birth);
                moved["stamp"] = item.born->stamp;
            }
            trashed.push_back(std::move(moved));
        }
    }
    auto text = compactJsonText(object);
    if (!text)
        return std::unexpected(EncodingError{text.error()});
    return std::move(*text);
}

// A line counts as a whole or not at all: a required key that is missing or of the wrong type, or
// an optional key with a bad value, rejects it instead of giving a half-filled entry.
std::optional<ActivityLog::Entry> ActivityLog::decodeLine(std::string_view line) {
    // An entry is a flat object; a shallow value under a key this version does not know is tolerated, so a
    // line written by a later version still counts.
    const auto json = parseBoundedJson(line, 4);
    if (!json || !json->is_object())
        return std::nullopt;
    const auto field = [&](const char* key) -> const nlohmann::json* {
        const auto found = json->find(key);
        return found == json->end() ? nullptr : &*found;
    };
    const auto* date = field("date");
    const auto* kind = field("kind");
    const auto* removed = field("removedItems");
    const auto* freed = field("freedBytes");
    const auto* skipped = field("skippedItems");
    const auto* dryRun = field("dryRun");
    const auto* detail = field("detail");
    const auto* removedApps = field("removedApps");
    const auto* trashed = field("trashedBytes");
    if (!date || !kind || !removed || !freed || !skipped || !dryRun)
        return std::nullopt;
    if (!date->is_string() || !kind->is_string() || !dryRun->is_boolean())
        return std::nullopt;
    // A null detail is accepted and read as no detail.
    if (detail && !detail->is_null() && !detail->is_string())
        return std::nullopt;

    Entry entry;
    const auto parsedDate = parseIsoDate(date->get_ref<const std::string&>());
    const auto removedItems = jsonWholeNumber(*removed);
    const auto freedBytes = jsonWholeNumber(*freed);
    const auto skippedItems = jsonWholeNumber(*skipped);
    if (!parsedDate || !removedItems || !freedBytes || !skippedItems)
        return std::nullopt;
    entry.date = *parsedDate;
    entry.kind = kind->get<std::string>();
    entry.removedItems = *removedItems;
    entry.freedBytes = *freedBytes;
    entry.skippedItems = *skippedItems;
    entry.dryRun = dryRun->get<bool>();
    if (detail && detail->is_string())
        entry.detail = detail->get<std::string>();
    if (removedApps) {
        const auto apps = jsonWholeNumber(*removedApps);
        // Applications are part of the removed items, so a line with 3 items and 4 applications
        // contradicts itself and is rejected.
        if (!apps || *apps < 0 || *apps > entry.removedItems)
            return std::nullopt;
        entry.removedApps = *apps;
    }
    if (trashed) {
        const auto bytes = jsonWholeNumber(*trashed);
        if (!bytes || *bytes < 0)
            return std::nullopt;
        entry.trashedBytes = *bytes;
    }
    if (const auto* changed = field("changedItems")) {
        const auto changedItems = jsonWholeNumber(*changed);
        if (!changedItems)
            return std::nullopt;
        entry.changedItems = *changedItems;
    }
    if (const auto* trashed = field("trashed")) {
        if (!trashed->is_array())
            return std::nullopt;
        for (const auto& item : *trashed) {
            // Presence is tested before each access because indexing a const JSON object with a
            // missing key is undefined. The parser stores whole numbers from zero up as unsigned,
            // so a negative or fractional inode fails here.
            if (!item.is_object() || !item.contains("path") || !item["path"].is_string() ||
                !item.contains("inode") || !item["inode"].is_number_unsigned() || !item.contains("bytes"))
                return std::nullopt;
            const auto path = FreedesktopTrash::decodePath(item["path"].get_ref<const std::string&>());
            const auto bytes = jsonWholeNumber(item["bytes"]);
            if (!path || !bytes || *bytes < 0)
                return std::nullopt;
            TrashedItem moved{*path, item["inode"].get<std::uint64_t>(), *bytes};
            // Lines written before births were recorded have neither key.
            if (item.contains("birth") || item.contains("stamp")) {
                const auto birth = item.contains("birth") && item["birth"].is_string()
                                       ? birthFrom(item["birth"].get_ref<const std::string&>())
                                       : std::nullopt;
                const auto stamp = item.contains("stamp") ? jsonWholeNumber(item["stamp"]) : std::nullopt;
                // The two keys belong together: one without the other, or a word that kBirths
                // lacks, rejects the line.
                if (!birth || !stamp) return std::nullopt;
                moved.born = TrashedItem::Born{*birth, *stamp};
            }
            entry.trashed.push_back(std::move(moved));
        }
    }
    return entry;
}

std::expected<void, StoreError> ActivityLog::append(const Entry& entry) const {
    if (auto created = createDirectories(file.parent_path()); !created)
        return std::unexpected(created.error());

    // Encoded before the log is opened, so an entry that cannot be written as JSON neither creates
    // nor rotates the file.
    auto line = encodeLine(entry);
    if (!line)
        return std::unexpected(line.error());
    line->push_back('\n');

    // Rotation and append happen under an exclusive lock on the log, so that two running copies neither
    // rotate twice (deleting the predecessor the other just made) nor append to a file rotated away.
    int fd = -1;
    // A pass either leaves the loop with the right file open and locked, or closes it and tries
    // again. With a limit of 100 bytes, a log of 100 is appended to, while one of 101 is renamed
    // and the next pass creates an empty one. The size is tested before the write, so the log may
    // end up above the limit by its last entry.
    for (int attempt = 0; fd < 0 && attempt < 8; ++attempt) {
        // O_APPEND: each write lands at the end even while another instance appends too.
        fd = ::open(file.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
        // Reading is wanted only to look at the last byte; a log that may be written but not read
        // can still be appended to.
        if (fd < 0 && errno == EACCES)
            fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
        if (fd < 0)
            return std::unexpected(FileSystemError::fromErrno(errno, file.string()));
        while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
        }
        struct stat opened {};
        struct stat current {};
        // The lock belongs to the opened file, not to its name. While this process waited, another
        // may have rotated the log, and the descriptor then points at the predecessor. Comparing
        // device and inode with what the path names now shows this, and the next pass opens the
        // new file.
        const bool stillTheLog = ::fstat(fd, &opened) == 0 && ::stat(file.c_str(), &current) == 0 &&
                                 opened.st_dev == current.st_dev && opened.st_ino == current.st_ino;
        if (stillTheLog && opened.st_size <= maxBytes)
            break;
        if (stillTheLog) {
            ::unlink(rotatedFile().c_str());
            if (::rename(file.c_str(), rotatedFile().c_str()) != 0) {
                // Kept before the close, which may overwrite errno.
                const int errorNumber = errno;
                ::close(fd);
                return std::unexpected(FileSystemError::fromErrno(errorNumber, file.string()));
            }
        }
        ::close(fd);
        fd = -1;
    }
    // Eight passes without a usable log are reported as a temporary failure, so the caller never
    // waits here in an endless loop.
    if (fd < 0)
        return std::unexpected(FileSystemError::fromErrno(EAGAIN, file.string()));

    // An earlier write that stopped short left a line without its line feed; end that line first, so the
    // new entry stays readable.
    if (endsInBrokenLine(fd))
        line->insert(line->begin(), '\n');
    if (!writeAll(fd, *line)) {
        const int errorNumber = errno;
        ::close(fd);
        return std::unexpected(FileSystemError::fromErrno(errorNumber, file.string()));
    }
    ::close(fd);
    return {};
}

// Takes no lock, so a line another process is still writing may be seen in part; it then normally
// fails to decode and is skipped.
std::vector<ActivityLog::Entry> ActivityLog::entries() const {
    const auto bytes = readWholeFile(file);
    if (!bytes)
        return {};
    std::vector<Entry> result;
    result.reserve(static_cast<std::size_t>(std::ranges::count(*bytes, '\n')) + 1);
    std::string_view rest = *bytes;
    while (!rest.empty()) {
        const auto end = rest.find('\n');
        const auto line = rest.substr(0, end);
        // For "a\nb" the first pass takes "a" and removes two characters; the second finds no line
        // feed, takes "b" and empties the rest, so an unterminated last line is still read.
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        if (line.empty())
            continue;
        if (auto entry = decodeLine(line))
            result.push_back(std::move(*entry));
    }
    return result;
}

} // namespace sorvane
