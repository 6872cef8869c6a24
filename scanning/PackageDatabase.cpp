/*
 * Builds a sorted index from path to owning packages and answers lookups in it. Both the listed
 * paths and the caller's paths go through folded, so the two spellings of a file in a merged
 * folder meet in one key. Callers turn a canonical path into a key with key(), then pass that to
 * owners and recordedDigest. Digest files are read again on each request, and nothing of them is
 * kept.
 */
#include "scanning/PackageDatabase.hpp"

#include <algorithm>
#include <array>
#include <system_error>

#include "core/FileContents.hpp"
#include "core/FileSystem.hpp"
#include "scanning/TextLines.hpp"

namespace sorvane {
namespace {

constexpr std::string_view listSuffix = ".list";
constexpr std::string_view digestSuffix = ".md5sums";
constexpr std::size_t md5HexLength = 32;

bool isLowerHex(std::string_view text) {
    return std::ranges::all_of(text, [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

} // namespace

PackageDatabase PackageDatabase::load(const std::filesystem::path& infoFolder,
                                      const std::filesystem::path& root) {
    PackageDatabase database;
    database.infoFolder_ = infoFolder;
    std::error_code error;
    const auto canonicalRoot = std::filesystem::canonical(root, error);
    // key() compares against canonical paths, so the root has to be canonical too; when it cannot
    // be resolved, it is used as given.
    database.root_ = error ? root.string() : canonicalRoot.string();
    if (database.root_.ends_with('/')) database.root_.pop_back();
    // Must be set before the lists are read, because folded consults it for every line.
    database.merged_ = mergedFolders(root);

    const auto names = RealFileSystem().listDirectory(infoFolder.string());
    if (!names) return database;
    for (const auto& name : *names) {
        if (!name.ends_with(listSuffix) || name.size() == listSuffix.size()) continue;
        const auto contents = readWholeFile(infoFolder / name);
        if (!contents) continue;
        // Entries hold the package's position in packages_, so that vector must not be reordered
        // afterwards.
        const auto index = static_cast<std::uint32_t>(database.packages_.size());
        database.packages_.push_back(name.substr(0, name.size() - listSuffix.size()));
        forEachLine(*contents, [&](std::string_view line) {
            // The first line of every list names the root itself ("/.").
            if (!line.starts_with('/') || line == "/.") return;
            database.entries_.emplace_back(database.folded(std::string(line)), index);
        });
    }
    // Sorts by key, then by package index. This puts duplicates side by side for unique and lets
    // owners search by halves.
    std::ranges::sort(database.entries_);
    // A folder is listed by every package that puts something in it; one entry per owner is enough.
    const auto [first, last] = std::ranges::unique(database.entries_);
    database.entries_.erase(first, last);
    return database;
}

std::optional<std::string> PackageDatabase::key(const std::string& canonicalPath) const {
    if (!canonicalPath.starts_with('/')) return std::nullopt;
    if (root_.empty()) return folded(canonicalPath);
    if (!canonicalPath.starts_with(root_)) return std::nullopt;
    const std::string_view below = std::string_view(canonicalPath).substr(root_.size());
    // Rejects siblings that merely share the prefix: with the root "/fix", the path "/fixture/bin"
    // leaves "ture/bin". The root itself leaves nothing and has no key either.
    if (!below.starts_with('/')) return std::nullopt;
    return folded(std::string(below));
}

std::vector<std::string> PackageDatabase::owners(std::string_view key) const {
    const auto first = std::ranges::lower_bound(
        entries_, key, {}, [](const auto& entry) -> std::string_view { return entry.first; });
    std::vector<std::string> result;
    // Entries with the same key are adjacent, so the owners are one run starting at the lower
    // bound.
    for (auto it = first; it != entries_.end() && it->first == key; ++it)
        result.push_back(packages_[it->second]);
    return result;
}

std::optional<std::string> PackageDatabase::recordedDigest(const std::string& package,
                                                           std::string_view key) const {
    // Only names the lists gave are looked up, so a caller's text never becomes a path of its own.
    if (std::ranges::find(packages_, package) == packages_.end()) return std::nullopt;
    const auto contents = readWholeFile(infoFolder_ / (package + std::string(digestSuffix)));
    if (!contents) return std::nullopt;
    std::optional<std::string> found;
    forEachLine(*contents, [&](std::string_view line) {
        // "<digest>  <path below the root, without its leading slash>"
        if (found || line.size() < md5HexLength + 2 || line[md5HexLength] != ' ') return;
        const auto digest = line.substr(0, md5HexLength);
        auto path = line.substr(md5HexLength);
        // With nothing but spaces, find_first_not_of returns npos; the minimum then empties the
        // path, which the next check rejects.
        path.remove_prefix(std::min(path.find_first_not_of(' '), path.size()));
        if (path.empty() || !isLowerHex(digest)) return;
        // The recorded path gets its slash back and is folded like the listed ones: with "bin"
        // merged, "bin/ls" becomes "/usr/bin/ls".
        if (folded("/" + std::string(path)) == key) found = std::string(digest);
    });
    return found;
}

std::vector<std::string> PackageDatabase::mergedFolders(const std::filesystem::path& root) {
    static constexpr std::array<std::string_view, 6> candidates{"bin",   "sbin",  "lib",
                                                                "lib32", "lib64", "libx32"};
    std::vector<std::string> merged;
    std::error_code error;
    // Resolved first, since the link targets compared with it below are canonical as well.
    const auto usr = std::filesystem::canonical(root / "usr", error);
    if (error) return merged;
    for (const auto name : candidates) {
        const auto folder = root / name;
        if (!std::filesystem::is_symlink(folder, error)) continue;
        const auto target = std::filesystem::canonical(folder, error);
        // A link that leads anywhere but to its namesake is left out, as folding it would produce
        // keys for the wrong folder.
        if (!error && target == usr / name) merged.emplace_back(name);
    }
    return merged;
}

std::string PackageDatabase::folded(std::string path) const {
    for (const auto& folder : merged_) {
        // Needs a path with a leading slash, which every caller ensures. The folder name must end
        // at a slash or at the end of the path: with "bin" merged, "/bin/ls" is folded but
        // "/binary" is not.
        const std::string_view rest = std::string_view(path).substr(1);
        if (rest.starts_with(folder) && (rest.size() == folder.size() || rest[folder.size()] == '/'))
            return "/usr" + path;
    }
    return path;
}

} // namespace sorvane
