/*
 * Finds what one application left behind by comparing lower-cased entry names of the Library and
 * XDG folders with its identifier, name and package names. run() builds the list of folders, lists
 * each one, and asks matchEntry and the package rule how sure a match is. A path index keeps one
 * result per path, so a later and stronger find replaces an earlier one in its slot. Startup items
 * come afterwards, recognised by the program they start and not by their names, then the
 * application's own folder, and a stable sort puts exact matches first. forApp fills the record
 * that run() reads.
 */
#include "scanning/LeftoverSearch.hpp"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <unordered_map>

#include "core/FileSystem.hpp"
#include "core/Unicode.hpp"
#include "core/UserDirs.hpp"
#include "scanning/ProgramFolder.hpp"
#include "scanning/StartupItemScanner.hpp"

namespace sorvane {

namespace {

// One left-to-right pass, as a text replacement does: the result is not searched again.
std::string removingAll(std::string_view text, std::string_view piece) {
    // `piece` must not be empty: `from` would then never move past the match and the loop would
    // not end.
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

// The dot after the prefix is what counts: "com.example.tool.pro" begins with "com.example.tool",
// while "com.example.toolbox" and "com.example.tool" itself do not.
bool beginsWithComponent(std::string_view text, std::string_view prefix) {
    return text.size() > prefix.size() && text.starts_with(prefix) && text[prefix.size()] == '.';
}

// A reverse-DNS application name: three dotted words or more.
bool isReverseDns(std::string_view id) {
    return std::ranges::count(id, '.') >= 2 && !id.starts_with('.') && !id.ends_with('.') &&
           id.find("..") == std::string_view::npos;
}

// The views and the reference point into strings and a vector that run() owns, so a Names must not
// outlive that call. All texts are lower-case, as the entry names compared with them are.
struct Names {
    std::string_view id;
    bool reverseDns = false;
    std::string_view app;
    std::size_t appLength = 0;
    std::string_view lastWord; // empty when it is the whole identifier or too short
    const std::vector<std::string>& moreSpecific;
};

// Tries the rules from the surest to the weakest and returns at the first that decides.
// `lowerName` must already be lower-case.
std::optional<Leftover::Match> matchEntry(std::string_view lowerName, const LeftoverSearch::Folder& folder,
                                          const Names& names) {
    const std::string_view id = names.id;
    if (folder.matchBy == LeftoverSearch::MatchBy::name) {
        // The application's name is tried before the identifier, so an entry equal to both is only
        // possible here. Names of one or two characters would hit unrelated folders.
        if (names.appLength > 2 && lowerName == names.app) return Leftover::Match::possible;
        if (lowerName == id) return Leftover::Match::exact;
        return std::nullopt;
    }
    // The dot tells the XDG rows from the Library rows by the location shown. It also covers
    // ".var/app" and ".config/autostart", which match by identifier, so shared names are refused
    // there too.
    const bool xdg = folder.name.starts_with('.');
    if (xdg && LeftoverSearch::isShared(lowerName)) return std::nullopt;
    std::string stem;
    if (xdg) {
        // Only a trailing ".desktop" (8 characters) is cut: "com.example.tool.desktop" gives
        // "com.example.tool".
        stem = lowerName.ends_with(".desktop") ? lowerName.substr(0, lowerName.size() - 8) : lowerName;
    } else {
        // These pieces are taken out wherever they stand in the name, not just at its end.
        stem = removingAll(removingAll(removingAll(lowerName, ".plist"), ".savedstate"), ".binarycookies");
    }
    const auto& moreSpecific = names.moreSpecific;
    if (stem == id) return Leftover::Match::exact;
    // With "com.example.tool" searched and "com.example.tool.pro" installed,
    // "com.example.tool.helper" is exact, but "com.example.tool.pro.cache" belongs to the other
    // application and is refused without trying the weaker rules.
    if (names.reverseDns && beginsWithComponent(stem, id)) {
        const bool sibling = std::ranges::any_of(moreSpecific, [&](const std::string& other) {
            return stem == other || beginsWithComponent(stem, other);
        });
        return sibling ? std::nullopt : std::optional(Leftover::Match::exact);
    }
    // Group containers put a prefix before the identifier, as in "group.com.example.tool". The
    // size test keeps the index of the preceding character in range, and the dot there rejects
    // names that merely end in the same letters.
    if (folder.name == "Group Containers" && stem.size() > id.size() && stem.ends_with(id) &&
        stem[stem.size() - id.size() - 1] == '.') {
        return Leftover::Match::exact;
    }
    // The whole entry name is compared here, not the stem, so "tool" is possible for
    // "com.example.tool" but "tool.desktop" is not.
    if (folder.matchBy == LeftoverSearch::MatchBy::xdg &&
        ((names.appLength > 2 && lowerName == names.app) || (!names.lastWord.empty() && lowerName == names.lastWord))) {
        return Leftover::Match::possible;
    }
    return std::nullopt;
}

// The home folder and the desktop's user folders, links resolved.
std::vector<std::filesystem::path> usersOwnPlaces(const std::string& home, const std::string& configHome) {
    const UserDirs dirs = UserDirs::read(home, configHome);
    std::vector<std::filesystem::path> places;
    // The home folder must stay first in this list, because isUsersOwn compares the first place
    // for equality and the others for containment.
    for (const std::string* place : {&home, &dirs.desktop, &dirs.documents, &dirs.downloads, &dirs.music,
                                     &dirs.pictures, &dirs.videos, &dirs.publicShare, &dirs.templates}) {
        std::error_code error;
        auto resolved = std::filesystem::weakly_canonical(*place, error);
        if (!error) places.push_back(std::move(resolved));
    }
    return places;
}

// The home folder itself, or a user folder or anything inside one.
bool isUsersOwn(const std::string& base, const std::vector<std::filesystem::path>& places) {
    std::error_code error;
    const auto resolved = std::filesystem::weakly_canonical(base, error);
    // A base that cannot be resolved counts as the user's own, which keeps run() from searching it
    // by name.
    if (error) return true;
    // Home is matched by equality alone: the usual XDG folders lie inside it and would all be
    // refused if containment counted.
    if (!places.empty() && resolved == places.front()) return true;
    return std::ranges::any_of(places.begin() + (places.empty() ? 0 : 1), places.end(), [&](const auto& place) {
        // The relative path is "." for the place itself and "a/b" for something inside it, and
        // both count. A path that has to climb out begins with "..".
        const auto relative = resolved.lexically_relative(place);
        return !relative.empty() && !relative.string().starts_with("..");
    });
}

// A folder of the home the user sees (no dot-folder on its way), or one outside the home, links resolved.
bool isVisible(const std::string& base, const std::filesystem::path& home) {
    std::error_code error;
    const auto resolved = std::filesystem::weakly_canonical(base, error);
    // When in doubt the folder counts as visible, the careful answer, since matches there are
    // lowered to possible.
    if (error) return true;
    const auto relative = resolved.lexically_relative(home);
    if (relative.empty() || relative.string().starts_with("..")) return true;
    // One dot-folder anywhere on the way hides the base: ".cache" and "work/.cache" are hidden,
    // "work/cache" is visible.
    return std::ranges::none_of(relative, [](const std::filesystem::path& part) {
        return part.string().starts_with('.');
    });
}

// What a leftover found among the user's own things holds: the first few files by name, and all counted.
void nameContents(Leftover& leftover) {
    std::error_code error;
    std::filesystem::recursive_directory_iterator walk(
        leftover.path, std::filesystem::directory_options::skip_permission_denied, error);
    // A leftover that is a plain file cannot be walked and keeps a count of zero with no names.
    if (error) return;
    std::vector<std::string> files;
    for (; walk != std::filesystem::recursive_directory_iterator(); walk.increment(error)) {
        // The count stops at kMaxEntries, so for a larger folder it is a lower bound. A walk that
        // fails midway also keeps what it gathered.
        if (error || files.size() >= static_cast<std::size_t>(ProgramFolder::kMaxEntries)) break;
        // Folders are not counted. The test follows links while the walk does not, so a link to a
        // folder is neither listed nor entered.
        if (!walk->is_directory(error)) files.push_back(walk->path().lexically_relative(leftover.path).string());
    }
    // Sorting before the cut makes the named files the first by name, not by the order the disk
    // returns them.
    std::ranges::sort(files);
    leftover.userFileCount = static_cast<std::int64_t>(files.size());
    if (files.size() > ProgramFolder::kNamedFiles) files.resize(ProgramFolder::kNamedFiles);
    leftover.userFiles = std::move(files);
}

// The user's autostart entries and units that start `program` itself: one that starts another program, even
// one inside the application's folder, is that program's.
std::vector<Leftover> startupItemsOf(const std::string& program, const std::string& home, const XdgHomes& bases) {
    std::error_code error;
    // Both sides are compared with links resolved, so an entry that starts the program through a
    // symbolic link is still found.
    const auto own = std::filesystem::weakly_canonical(program, error);
    if (error) return {};
    std::vector<StartupItemScanner::Directory> directories;
    for (auto& directory : StartupItemScanner::linuxDirectories(bases.config, bases.data)) {
        // Entries of any other scope are left out before the scan, so they cannot become
        // leftovers.
        if (directory.scope == StartupItem::Scope::userAgent) directories.push_back(std::move(directory));
    }
    std::vector<Leftover> found;
    for (const auto& item : StartupItemScanner(home, nullptr, directories).scan()) {
        if (!item.program || !item.removesFile) continue;
        const auto started = std::filesystem::weakly_canonical(*item.program, error);
        if (error) continue;
        if (started != own) continue;
        Leftover leftover{item.plistPath,
                          item.source == StartupItem::Source::systemdUnit ? "systemd/user" : "autostart",
                          SizeCalculator::allocatedSize(item.plistPath), Leftover::Match::exact,
                          Leftover::Kind::startup, FileIdentity::of(item.plistPath)};
        leftover.links = item.links;
        // Filled in step with `links`: the identity at an index belongs to the link at the same
        // index.
        for (const auto& link : item.links) leftover.linkIdentities.push_back(FileIdentity::of(link));
        if (item.source == StartupItem::Source::systemdUnit) leftover.unit = item.label;
        found.push_back(std::move(leftover));
    }
    return found;
}

} // namespace

bool LeftoverSearch::isShared(std::string_view lowerName) {
    // "gtk-*" takes "gtk-3.0" and "kde*" takes "kde" itself, while a name without the star must be
    // equal.
    return std::ranges::any_of(sharedNames, [&](std::string_view shared) {
        return shared.ends_with('*') ? lowerName.starts_with(shared.substr(0, shared.size() - 1)) : lowerName == shared;
    });
}

LeftoverSearch LeftoverSearch::forApp(std::string home, const InstalledApp& app,
                                      const std::vector<InstalledApp>& installed, XdgHomes xdg) {
    std::vector<std::string> others;
    for (const auto& candidate : installed) {
        // Another installed copy with the same identifier is not a rival, so it does not take
        // entries away from this search.
        if (candidate.bundleIdentifier != app.bundleIdentifier) others.push_back(candidate.bundleIdentifier);
    }
    LeftoverSearch search{std::move(home), app.bundleIdentifier, app.name, std::move(others), std::move(xdg)};
    if (app.package) {
        search.packageName = app.package->name;
        search.relatedNames = app.package->relatedNames;
    }
    // For other kinds `program` stays empty, and run() then skips the startup items.
    if (app.kind == InstalledApp::Kind::appImage || app.kind == InstalledApp::Kind::homeProgram)
        search.program = app.program.empty() ? app.path : app.program;
    search.entryOnly = !app.launcher.empty();
    search.ownFolder = app.ownFolder;
    return search;
}

std::vector<Leftover> LeftoverSearch::run(const CancelTest& isCancelled) const {
    if (entryOnly) return {};
    const std::string id = unicode::lowercased(bundleIdentifier);
    const std::string app = unicode::lowercased(appName);
    // Without a usable identifier, matchEntry is not called at all, so the application's name and
    // last word are not tried either. Package names, startup items and the own folder still work.
    const bool byIdentifier = unicode::graphemeCount(id) >= 5 && !id.starts_with("com.apple.");
    const std::string package = unicode::lowercased(packageName);
    const bool byName = byIdentifier || !package.empty();
    if (!byName && program.empty() && !ownFolder) return {};
    std::vector<std::string> related;
    for (const auto& name : relatedNames) related.push_back(unicode::lowercased(name));
    // A package's names are whole folder or file names of the XDG folders, never a prefix.
    const auto packageMatch = [&](std::string_view lowerName,
                                  const Folder& folder) -> std::optional<Leftover::Match> {
        // Unlike matchEntry, this rule is confined to the rows marked xdg; the autostart and
        // Flatpak rows are left to the identifier.
        if (folder.matchBy != MatchBy::xdg || package.empty() || isShared(lowerName)) return std::nullopt;
        if (lowerName == package) return Leftover::Match::exact;
        if (std::ranges::find(related, lowerName) != related.end()) return Leftover::Match::possible;
        return std::nullopt;
    };
    const std::size_t appLength = unicode::graphemeCount(app);

    std::vector<std::string> moreSpecific;
    for (const auto& other : otherIdentifiers) {
        std::string lower = unicode::lowercased(other);
        // Just the identifiers below this one matter, as matchEntry consults them after a name has
        // already matched under `id`.
        if (beginsWithComponent(lower, id)) moreSpecific.push_back(std::move(lower));
    }

    // "org.gnome.Evolution" also answers to "evolution"; a word of two letters names too much.
    std::string_view lastWord;
    if (const auto dot = id.rfind('.'); dot != std::string::npos) {
        lastWord = std::string_view(id).substr(dot + 1);
        if (unicode::graphemeCount(std::string(lastWord)) <= 2) lastWord = {};
    }
    const Names names{id, isReverseDns(id), app, appLength, lastWord, moreSpecific};
    const auto matchOf = [&](std::string_view lowerName,
                             const Folder& folder) -> std::optional<Leftover::Match> {
        const auto byName = byIdentifier ? matchEntry(lowerName, folder, names) : std::nullopt;
        // An exact package match outranks a possible one by name: for "com.example.tool" with
        // package "tool", the folder "tool" is possible by its last word but becomes exact by the
        // package.
        if (byName == Leftover::Match::exact) return byName;
        const auto byPackage = packageMatch(lowerName, folder);
        return byPackage ? byPackage : byName;
    };

    const auto cancelled = [&] { return isCancelled && isCancelled(); };
    const RealFileSystem fileSystem;
    // Kept in the order found, so ties on match and size come out the same way every time.
    std::vector<Leftover> found;
    std::unordered_map<std::string, std::size_t> indexByPath;

    struct Place {
        std::string path;
        const Folder* folder;
        // Among the user's own things: what matches there is offered, never taken by name alone.
        bool visible = false;
    };
    std::vector<Place> folders;
    const XdgHomes bases = xdg.config.empty() ? XdgHomes::under(home) : xdg;
    if (byName) {
        for (const auto& folder : libraryFolders)
            folders.push_back({home + "/Library/" + std::string(folder.name), &folder});
        const auto usersOwn = usersOwnPlaces(home, bases.config);
        std::error_code error;
        const auto realHome = std::filesystem::weakly_canonical(home, error);
        for (const auto& row : xdgFolders) {
            std::string base = row.base == Base::config  ? bases.config
                               : row.base == Base::cache ? bases.cache
                               : row.base == Base::data  ? bases.data
                               : row.base == Base::state ? bases.state
                                                         : home;
            // The home row is exempt, as its base is the home folder itself and would be refused
            // each time.
            if (row.base != Base::home && isUsersOwn(base, usersOwn)) continue;
            const bool visible = row.base != Base::home && isVisible(base, realHome);
            // Appended after the checks, which judge the base folder and not the one below it.
            if (!row.below.empty()) base += "/" + std::string(row.below);
            folders.push_back({std::move(base), &row.folder, visible});
        }
    }

    for (const auto& [folderPath, folderRow, visible] : folders) {
        if (cancelled()) break;
        const Folder& folder = *folderRow;
        const auto listing = fileSystem.listDirectory(folderPath);
        if (!listing) continue;
        for (const auto& name : *listing) {
            if (cancelled()) break;
            const std::string lowerName = unicode::lowercased(name);
            auto match = matchOf(lowerName, folder);
            if (!match) continue;
            if (visible) match = Leftover::Match::possible;
            std::string path = folderPath + "/" + name;
            // "Application Support" is read twice, so a path can come up again. A possible match
            // never replaces what is held, and skipping it here also avoids measuring it twice.
            const auto held = indexByPath.find(path);
            if (held != indexByPath.end() && *match == Leftover::Match::possible) continue;
            Leftover leftover{path, std::string(folder.name),
                              SizeCalculator::allocatedSize(path, isCancelled), *match, Leftover::Kind::data,
                              FileIdentity::of(path)};
            if (visible) nameContents(leftover);
            if (leftover.identity && leftover.identity->kind == FileKind::directory)
                leftover.fingerprint = ProgramFolder::fingerprint(path, isCancelled);
            if (held != indexByPath.end()) {
                // The better match takes over the old slot, which keeps the order found and the
                // stored indexes valid.
                found[held->second] = std::move(leftover);
            } else {
                // The index is taken before the push, so it names the slot the leftover is about
                // to fill.
                indexByPath.emplace(std::move(path), found.size());
                found.push_back(std::move(leftover));
            }
        }
    }

    if (!program.empty() && !cancelled()) {
        for (auto& item : startupItemsOf(program, home, bases)) {
            // An autostart file may already be held as data because of its name. The startup item
            // replaces it, as it also carries the links and unit that removal needs.
            if (const auto held = indexByPath.find(item.path); held != indexByPath.end()) {
                found[held->second] = std::move(item);
            } else {
                indexByPath.emplace(item.path, found.size());
                found.push_back(std::move(item));
            }
        }
    }
    // The own folder gives way to an entry already held under the same path, and it is added even
    // after a cancel.
    if (ownFolder && !indexByPath.contains(ownFolder->path)) found.push_back(*ownFolder);

    std::ranges::stable_sort(found, [](const Leftover& a, const Leftover& b) {
        if (a.match != b.match) return a.match == Leftover::Match::exact;
        return a.size > b.size;
    });
    return found;
}

} // namespace sorvane
