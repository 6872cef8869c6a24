/*
 * Reads rule files and admits their rules only as a whole. load turns the JSON files into rules,
 * init checks them, and loadForApplication joins the two and turns a failure of either into the
 * empty set and a report line. init checks the single rules first, then each root against the path
 * policy, then the roots against one another. The parsed roots travel in a vector parallel to the
 * rules, so an index means the same rule in both.
 */
#include "rules/RuleSet.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <unordered_set>

#include <nlohmann/json.hpp>

#include "core/FileSystem.hpp"
#include "core/PathPolicy.hpp"
#include "core/Unicode.hpp"
#include "rules/PatternRootForms.hpp"
#include "rules/RuleBundle.hpp"
#include "rules/RuleMatcher.hpp"

namespace sorvane {

namespace fs = std::filesystem;

namespace {

std::string errorText(int errorNumber) {
    return std::strerror(errorNumber);
}

// The extension rule of the platform's file names: the text after the last dot, where a leading dot
// alone (".json") makes a hidden name, not an extension.
bool hasJsonExtension(const std::string& name) {
    const auto dot = name.rfind('.');
    return dot != std::string::npos && dot > 0 && name.compare(dot + 1, std::string::npos, "json") == 0;
}

std::expected<std::string, int> readWhole(const fs::path& file) {
    // Non-blocking so that a FIFO among the files cannot stall the start of the program.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return std::unexpected(errno);
    std::string content;
    char buffer[65536];
    for (;;) {
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count < 0) {
            if (errno == EINTR) continue;
            // close may change errno, so the read error is saved first.
            const int error = errno;
            ::close(fd);
            return std::unexpected(error);
        }
        // A FIFO without a writer also reads as zero bytes; its empty content then fails as JSON
        // in load.
        if (count == 0) break;
        content.append(buffer, static_cast<std::size_t>(count));
    }
    ::close(fd);
    return content;
}

const PatternRootForms& patternRootsOf(PathPlatform platform) {
    return platform == PathPlatform::macOS ? PatternRootForms::forMacOS() : PatternRootForms::forLinux();
}

std::optional<CanonicalPath> canonicalRoot(const Rule& rule, std::string_view home, PathPlatform platform) {
    auto parsed = CanonicalPath::parse(rule.expandedRoot(home, ::getuid()), platform);
    if (!parsed) return std::nullopt;
    return *std::move(parsed);
}

bool hasParentStep(std::string_view root) {
    std::size_t start = 0;
    while (start <= root.size()) {
        const std::size_t end = std::min(root.find('/', start), root.size());
        // Whole steps are compared, so "a/../b" is found and "a..b" is not.
        if (root.substr(start, end - start) == "..") return true;
        start = end + 1;
    }
    return false;
}

bool within(const CanonicalPath& inner, const CanonicalPath& outer) {
    const auto innerKey = inner.foldedKey();
    const auto outerKey = outer.foldedKey();
    // True for equal paths too. The size test comes first because this form of std::equal reads as
    // many elements from the inner key as the outer one has.
    return outerKey.size() <= innerKey.size() && std::equal(outerKey.begin(), outerKey.end(), innerKey.begin());
}

std::optional<RuleError> checkRoot(const Rule& rule, const std::optional<CanonicalPath>& root,
                                   const PathPolicy& policy, PathPlatform platform) {
    if (rule.rootIsPattern()) {
        // Pattern roots are reviewed forms; they are neither canonicalised nor compared with the policy.
        if (hasParentStep(rule.root) || !patternRootsOf(platform).accepts(rule.root))
            return RuleError::invalidRoot(rule.id);
        return std::nullopt;
    }
    if (!root) return RuleError::invalidRoot(rule.id);
    // The matcher takes exactly the root's direct children, so a denied child would be offered as an item.
    for (const CanonicalPath& denied : policy.deniedPaths) {
        const auto parent = denied.parent();
        if (parent && *parent == *root) return RuleError::rootIsDenied(rule.id, denied.text());
    }
    // Homes and volumes, system and credential trees, and the user's own work are never junk.
    for (const CanonicalPath& holder : policy.deniedChildrenOf) {
        // Only the holder itself is refused, since its children would be offered as items; a root
        // deeper down passes this loop.
        if (holder.foldedKey() == root->foldedKey()) return RuleError::rootIsDenied(rule.id, holder.text());
    }
    for (const CanonicalPath& subtree : policy.deniedSubtrees) {
        // Unlike the loops above, this one refuses a root at any depth below the denied path as
        // well as the path itself.
        if (within(*root, subtree)) return RuleError::rootIsDenied(rule.id, subtree.text());
    }
    for (const CanonicalPath& personal : policy.personalFolders) {
        if (within(*root, personal)) return RuleError::rootIsDenied(rule.id, personal.text());
    }
    return std::nullopt;
}

// Each root is parsed once; an inner root is looked up by its parent among the outer roots.
std::optional<RuleError> checkNestedRoots(const std::vector<Rule>& rules,
                                          const std::vector<std::optional<CanonicalPath>>& roots) {
    // Only the matcher's name filter is used: nothing is read from disk here.
    std::unordered_map<CanonicalPath, std::vector<std::size_t>> outersByRoot;
    for (std::size_t a = 0; a < rules.size(); ++a) {
        // A pattern root has no single folder to be looked up by, so it is never an outer root
        // here; one that parses can still be an inner one. Several rules may share a root, hence
        // the list of indexes.
        if (!rules[a].rootIsPattern() && roots[a]) outersByRoot[*roots[a]].push_back(a);
    }
    std::optional<std::pair<std::size_t, std::size_t>> first;
    for (std::size_t b = 0; b < rules.size(); ++b) {
        if (!roots[b]) continue;
        const auto parent = roots[b]->parent();
        const auto name = roots[b]->lastComponent();
        if (!parent || !name) continue;
        const auto outers = outersByRoot.find(*parent);
        if (outers == outersByRoot.end()) continue;
        for (const std::size_t a : outers->second) {
            // Inner roots are visited in rule order, but the smallest pair of outer and inner
            // index is kept. If rule 0 lies in rule 2 and rule 3 in rule 1, (2, 0) is met first
            // and (1, 3) replaces it, so the error names rules 1 and 3.
            if (a != b && RuleMatcher::accepts(*name, rules[a]) && (!first || std::pair(a, b) < *first))
                first = std::pair(a, b);
        }
    }
    if (first) return RuleError::nestedRootNotExcluded(rules[first->first].id, rules[first->second].id);
    return std::nullopt;
}

} // namespace

std::expected<std::vector<Rule>, RuleError> RuleSet::loadBundled(const std::optional<RuleBundle>& bundle) {
    // A packaging slip leaves the program without rules, not without a start.
    if (!bundle)
        return std::unexpected(RuleError::unreadable(std::string(RuleBundle::bundleName),
                                                     "unable to find bundle named SorvaneKit_Rules"));
    const auto folder = bundle->resource("rules");
    if (!folder)
        return std::unexpected(RuleError::unreadable("rules", "rules directory missing from bundle"));
    return load(*folder);
}

std::expected<std::vector<Rule>, RuleError> RuleSet::load(const fs::path& folder) {
    const auto listing = RealFileSystem().listDirectory(folder.string());
    if (!listing)
        return std::unexpected(
            RuleError::unreadable(folder.string(), errorText(listing.error().errorNumber)));

    std::vector<std::string> names;
    for (const std::string& name : *listing) {
        if (hasJsonExtension(name)) names.push_back(name);
    }
    // The order of a directory listing is not fixed, and the rules keep the order of their files,
    // so sorting the names is what makes the rule order repeatable.
    sortNames(names);

    std::vector<Rule> rules;
    for (const std::string& name : names) {
        const auto content = readWhole(folder / name);
        if (!content) return std::unexpected(RuleError::unreadable(name, errorText(content.error())));
        RuleFile file;
        try {
            // Malformed JSON and well-formed JSON that the library refuses to convert both throw
            // from this line and end as `unreadable`.
            file = nlohmann::json::parse(*content).get<RuleFile>();
        } catch (const nlohmann::json::exception& error) {
            return std::unexpected(RuleError::unreadable(name, error.what()));
        }
        // The version is looked at only after the whole file was converted, so a file of another
        // version that cannot be converted is reported as unreadable, not as unsupported.
        if (file.version != 1) return std::unexpected(RuleError::unsupportedVersion(name, file.version));
        for (Rule& rule : file.rules) rules.push_back(std::move(rule));
    }
    return rules;
}

std::expected<RuleSet, RuleError> RuleSet::init(std::string_view home, std::vector<Rule> rules,
                                                PathPlatform platform) {
    const auto policy = PathPolicy::forHome(home, platform);
    if (!policy) return std::unexpected(RuleError::invalidRoot(std::string(home)));

    std::unordered_set<std::string> ids;
    for (const Rule& rule : rules) {
        // Canonically equivalent spellings are one id.
        if (!ids.insert(unicode::nfc(rule.id)).second)
            return std::unexpected(RuleError::duplicateID(rule.id));
        if (rule.defaultSelected && rule.safety == SafetyLevel::informational) {
            return std::unexpected(RuleError::informationalPreselected(rule.id));
        }
        if (rule.defaultSelected && rule.safety == SafetyLevel::reviewable) {
            return std::unexpected(RuleError::reviewablePreselected(rule.id));
        }
        // The matcher lists only a root's direct children, so no other depth could be carried out.
        if (rule.match.depth != 1) return std::unexpected(RuleError::unsupportedDepth(rule.id));
    }
    std::vector<std::optional<CanonicalPath>> roots;
    roots.reserve(rules.size());
    for (const Rule& rule : rules) {
        // A root that does not parse still takes a slot, an empty one, to keep the indexes in step
        // with the rules. checkRoot refuses it at once if the root is fixed, so only pattern roots
        // can have empty slots when the nested roots are checked.
        roots.push_back(canonicalRoot(rule, home, platform));
        if (auto error = checkRoot(rule, roots.back(), *policy, platform)) return std::unexpected(*std::move(error));
    }
    if (auto error = checkNestedRoots(rules, roots)) return std::unexpected(*std::move(error));
    return RuleSet{std::move(rules)};
}

namespace {

RuleSet validatedOrEmpty(std::string_view home, std::expected<std::vector<Rule>, RuleError> loaded,
                         const fs::path& folder, const std::function<void(const std::string&)>& report) {
    // A load error is put into the result type of init, so that both kinds of failure leave
    // through the one branch below.
    auto validated = loaded ? RuleSet::init(home, *std::move(loaded)) : std::unexpected(loaded.error());
    if (!validated) {
        if (report) report("rules disabled (" + folder.string() + "): " + validated.error().description());
        return {};
    }
    return *std::move(validated);
}

} // namespace

RuleSet RuleSet::loadForApplication(std::string_view home, const std::function<void(const std::string&)>& report,
                                    const std::optional<RuleBundle>& bundle) {
    // Serves the report line only; the rules themselves are read through the bundle. Without a
    // bundle its name takes the place of the path.
    const fs::path folder = bundle ? bundle->location() / "rules" : fs::path(RuleBundle::bundleName);
    return validatedOrEmpty(home, loadBundled(bundle), folder, report);
}

RuleSet RuleSet::loadForApplication(std::string_view home, const fs::path& folder,
                                    const std::function<void(const std::string&)>& report) {
    return validatedOrEmpty(home, load(folder), folder, report);
}

std::vector<CanonicalPath> RuleSet::fixedRoots(std::string_view home) const {
    std::vector<CanonicalPath> roots;
    for (const Rule& rule : rules) {
        if (rule.rootIsPattern()) continue;
        // The set keeps no parsed roots, so they are parsed anew for the home given here, by the
        // host's path conventions even if init was given another platform.
        if (auto root = canonicalRoot(rule, home, kHostPathPlatform)) roots.push_back(*std::move(root));
    }
    return roots;
}

} // namespace sorvane
