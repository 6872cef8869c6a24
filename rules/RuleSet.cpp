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
            const int error = errno;
            ::close(fd);
            return std::unexpected(error);
        }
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

std::optional<RuleError> checkRoot(const Rule& rule, std::string_view home, const PathPolicy& policy,
                                   PathPlatform platform) {
    if (rule.rootIsPattern()) {
        // Pattern roots are reviewed forms; they are neither canonicalised nor compared with the policy.
        if (!patternRootsOf(platform).accepts(rule.root)) return RuleError::invalidRoot(rule.id);
        return std::nullopt;
    }
    const auto root = canonicalRoot(rule, home, platform);
    if (!root) return RuleError::invalidRoot(rule.id);
    // The matcher takes exactly the root's direct children, so a denied child would be offered as an item.
    for (const CanonicalPath& denied : policy.deniedPaths) {
        const auto parent = denied.parent();
        if (parent && *parent == *root) return RuleError::rootIsDenied(rule.id, denied.text());
    }
    return std::nullopt;
}

std::optional<RuleError> checkNestedRoots(const std::vector<Rule>& rules, std::string_view home,
                                          PathPlatform platform) {
    // Only the matcher's name filter is used: nothing is read from disk here.
    for (std::size_t a = 0; a < rules.size(); ++a) {
        const Rule& outer = rules[a];
        if (outer.rootIsPattern()) continue;
        const auto outerRoot = canonicalRoot(outer, home, platform);
        if (!outerRoot) continue;
        for (std::size_t b = 0; b < rules.size(); ++b) {
            if (b == a) continue;
            const Rule& inner = rules[b];
            const auto innerRoot = canonicalRoot(inner, home, platform);
            if (!innerRoot) continue;
            const auto parent = innerRoot->parent();
            const auto name = innerRoot->lastComponent();
            if (parent && *parent == *outerRoot && name && RuleMatcher::accepts(*name, outer)) {
                return RuleError::nestedRootNotExcluded(outer.id, inner.id);
            }
        }
    }
    return std::nullopt;
}

} // namespace

std::expected<std::vector<Rule>, RuleError> RuleSet::loadBundled() {
    const auto folder = ruleBundle().resource("rules");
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
    sortNames(names);

    std::vector<Rule> rules;
    for (const std::string& name : names) {
        const auto content = readWhole(folder / name);
        if (!content) return std::unexpected(RuleError::unreadable(name, errorText(content.error())));
        RuleFile file;
        try {
            file = nlohmann::json::parse(*content).get<RuleFile>();
        } catch (const nlohmann::json::exception& error) {
            return std::unexpected(RuleError::unreadable(name, error.what()));
        }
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
        if (rule.match.depth != 1) return std::unexpected(RuleError::unsupportedDepth(rule.id));
        if (auto error = checkRoot(rule, home, *policy, platform)) return std::unexpected(*std::move(error));
    }
    if (auto error = checkNestedRoots(rules, home, platform)) return std::unexpected(*std::move(error));
    return RuleSet{std::move(rules)};
}

namespace {

RuleSet validatedOrEmpty(std::string_view home, std::expected<std::vector<Rule>, RuleError> loaded,
                         const fs::path& folder, const std::function<void(const std::string&)>& report) {
    auto validated = loaded ? RuleSet::init(home, *std::move(loaded)) : std::unexpected(loaded.error());
    if (!validated) {
        if (report) report("rules disabled (" + folder.string() + "): " + validated.error().description());
        return {};
    }
    return *std::move(validated);
}

} // namespace

RuleSet RuleSet::loadForApplication(std::string_view home,
                                    const std::function<void(const std::string&)>& report) {
    return validatedOrEmpty(home, loadBundled(), ruleBundle().location() / "rules", report);
}

RuleSet RuleSet::loadForApplication(std::string_view home, const fs::path& folder,
                                    const std::function<void(const std::string&)>& report) {
    return validatedOrEmpty(home, load(folder), folder, report);
}

std::vector<CanonicalPath> RuleSet::fixedRoots(std::string_view home) const {
    std::vector<CanonicalPath> roots;
    for (const Rule& rule : rules) {
        if (rule.rootIsPattern()) continue;
        if (auto root = canonicalRoot(rule, home, kHostPathPlatform)) roots.push_back(*std::move(root));
    }
    return roots;
}

} // namespace sorvane
