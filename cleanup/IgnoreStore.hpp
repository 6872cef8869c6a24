#pragma once

#include <expected>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>

#include "cleanup/StoreError.hpp"

namespace sorvane {

// Orders texts by the code points of their composed (NFC) form: letter case matters, while the composed
// and the decomposed spelling of one accented letter are the same text. A text that is not valid UTF-8
// is ordered by its bytes, so two such paths never collapse into one.
struct CanonicalTextLess {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const;
};

// The paths the user asked the scans to leave alone, as typed: neither lower-cased nor resolved.
using IgnoreList = std::set<std::string, CanonicalTextLess>;

// The ignore list in "ignored.json" of the data folder: one compact JSON array of path texts, sorted,
// without duplicates. Holds no copy of the list; every call reads or writes the file.
struct IgnoreStore {
    std::filesystem::path file;

    explicit IgnoreStore(const std::filesystem::path& folder) : file(folder / "ignored.json") {}

    // A missing, unreadable or malformed file (one element that is not a text included) is empty.
    [[nodiscard]] IgnoreList load() const;
    // The same, but a file that exists and cannot be read or decoded is an error naming it, so the
    // application can tell a damaged list from an empty one.
    [[nodiscard]] std::expected<IgnoreList, std::string> read() const;
    // Both rewrite the file even when nothing changed.
    [[nodiscard]] std::expected<void, StoreError> add(std::string_view path) const;
    [[nodiscard]] std::expected<void, StoreError> remove(std::string_view path) const;
    // Creates the data folder when missing and replaces the file atomically. A file that cannot be read
    // or decoded is kept aside first (see keepDamagedFileAside) rather than overwritten.
    [[nodiscard]] std::expected<void, StoreError> save(const IgnoreList& paths) const;

    friend bool operator==(const IgnoreStore&, const IgnoreStore&) = default;
};

} // namespace sorvane
