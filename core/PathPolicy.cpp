/*
 * Builds the deny sets for one home folder and tests single paths against them. forHome parses the
 * home text first, because the home-relative entries are joined onto it, then fills the sets from
 * the constant lists and, on Linux, from the user's own folder settings. deniedMatch only reads
 * those sets; the direction of each key comparison decides whether a rule protects what lies above
 * an entry or what lies inside it.
 */
#include "core/PathPolicy.hpp"

#include <algorithm>
#include <span>
#include <string>

#include "core/Denylist.hpp"
#include "core/UserDirs.hpp"
#include "core/Unicode.hpp"

namespace sorvane {

namespace {

using Key = std::vector<std::string>;

bool keyStartsWith(const Key& key, const Key& prefix) {
    // The size test must come first: std::equal reads as many elements from `key` as `prefix` has
    // and would run past the end of a shorter key.
    return prefix.size() <= key.size() && std::equal(prefix.begin(), prefix.end(), key.begin());
}

// `inner` equals `outer` or lies below it.
bool within(const Key& inner, const Key& outer) {
    return keyStartsWith(inner, outer);
}

// The fixed lists are constants: an entry that does not parse is a programming error, caught by the tests.
CanonicalPath parsedConstant(std::string_view text, PathPlatform platform) {
    return CanonicalPath::parse(text, platform).value_or(CanonicalPath{});
}

CanonicalPath joined(const CanonicalPath& home, std::string_view relative) {
    CanonicalPath result = home;
    std::size_t start = 0;
    while (start <= relative.size()) {
        // Clamping to the size turns "not found" into the end of the text, so `end + 1` cannot
        // wrap to 0 and the loop ends. "a/b" appends "a" (0 to 1), then "b" (2 to 3), and stops at
        // 4. Empty parts are skipped, so an empty text yields the home itself.
        const std::size_t end = std::min(relative.find('/', start), relative.size());
        if (end > start)
            result = result.appending(std::string(relative.substr(start, end - start)));
        start = end + 1;
    }
    return result;
}

void addAbsolute(std::unordered_set<CanonicalPath>& set, std::span<const std::string_view> texts,
                 PathPlatform platform) {
    for (const auto text : texts)
        set.insert(parsedConstant(text, platform));
}

void addUnderHome(std::unordered_set<CanonicalPath>& set, const CanonicalPath& home,
                  std::span<const std::string_view> relatives) {
    for (const auto relative : relatives)
        set.insert(joined(home, relative));
}

void addUnderHome(std::vector<CanonicalPath>& list, const CanonicalPath& home,
                  std::span<const std::string_view> relatives) {
    for (const auto relative : relatives)
        list.push_back(joined(home, relative));
}

constexpr std::string_view macOSPersonalFolders[] = {"Desktop", "Documents", "Movies", "Music", "Pictures", "Public"};
constexpr std::string_view linuxPersonalFolders[] = {"Desktop", "Documents", "Movies", "Music",
                                                     "Pictures", "Public", "Templates", "Videos"};

} // namespace

std::expected<PathPolicy, CanonicalPath::ParseError> PathPolicy::forHome(std::string_view homeText,
                                                                         PathPlatform platform) {
    const auto home = CanonicalPath::parse(homeText, platform);
    if (!home)
        return std::unexpected(home.error());

    PathPolicy policy;
    addAbsolute(policy.deniedPaths, Denylist::systemPaths, platform);
    // The home is an entry of its own, which through deniedMatch also refuses every folder above
    // it.
    policy.deniedPaths.insert(*home);
    addUnderHome(policy.deniedPaths, *home, Denylist::homePaths);
    addAbsolute(policy.deniedChildrenOf, Denylist::deniedChildren, platform);
    addUnderHome(policy.deniedSubtrees, *home, Denylist::homeSubtrees);

    if (platform == PathPlatform::gnuLinux) {
        addAbsolute(policy.deniedPaths, Denylist::linuxSystemPaths, platform);
        addUnderHome(policy.deniedPaths, *home, Denylist::linuxHomePaths);
        addAbsolute(policy.deniedChildrenOf, Denylist::linuxDeniedChildren, platform);
        addAbsolute(policy.deniedSubtrees, Denylist::linuxSystemSubtrees, platform);
        addUnderHome(policy.deniedSubtrees, *home, Denylist::linuxHomeSubtrees);
        addUnderHome(policy.personalFolders, *home, linuxPersonalFolders);

        const UserDirs dirs = UserDirs::read(std::string(homeText));
        for (const std::string* folder : {&dirs.desktop, &dirs.documents, &dirs.downloads, &dirs.music,
                                          &dirs.pictures, &dirs.publicShare, &dirs.templates, &dirs.videos}) {
            // Only folders inside the home count: the file is the user's to write, and a folder named
            // elsewhere (a shared or system place) is not the user's own work.
            auto parsed = CanonicalPath::parse(*folder, platform);
            // The key must be strictly longer than the home's, so a setting that names the home
            // itself is passed over; otherwise the whole home would count as a personal folder.
            if (parsed && parsed->foldedKey().size() > home->foldedKey().size() &&
                keyStartsWith(parsed->foldedKey(), home->foldedKey())) {
                policy.deniedPaths.insert(*parsed);
                // Downloads is denied as a folder, but its contents may still be junk, so it stays
                // out of the personal list. That list is a vector, so a folder already added under
                // its English name has to be looked for; the move comes last because the set
                // needed its copy first.
                if (folder != &dirs.downloads && std::ranges::find(policy.personalFolders, *parsed) ==
                                                     policy.personalFolders.end())
                    policy.personalFolders.push_back(*std::move(parsed));
            }
        }
    } else {
        addUnderHome(policy.personalFolders, *home, macOSPersonalFolders);
    }
    return policy;
}

// The order of the rules affects only which path is reported, not whether the path is denied. If
// several entries of a set match, the one reported depends on the set's unspecified order.
std::optional<CanonicalPath> PathPolicy::deniedMatch(const CanonicalPath& path) const {
    const Key key = path.foldedKey();

    // A scan instead of a set lookup, because a path is also refused when an entry lies below it:
    // with "/a/b" denied, "/a" is refused too, while "/a/b/c" passes this rule.
    for (const auto& entry : deniedPaths) {
        if (within(entry.foldedKey(), key))
            return entry;
    }
    if (const auto parent = path.parent()) {
        const Key parentKey = parent->foldedKey();
        for (const auto& entry : deniedChildrenOf) {
            if (entry.foldedKey() == parentKey)
                return path;
        }
    }
    for (const auto& entry : deniedChildrenOf) {
        if (within(entry.foldedKey(), key))
            return path;
    }
    // Here the arguments are the other way round: the path must be the entry or lie inside it.
    for (const auto& entry : deniedSubtrees) {
        const Key entryKey = entry.foldedKey();
        if (within(key, entryKey))
            return entry;
    }

    const std::string lowered = unicode::lowercased(path.description());
    // The first test catches an item with a protected extension, the second anything inside such a
    // folder. For ".ext", "/a/B.EXT" and "/a/b.ext/c" are refused, but "/a/b.extra/c" is not,
    // since the slash must follow at once.
    for (const auto extension : Denylist::protectedExtensions) {
        if (lowered.ends_with(extension))
            return path;
        if (lowered.find(std::string(extension) + "/") != std::string::npos)
            return path;
    }
    return std::nullopt;
}

} // namespace sorvane
