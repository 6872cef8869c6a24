#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "core/Category.hpp"
#include "core/UserDirs.hpp"

namespace sorvane {

// One kind of junk or privacy trace: where to look, which of the root's entries to take, how safe the
// removal is and what to show. Rules are data read from the rule files; the engine carries
// `skipIfAppRunning` and `owner` for the scanner without reading them.
struct Rule {
    struct Match {
        std::int64_t depth = 1; // only 1 (the root's direct children) passes validation
        std::vector<std::string> exclude;
        std::optional<std::vector<std::string>> include; // present but empty takes nothing
        std::optional<std::int64_t> minAgeDays;

        friend bool operator==(const Match&, const Match&) = default;
    };

    struct LocalizedText {
        std::string title;
        std::string explanation;

        friend bool operator==(const LocalizedText&, const LocalizedText&) = default;
    };

    std::string id;
    Category category = Category::userCaches;
    std::string title;
    std::string explanation;
    // "/…", "~" or "~/…"; "{uid}" stands for the numeric user id. A "*", "?" or "[" makes it a pattern root.
    std::string root;
    Match match;
    SafetyLevel safety = SafetyLevel::regenerable;
    bool skipIfAppRunning = false;
    bool defaultSelected = false;
    bool requiresHelper = false;
    std::optional<std::string> owner;
    std::optional<std::map<std::string, LocalizedText>> localized;
    // The other names the owner runs under ("firefox-esr", "firefox-bin", its Flatpak identifier…): one
    // browser is packaged under several, and its traces are held back whichever of them runs. Only with
    // an owner.
    std::vector<std::string> ownerAliases;

    friend bool operator==(const Rule&, const Rule&) = default;

    // The text for a language code ("en", "zh-Hans"), falling back to the default-language text.
    // Codes compare case-sensitively, by canonical equivalence.
    [[nodiscard]] const std::string& localizedTitle(std::string_view languageCode) const;
    [[nodiscard]] const std::string& localizedExplanation(std::string_view languageCode) const;

    // The root with "~" or a leading "~/" replaced by `home` and every "{uid}" by `uid`; neither
    // canonicalised nor glob-expanded.
    [[nodiscard]] std::string expandedRoot(std::string_view home, std::uint32_t uid) const;
    // The same, with a root in one of the user's own folders by its English name ("~/Downloads/…") taken
    // to the folder the desktop names (`folders`), when that folder lies inside `home`.
    [[nodiscard]] std::string expandedRoot(std::string_view home, std::uint32_t uid,
                                           const UserDirs& folders) const;

    [[nodiscard]] bool rootIsPattern() const;

    // The owner and its aliases; empty without an owner.
    [[nodiscard]] std::vector<std::string> ownerNames() const;

private:
    [[nodiscard]] const LocalizedText* localizedEntry(std::string_view languageCode) const;
};

// A rule file: format version (1) and its rules in file order.
struct RuleFile {
    std::int64_t version = 1;
    std::vector<Rule> rules;

    friend bool operator==(const RuleFile&, const RuleFile&) = default;
};

// True when a root text holds a glob character.
bool isPatternRoot(std::string_view root);

// Decoding is strict: every required key present with its JSON type (null is not a value), integers
// whole, raw enumeration texts exact; absent or null optionals decode as absent; unknown keys are ignored.
// Failures throw nlohmann::json exceptions whose text names the offending key.
void to_json(nlohmann::json& j, const Rule::Match& match);
void from_json(const nlohmann::json& j, Rule::Match& match);
void to_json(nlohmann::json& j, const Rule::LocalizedText& text);
void from_json(const nlohmann::json& j, Rule::LocalizedText& text);
void to_json(nlohmann::json& j, const Rule& rule);
void from_json(const nlohmann::json& j, Rule& rule);
void to_json(nlohmann::json& j, const RuleFile& file);
void from_json(const nlohmann::json& j, RuleFile& file);

} // namespace sorvane
