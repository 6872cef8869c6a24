#include "scanning/LeftoverSearch.hpp"

#include <algorithm>
#include <optional>
#include <unordered_map>

#include "core/FileSystem.hpp"
#include "core/Unicode.hpp"

namespace sorvane {

namespace {

// One left-to-right pass, as a text replacement does: the result is not searched again.
std::string removingAll(std::string_view text, std::string_view piece) {
    std::string out;
    out.reserve(text.size());
    std::size_t from = 0;
    for (auto at = text.find(piece); at != std::string_view::npos; at = text.find(piece, from)) {
        out.append(text.substr(from, at - from));
        from = at + piece.size();
    }
    out.append(text.substr(from));
    return out;
}

bool beginsWithComponent(std::string_view text, std::string_view prefix) {
    return text.size() > prefix.size() && text.starts_with(prefix) && text[prefix.size()] == '.';
}

std::optional<Leftover::Match> matchEntry(std::string_view lowerName, const LeftoverSearch::Folder& folder,
                                          std::string_view id, std::string_view app, std::size_t appLength,
                                          const std::vector<std::string>& moreSpecific) {
    if (folder.matchBy == LeftoverSearch::MatchBy::name) {
        if (appLength > 2 && lowerName == app) return Leftover::Match::possible;
        if (lowerName == id) return Leftover::Match::exact;
        return std::nullopt;
    }
    const std::string stem =
        removingAll(removingAll(removingAll(lowerName, ".plist"), ".savedstate"), ".binarycookies");
    if (stem == id) return Leftover::Match::exact;
    if (beginsWithComponent(stem, id)) {
        const bool sibling = std::ranges::any_of(moreSpecific, [&](const std::string& other) {
            return stem == other || beginsWithComponent(stem, other);
        });
        return sibling ? std::nullopt : std::optional(Leftover::Match::exact);
    }
    if (folder.name == "Group Containers" && stem.size() > id.size() && stem.ends_with(id) &&
        stem[stem.size() - id.size() - 1] == '.') {
        return Leftover::Match::exact;
    }
    return std::nullopt;
}

} // namespace

LeftoverSearch LeftoverSearch::forApp(std::string home, const InstalledApp& app,
                                      const std::vector<InstalledApp>& installed) {
    std::vector<std::string> others;
    for (const auto& candidate : installed) {
        if (candidate.bundleIdentifier != app.bundleIdentifier) others.push_back(candidate.bundleIdentifier);
    }
    return {std::move(home), app.bundleIdentifier, app.name, std::move(others)};
}

std::vector<Leftover> LeftoverSearch::run(const CancelTest& isCancelled) const {
    const std::string id = unicode::lowercased(bundleIdentifier);
    const std::string app = unicode::lowercased(appName);
    if (unicode::graphemeCount(id) < 5 || id.starts_with("com.apple.")) return {};
    const std::size_t appLength = unicode::graphemeCount(app);

    std::vector<std::string> moreSpecific;
    for (const auto& other : otherIdentifiers) {
        std::string lower = unicode::lowercased(other);
        if (beginsWithComponent(lower, id)) moreSpecific.push_back(std::move(lower));
    }

    const auto cancelled = [&] { return isCancelled && isCancelled(); };
    const RealFileSystem fileSystem;
    // Kept in the order found, so ties on match and size come out the same way every time.
    std::vector<Leftover> found;
    std::unordered_map<std::string, std::size_t> indexByPath;

    for (const auto& folder : libraryFolders) {
        if (cancelled()) break;
        const std::string folderPath = home + "/Library/" + std::string(folder.name);
        const auto names = fileSystem.listDirectory(folderPath);
        if (!names) continue;
        for (const auto& name : *names) {
            if (cancelled()) break;
            const auto match =
                matchEntry(unicode::lowercased(name), folder, id, app, appLength, moreSpecific);
            if (!match) continue;
            std::string path = folderPath + "/" + name;
            const auto held = indexByPath.find(path);
            if (held != indexByPath.end() && *match == Leftover::Match::possible) continue;
            Leftover leftover{path, std::string(folder.name),
                              SizeCalculator::allocatedSize(path, isCancelled), *match};
            if (held != indexByPath.end()) {
                found[held->second] = std::move(leftover);
            } else {
                indexByPath.emplace(std::move(path), found.size());
                found.push_back(std::move(leftover));
            }
        }
    }

    std::ranges::stable_sort(found, [](const Leftover& a, const Leftover& b) {
        if (a.match != b.match) return a.match == Leftover::Match::exact;
        return a.size > b.size;
    });
    return found;
}

} // namespace sorvane
