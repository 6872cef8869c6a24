#pragma once

#include <array>
#include <cstddef>
#include <expected>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/PathPlatform.hpp"
#include "core/RawEnum.hpp"

namespace sorvane {

// An absolute path parsed once into components; every path-safety decision compares these.
// Components are the caller's bytes (a Linux name need not be UTF-8); equality, hashing and containment
// use the comparison key, computed once when the path is made.
class CanonicalPath {
public:
    enum class ParseError { empty, relative, containsNUL, dotComponent };

    // The root.
    CanonicalPath() = default;
    // Components taken as they are, without checks; the key is computed from them.
    explicit CanonicalPath(std::vector<std::string> components, PathPlatform platform = kHostPathPlatform);

    // The only way from a text to a path. Refuses rather than folds "." and "..".
    static std::expected<CanonicalPath, ParseError> parse(std::string_view text,
                                                          PathPlatform platform = kHostPathPlatform);

    [[nodiscard]] const std::vector<std::string>& components() const { return components_; }
    // Per component: NFC; on macOS then lower-cased. A component that is not UTF-8 keys as its bytes, so
    // two different undecodable names never compare equal.
    [[nodiscard]] const std::vector<std::string>& comparisonKey() const { return key_; }
    // Per component: NFC and lower-cased on every platform. Only for checks that a looser match makes
    // stricter (deny lists); never for deciding that a path lies inside an allowed place.
    [[nodiscard]] std::vector<std::string> foldedKey() const;
    [[nodiscard]] PathPlatform platform() const { return platform_; }

    // "/" followed by the components joined with "/"; the root is "/".
    [[nodiscard]] std::string description() const;
    [[nodiscard]] std::string text() const { return description(); }

    [[nodiscard]] bool isRoot() const { return components_.empty(); }
    [[nodiscard]] std::optional<std::string> lastComponent() const;
    [[nodiscard]] std::optional<CanonicalPath> parent() const;
    // One more component, taken as given: callers pass single names from directory listings.
    [[nodiscard]] CanonicalPath appending(std::string component) const;
    // The root, then every longer prefix, ending with this path.
    [[nodiscard]] std::vector<CanonicalPath> prefixes() const;

    // Equal to `other` or below it.
    [[nodiscard]] bool isWithin(const CanonicalPath& other) const;
    // Below `other`, not equal to it.
    [[nodiscard]] bool isStrictlyWithin(const CanonicalPath& other) const;

    friend bool operator==(const CanonicalPath& a, const CanonicalPath& b) { return a.key_ == b.key_; }

private:
    std::vector<std::string> components_;
    std::vector<std::string> key_;
    PathPlatform platform_ = kHostPathPlatform;
};

std::ostream& operator<<(std::ostream& out, const CanonicalPath& path);

template <> struct EnumTraits<CanonicalPath::ParseError> {
    static constexpr std::array<std::string_view, 4> names{"empty", "relative", "containsNUL",
                                                           "dotComponent"};
};

} // namespace sorvane

template <> struct std::hash<sorvane::CanonicalPath> {
    std::size_t operator()(const sorvane::CanonicalPath& path) const noexcept;
};
