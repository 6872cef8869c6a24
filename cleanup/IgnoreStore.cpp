/*
 * Keeps the ignore list by reading and rewriting the whole file: add and remove load the set,
 * change it in memory and pass it to save. The loader readList serves both reading and saving, and
 * its `missing` flag separates an absent file from a damaged one. An absent file is an empty list;
 * a damaged one becomes an error in read and a file kept aside in save.
 */
#include "cleanup/IgnoreStore.hpp"

#include <algorithm>
#include <optional>

#include <nlohmann/json.hpp>

#include "cleanup/DamagedFile.hpp"
#include "core/AtomicFile.hpp"
#include "core/BoundedJson.hpp"
#include "core/FileContents.hpp"
#include "core/JsonText.hpp"
#include "core/Unicode.hpp"

namespace sorvane {

namespace {

bool isAscii(std::string_view text) {
    return std::ranges::all_of(text, [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The sort key of one text. The letter é typed as "e" plus U+0301 (bytes 65 CC 81) and as U+00E9
// (C3 A9) both give C3 A9, so the set sees one entry.
std::string canonicalKey(std::string_view text) {
    if (!unicode::isWellFormed(text))
        return std::string(text);
    return unicode::nfc(text);
}

// The list in the file; nothing when the file exists but cannot be read or decoded.
std::optional<IgnoreList> readList(const std::filesystem::path& file, bool& missing) {
    // Cleared first, so that an empty result with `missing` still false means the file is there
    // but damaged.
    missing = false;
    const auto bytes = readWholeFile(file);
    if (!bytes) {
        missing = bytes.error().kind == FileSystemError::Kind::notFound;
        return std::nullopt;
    }
    const auto json = parseBoundedJson(*bytes);
    if (!json || !json->is_array())
        return std::nullopt;
    IgnoreList list;
    for (const auto& element : *json) {
        // One wrong element rejects the whole list: a partial list, once saved, would silently
        // drop the rest.
        if (!element.is_string())
            return std::nullopt;
        list.insert(element.get<std::string>());
    }
    return list;
}

} // namespace

bool CanonicalTextLess::operator()(std::string_view a, std::string_view b) const {
    // Composing leaves ASCII unchanged, so this shortcut agrees with the key comparison below, and
    // the set's order stays consistent.
    if (isAscii(a) && isAscii(b))
        return a < b; // the common case, without converting
    return canonicalKey(a) < canonicalKey(b);
}

IgnoreList IgnoreStore::load() const {
    return read().value_or(IgnoreList{});
}

std::expected<IgnoreList, std::string> IgnoreStore::read() const {
    bool missing = false;
    if (auto list = readList(file, missing))
        return *std::move(list);
    if (missing)
        return IgnoreList{};
    return std::unexpected(file.string() + ": cannot be read as a list of paths");
}

std::expected<void, StoreError> IgnoreStore::add(std::string_view path) const {
    IgnoreList list = load();
    list.emplace(path);
    return save(list);
}

std::expected<void, StoreError> IgnoreStore::remove(std::string_view path) const {
    IgnoreList list = load();
    // The lookup compares composed forms, so an entry stored in another spelling of the same text
    // is found and erased too.
    if (const auto found = list.find(path); found != list.end())
        list.erase(found);
    return save(list);
}

std::expected<void, StoreError> IgnoreStore::save(const IgnoreList& paths) const {
    if (auto created = createDirectories(file.parent_path()); !created)
        return std::unexpected(created.error());

    // The set's order is the file's order: code points of the composed texts.
    const auto text = compactJsonText(nlohmann::json(std::vector<std::string>(paths.begin(), paths.end())));
    if (!text)
        return std::unexpected(EncodingError{text.error()});

    // The file is read again because load answers an empty list for a damaged file as well. This
    // comes after the encoding, so a list that cannot be encoded leaves the old file in place.
    bool missing = false;
    if (!readList(file, missing) && !missing) {
        if (auto kept = keepDamagedFileAside(file); !kept)
            return std::unexpected(kept.error());
    }
    if (auto written = writeFileAtomically(file, *text); !written)
        return std::unexpected(written.error());
    return {};
}

} // namespace sorvane
