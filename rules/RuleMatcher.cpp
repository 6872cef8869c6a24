/*
 * Turns one rule into the entries it takes on disk. A fixed root goes straight to matchRoot; a
 * pattern root is first grown piece by piece into existing folders by expandRoots, and each of
 * these is then listed by the same matchRoot. On both ways staysInItsOwnFolders decides before the
 * listing whether a root may be used. The home, the folder names and the clock value are set in
 * the constructor and only read afterwards, so ages are all measured from the same moment.
 */
#include "rules/RuleMatcher.hpp"

#include <fnmatch.h>
#include <unistd.h>

#include "core/CanonicalPath.hpp"

namespace sorvane {

namespace {

constexpr double kSecondsPerDay = 86'400.0;

// Empty pieces are dropped, so "/a//b/" gives "a" and "b". The leading slash is lost with them,
// and callers put a "/" in front of each piece when they rebuild a path.
std::vector<std::string> splitPieces(std::string_view text) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find('/', start), text.size());
        if (end > start) pieces.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}

} // namespace

bool globMatches(std::string_view glob, std::string_view name) {
    // A NUL would cut the C string short and make the glob mean something else.
    if (glob.find('\0') != std::string_view::npos || name.find('\0') != std::string_view::npos) return false;
    // The views need not end in a NUL, hence the two copies. An fnmatch error is non-zero like a
    // mismatch and counts as no match.
    return ::fnmatch(std::string(glob).c_str(), std::string(name).c_str(), FNM_CASEFOLD) == 0;
}

const std::array<std::string, 3>& RuleMatcher::fixedExclusions() {
    static const std::array<std::string, 3> exclusions{".DS_Store", ".localized",
                                                       std::string(kOwnBundleIdentifierPrefix) + "*"};
    return exclusions;
}

RuleMatcher::RuleMatcher(std::shared_ptr<const FileSystem> fileSystem, std::string home, double now)
    : fileSystem_(std::move(fileSystem)), home_(std::move(home)), folders_(UserDirs::read(home_)), now_(now) {
}

bool RuleMatcher::accepts(std::string_view name, const Rule& rule) {
    for (const std::string& glob : fixedExclusions()) {
        if (globMatches(glob, name)) return false;
    }
    for (const std::string& glob : rule.match.exclude) {
        if (globMatches(glob, name)) return false;
    }
    // Without an include list every name left is taken; a list that is present but empty takes
    // none.
    if (!rule.match.include) return true;
    for (const std::string& glob : *rule.match.include) {
        if (globMatches(glob, name)) return true;
    }
    return false;
}

bool RuleMatcher::isFolder(const std::string& path) const {
    const auto status = fileSystem_->stat(path);
    return status && status->kind == FileKind::directory;
}

bool RuleMatcher::staysInItsOwnFolders(const std::string& root) const {
    const std::string prefix = home_ + "/";
    if (!root.starts_with(prefix)) return true;
    const std::vector<std::string> pieces = splitPieces(std::string_view(root).substr(prefix.size()));
    std::string path = home_;
    for (std::size_t depth = 0; depth < pieces.size(); ++depth) {
        path += "/" + pieces[depth];
        // The first two pieces below the home may be links. For "~/.config/chromium/Default" the
        // check starts at "Default", depth 2; a path that cannot be stat'ed passes and is left to
        // the listing.
        if (depth < 2) continue;
        const auto status = fileSystem_->stat(path);
        if (status && status->kind == FileKind::symlink) return false;
    }
    return true;
}

RuleMatchOutcome RuleMatcher::match(const Rule& rule) const {
    const std::uint32_t uid = ::getuid();
    if (!rule.rootIsPattern()) {
        std::string root = rule.expandedRoot(home_, uid, folders_);
        if (!staysInItsOwnFolders(root)) return RuleMatchOutcome::rootMissing();
        return matchRoot(rule, root);
    }

    std::vector<RuleMatch> all;
    for (const std::string& root : expandRoots(rule, uid)) {
        if (!staysInItsOwnFolders(root)) continue;
        RuleMatchOutcome outcome = matchRoot(rule, root);
        // One unreadable or missing volume must not hide what the others hold.
        for (const RuleMatch& found : outcome.matches()) all.push_back(found);
    }
    if (all.empty()) return RuleMatchOutcome::rootMissing();
    return RuleMatchOutcome::found(std::move(all));
}

std::vector<std::string> RuleMatcher::expandRoots(const Rule& rule, std::uint32_t uid) const {
    std::vector<std::string> candidates{std::string()};
    for (const std::string& piece : splitPieces(rule.expandedRoot(home_, uid, folders_))) {
        if (isPatternRoot(piece)) {
            std::vector<std::string> expanded;
            for (const std::string& candidate : candidates) {
                for (std::string& path : expandComponent(candidate, piece))
                    expanded.push_back(std::move(path));
            }
            candidates = std::move(expanded);
        } else {
            for (std::string& candidate : candidates) candidate += "/" + piece;
        }
    }
    // Literal pieces were appended without a look at the disk, so this is where paths that do not
    // exist drop out.
    std::vector<std::string> folders;
    for (std::string& candidate : candidates) {
        if (isFolder(candidate)) folders.push_back(std::move(candidate));
    }
    return folders;
}

std::vector<std::string> RuleMatcher::expandComponent(const std::string& parent,
                                                      std::string_view piece) const {
    // The parent is "" for the top folder: the listing needs "/", while the paths below are built
    // from "" to avoid a double slash.
    const auto names = fileSystem_->listDirectory(parent.empty() ? "/" : parent);
    if (!names) return {};
    const bool piecePicksHidden = piece.starts_with('.');
    std::vector<std::string> folders;
    for (const std::string& name : *names) {
        if (!globMatches(piece, name)) continue;
        // Hidden folders are found only by a piece that asks for them.
        if (name.starts_with('.') && !piecePicksHidden) continue;
        std::string path = parent + "/" + name;
        if (isFolder(path)) folders.push_back(std::move(path));
    }
    return folders;
}

RuleMatchOutcome RuleMatcher::matchRoot(const Rule& rule, const std::string& root) const {
    const auto canonical = CanonicalPath::parse(root);
    if (!canonical) return RuleMatchOutcome::rootMissing();
    const auto names = fileSystem_->listDirectory(canonical->text());
    if (!names) {
        if (names.error().kind == FileSystemError::Kind::notFound) return RuleMatchOutcome::rootMissing();
        return RuleMatchOutcome::rootUnreadable(names.error());
    }

    // With now_ at 1,000,000 and a minimum of 7 days the threshold is 1,000,000 - 604,800 =
    // 395,200: an entry modified at that second is taken, one modified a second later is skipped.
    const double threshold =
        rule.match.minAgeDays ? now_ - static_cast<double>(*rule.match.minAgeDays) * kSecondsPerDay : 0.0;
    std::vector<RuleMatch> matches;
    for (const std::string& name : *names) {
        if (!accepts(name, rule)) continue;
        CanonicalPath child = canonical->appending(name);
        // An entry that vanished or cannot be stat'ed since the listing is simply not offered.
        const auto status = fileSystem_->stat(child.text());
        if (!status) continue;
        if (rule.match.minAgeDays && static_cast<double>(status->modificationTime) > threshold) continue;
        matches.push_back(RuleMatch{rule.id, std::move(child), status->kind});
    }
    return RuleMatchOutcome::found(std::move(matches));
}

} // namespace sorvane
