/*
 * Turns the text of an absolute path into components plus a comparison key, and answers
 * containment and equality from the key alone. Text enters through parse, which rejects, splits
 * and rewrites macOS spellings before the constructor derives one key entry per component. The
 * methods that shorten or extend a path change both vectors in step, so components_ and key_ keep
 * equal lengths and matching indexes, and no component is keyed twice.
 */
#include "core/CanonicalPath.hpp"

#include <algorithm>
#include <ostream>
#include <ranges>
#include <utility>

#include "core/Unicode.hpp"

namespace sorvane {

namespace {

bool isAscii(std::string_view text) {
    return std::ranges::all_of(text, [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

std::string asciiLowered(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

// ASCII is its own NFC form, so most names skip ICU.
std::string normalised(const std::string& component) {
    if (isAscii(component) || !unicode::isWellFormed(component))
        return component;
    return unicode::nfc(component);
}

// ASCII or malformed text only has A to Z lowered, with its other bytes kept, since Unicode
// mapping needs well-formed input.
std::string folded(const std::string& component) {
    if (isAscii(component) || !unicode::isWellFormed(component))
        return asciiLowered(component);
    // Lower-casing can leave a text that is not composed (a capital I with dot becomes i and a combining
    // dot).
    return unicode::nfc(unicode::lowercased(unicode::nfc(component)));
}

// Here the platform decides what equality means: "Foo" and "foo" share a key on macOS and differ
// elsewhere.
std::string keyOf(const std::string& component, PathPlatform platform) {
    return platform == PathPlatform::macOS ? folded(component) : normalised(component);
}

struct Alias {
    std::string_view name;
    std::array<std::string_view, 2> replacement;
};

// Names are matched against a folded first component, so they must be written in lower case.
constexpr std::array<Alias, 3> kMacAliases{{
    {"tmp", {"private", "tmp"}},
    {"var", {"private", "var"}},
    {"etc", {"private", "etc"}},
}};

constexpr std::array<std::string_view, 3> kMacDataVolumePrefix{"system", "volumes", "data"};

} // namespace

CanonicalPath::CanonicalPath(std::vector<std::string> components, PathPlatform platform)
    : components_(std::move(components)), platform_(platform) {
    // The parameter has been moved from by now, so the keys are read from the member.
    key_.reserve(components_.size());
    for (const auto& component : components_)
        key_.push_back(keyOf(component, platform_));
}

std::expected<CanonicalPath, CanonicalPath::ParseError> CanonicalPath::parse(std::string_view text,
                                                                             PathPlatform platform) {
    if (text.empty())
        return std::unexpected(ParseError::empty);
    if (text.find('\0') != std::string_view::npos)
        return std::unexpected(ParseError::containsNUL);
    // Reading front() relies on the empty text having been turned away above.
    if (text.front() != '/')
        return std::unexpected(ParseError::relative);

    std::vector<std::string> pieces;
    std::size_t start = 0;
    // Empty pieces are dropped, so repeated and trailing slashes vanish: "/a//b/" gives "a" and
    // "b", and "/" gives no pieces, which is the root. When no slash is left, end becomes the
    // text's size and start then passes it, which ends the loop.
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find('/', start), text.size());
        if (end > start)
            pieces.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    // Only exact matches are refused; a name such as "..." or ".git" passes.
    if (std::ranges::any_of(pieces, [](const std::string& piece) { return piece == "." || piece == ".."; })) {
        return std::unexpected(ParseError::dotComponent);
    }

    // The data volume prefix goes first, so that an alias behind it is still seen:
    // "/System/Volumes/Data/tmp/x" becomes "/tmp/x" and then "/private/tmp/x".
    if (platform == PathPlatform::macOS) {
        if (pieces.size() >= 3 && std::ranges::equal(pieces | std::views::take(3), kMacDataVolumePrefix,
                                                     [](const std::string& piece, std::string_view prefix) {
                                                         return folded(piece) == prefix;
                                                     })) {
            pieces.erase(pieces.begin(), pieces.begin() + 3);
        }
        // The prefix alone leaves no pieces, and front() needs one.
        if (!pieces.empty()) {
            const std::string first = folded(pieces.front());
            for (const auto& alias : kMacAliases) {
                if (first != alias.name)
                    continue;
                // The alias takes the table's spelling, so "/TMP" yields "private" and "tmp". Only
                // the first component is looked at, which leaves "/private/tmp" unchanged.
                pieces.front() = alias.replacement[1];
                pieces.insert(pieces.begin(), std::string(alias.replacement[0]));
                break;
            }
        }
    }
    return CanonicalPath(std::move(pieces), platform);
}

// Starts from the stored key, not the raw components, so on macOS the entries have been folded
// once already.
std::vector<std::string> CanonicalPath::foldedKey() const {
    std::vector<std::string> result;
    result.reserve(key_.size());
    for (const auto& entry : key_)
        result.push_back(folded(entry));
    return result;
}

std::string CanonicalPath::description() const {
    if (components_.empty())
        return "/";
    std::string result;
    for (const auto& component : components_) {
        result += '/';
        result += component;
    }
    return result;
}

std::optional<std::string> CanonicalPath::lastComponent() const {
    if (components_.empty())
        return std::nullopt;
    return components_.back();
}

std::optional<CanonicalPath> CanonicalPath::parent() const {
    if (components_.empty())
        return std::nullopt;
    // Key entries depend on their own component alone, so they can be copied without computing
    // them again.
    CanonicalPath result;
    result.platform_ = platform_;
    result.components_.assign(components_.begin(), components_.end() - 1);
    result.key_.assign(key_.begin(), key_.end() - 1);
    return result;
}

CanonicalPath CanonicalPath::appending(std::string component) const {
    CanonicalPath result = *this;
    // The key must be taken before the next line moves the component away.
    result.key_.push_back(keyOf(component, platform_));
    result.components_.push_back(std::move(component));
    return result;
}

// For "/a/b" this gives "/", "/a" and "/a/b", one more entry than there are components.
std::vector<CanonicalPath> CanonicalPath::prefixes() const {
    std::vector<CanonicalPath> result;
    result.reserve(components_.size() + 1);
    CanonicalPath prefix;
    prefix.platform_ = platform_;
    result.push_back(prefix);
    for (std::size_t i = 0; i < components_.size(); ++i) {
        prefix.components_.push_back(components_[i]);
        prefix.key_.push_back(key_[i]);
        result.push_back(prefix);
    }
    return result;
}

// The size test must come first, because std::equal reads as many entries of key_ as other has.
// Whole components are compared, so "/a/bc" is not within "/a/b".
bool CanonicalPath::isWithin(const CanonicalPath& other) const {
    return other.key_.size() <= key_.size() && std::equal(other.key_.begin(), other.key_.end(), key_.begin());
}

bool CanonicalPath::isStrictlyWithin(const CanonicalPath& other) const {
    return other.key_.size() < key_.size() && isWithin(other);
}

std::ostream& operator<<(std::ostream& out, const CanonicalPath& path) {
    return out << path.description();
}

} // namespace sorvane

// Hashes the same key that equality compares, so equal paths hash alike even when their spelling
// differs. Each step mixes in the seed so far, which makes the order of components count.
std::size_t std::hash<sorvane::CanonicalPath>::operator()(const sorvane::CanonicalPath& path) const noexcept {
    const auto& key = path.comparisonKey();
    std::size_t seed = std::hash<std::size_t>{}(key.size());
    for (const auto& entry : key) {
        seed ^= std::hash<std::string>{}(entry) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
    }
    return seed;
}
