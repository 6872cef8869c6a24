/*
 * Turns JSON rule files into `Rule` values and back, and derives a loaded rule's display text,
 * real root and owner names. Decoding descends from the file to each rule and its nested objects,
 * handing down a `where` path that grows on the way; the first problem throws through `fail` and
 * ends the whole decode. The `from_json` overloads assign only a completely decoded value, so a
 * failure leaves the target as it was. Encoding leaves out unset optionals, which decoding reads
 * back as unset.
 */
#include "rules/Rule.hpp"

#include <cmath>
#include <limits>
#include <utility>

#include <nlohmann/json.hpp>

#include "core/RawEnum.hpp"
#include "core/Unicode.hpp"

namespace sorvane {

using nlohmann::json;

namespace {

// Decoding with the place of each value in the file ("rules[2].match.depth"), so that a broken
// installation can be found from the one line that reports it.
[[noreturn]] void fail(const json& at, const std::string& where, const std::string& problem) {
    // 302 is the library's number for a value of the wrong type. Missing keys, unknown texts and
    // numbers out of range use it too, so callers see a single exception type for every problem
    // found here.
    throw json::type_error::create(302, where + ": " + problem, &at);
}

// An empty `where` is the top of the file and gets no leading dot: "version" there, but
// "rules[2].match" and "depth" give "rules[2].match.depth".
std::string member(const std::string& where, std::string_view key) {
    return where.empty() ? std::string(key) : where + "." + std::string(key);
}

// Has to run before any key is looked up: `find` on a non-object merely returns the end, and the
// error would then blame a missing key instead of the wrong type.
const json& objectAt(const json& j, const std::string& where) {
    if (!j.is_object())
        fail(j, where.empty() ? "value" : where, std::string("expected an object, found ") + j.type_name());
    return j;
}

// A present, non-null value of a required key.
const json& required(const json& object, const std::string& where, std::string_view key) {
    const auto found = object.find(key);
    if (found == object.end()) fail(object, member(where, key), "required key is missing");
    if (found->is_null()) fail(*found, member(where, key), "required key is null");
    return *found;
}

// Absent and null alike mean "no value".
const json* optional(const json& object, std::string_view key) {
    // The returned pointer refers into the parsed document and is valid only while that document
    // lives unchanged.
    const auto found = object.find(key);
    if (found == object.end() || found->is_null()) return nullptr;
    return &*found;
}

std::string stringValue(const json& j, const std::string& where) {
    if (!j.is_string()) fail(j, where, std::string("expected a string, found ") + j.type_name());
    return j.get<std::string>();
}

bool boolValue(const json& j, const std::string& where) {
    if (!j.is_boolean()) fail(j, where, std::string("expected a boolean, found ") + j.type_name());
    return j.get<bool>();
}

// A whole number that fits in 64 signed bits; 2.0 is whole, 1.5 is not.
std::int64_t integerValue(const json& j, const std::string& where) {
    // The library counts unsigned numbers as integers too, hence the second test. Without it 2^63,
    // stored as unsigned, would be converted here to a negative number instead of being refused
    // below.
    if (j.is_number_integer() && !j.is_number_unsigned()) return j.get<std::int64_t>();
    if (j.is_number_unsigned()) {
        const auto value = j.get<std::uint64_t>();
        if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            fail(j, where, "number " + j.dump() + " does not fit in a 64-bit integer");
        }
        return static_cast<std::int64_t>(value);
    }
    if (j.is_number_float()) {
        const double value = j.get<double>();
        // 2^63 is the first double beyond the range; -2^63 itself fits.
        constexpr double limit = 9223372036854775808.0;
        // An infinity equals its own truncation, so the whole-number test alone would let it
        // through.
        if (!std::isfinite(value) || std::trunc(value) != value) {
            fail(j, where, "number " + j.dump() + " is not a whole number");
        }
        if (value >= limit || value < -limit)
            fail(j, where, "number " + j.dump() + " does not fit in a 64-bit integer");
        // Reached only after the range test, because casting a double outside the target's range
        // is undefined behaviour.
        return static_cast<std::int64_t>(value);
    }
    fail(j, where, std::string("expected an integer, found ") + j.type_name());
}

std::vector<std::string> stringList(const json& j, const std::string& where) {
    if (!j.is_array()) fail(j, where, std::string("expected an array of strings, found ") + j.type_name());
    std::vector<std::string> values;
    values.reserve(j.size());
    // The index joins the path, so a number in second place is reported as
    // "rules[0].match.exclude[1]". An empty array gives an empty list, not an error.
    for (std::size_t i = 0; i < j.size(); ++i)
        values.push_back(stringValue(j[i], where + "[" + std::to_string(i) + "]"));
    return values;
}

// A non-string fails as a wrong type before the lookup; a string that matches no enumerator is
// quoted in the message.
template <RawEnum E> E enumValue(const json& j, const std::string& where) {
    const std::string text = stringValue(j, where);
    const auto value = fromRaw<E>(text);
    if (!value) fail(j, where, "\"" + text + "\" is not a known value");
    return *value;
}

// Both texts are required, so a translation cannot supply a title and silently leave the
// explanation in the default language.
Rule::LocalizedText decodeLocalizedText(const json& j, const std::string& where) {
    objectAt(j, where);
    return {stringValue(required(j, where, "title"), member(where, "title")),
            stringValue(required(j, where, "explanation"), member(where, "explanation"))};
}

Rule::Match decodeMatch(const json& j, const std::string& where) {
    objectAt(j, where);
    Rule::Match match;
    // Only the JSON type and the 64-bit range are checked at this point; a depth of 5 decodes
    // without complaint.
    match.depth = integerValue(required(j, where, "depth"), member(where, "depth"));
    match.exclude = stringList(required(j, where, "exclude"), member(where, "exclude"));
    // Absent or null leaves `include` unset, while `[]` sets an empty list. The two must stay
    // distinct, since an empty list takes nothing.
    if (const json* include = optional(j, "include"))
        match.include = stringList(*include, member(where, "include"));
    if (const json* age = optional(j, "minAgeDays"))
        match.minAgeDays = integerValue(*age, member(where, "minAgeDays"));
    return match;
}

Rule decodeRule(const json& j, const std::string& where) {
    objectAt(j, where);
    // `text` and `flag` use one key for both the lookup and the error path, so the two cannot
    // drift apart.
    const auto text = [&](std::string_view key) {
        return stringValue(required(j, where, key), member(where, key));
    };
    const auto flag = [&](std::string_view key) {
        return boolValue(required(j, where, key), member(where, key));
    };
    // The order of the reads below decides which problem is reported when a rule has several.
    Rule rule;
    rule.id = text("id");
    rule.category = enumValue<Category>(required(j, where, "category"), member(where, "category"));
    rule.title = text("title");
    rule.explanation = text("explanation");
    rule.root = text("root");
    rule.match = decodeMatch(required(j, where, "match"), member(where, "match"));
    rule.safety = enumValue<SafetyLevel>(required(j, where, "safety"), member(where, "safety"));
    rule.skipIfAppRunning = flag("skipIfAppRunning");
    rule.defaultSelected = flag("defaultSelected");
    rule.requiresHelper = flag("requiresHelper");
    if (const json* owner = optional(j, "owner")) rule.owner = stringValue(*owner, member(where, "owner"));
    // The owner must already be decoded here. Without one even an empty alias array is refused,
    // whereas a null counts as absent.
    if (const json* aliases = optional(j, "ownerAliases")) {
        const std::string at = member(where, "ownerAliases");
        if (!rule.owner) fail(*aliases, at, "aliases without an owner");
        rule.ownerAliases = stringList(*aliases, at);
    }
    if (const json* localized = optional(j, "localized")) {
        const std::string at = member(where, "localized");
        objectAt(*localized, at);
        std::map<std::string, Rule::LocalizedText> texts;
        // Language codes are free text, so they are quoted in the path:
        // rules[2].localized["zh-Hans"].title.
        for (const auto& [code, value] : localized->items()) {
            texts.emplace(code, decodeLocalizedText(value, at + "[\"" + code + "\"]"));
        }
        rule.localized = std::move(texts);
    }
    return rule;
}

} // namespace

// "{uid}" holds none of these characters, so a root with only that placeholder is not a pattern.
bool isPatternRoot(std::string_view root) {
    return root.find_first_of("*?[") != std::string_view::npos;
}

const Rule::LocalizedText* Rule::localizedEntry(std::string_view languageCode) const {
    if (!localized || localized->empty()) return nullptr;
    // The exact lookup comes first and spares the normalising scan below when the code is spelled
    // as in the file.
    if (const auto exact = localized->find(std::string(languageCode)); exact != localized->end()) {
        return &exact->second;
    }
    // Canonically equivalent spellings of one code are one code.
    const std::string wanted = unicode::nfc(languageCode);
    // Map keys are kept as written, so each is normalised for the comparison. If several are
    // equivalent, the first in map order wins. A longer code does not fall back to a shorter one:
    // "zh-Hans-CN" does not find "zh-Hans".
    for (const auto& [code, text] : *localized) {
        if (unicode::nfc(code) == wanted) return &text;
    }
    return nullptr;
}

// The reference points into this rule, so it must not be used after the rule is changed or
// destroyed.
const std::string& Rule::localizedTitle(std::string_view languageCode) const {
    const LocalizedText* entry = localizedEntry(languageCode);
    return entry ? entry->title : title;
}

const std::string& Rule::localizedExplanation(std::string_view languageCode) const {
    const LocalizedText* entry = localizedEntry(languageCode);
    return entry ? entry->explanation : explanation;
}

// Pass `home` without a trailing slash, because the root's own slash is kept: "/home/ana" and
// "~/.cache" give "/home/ana/.cache". A root such as "~other/x" is left alone.
std::string Rule::expandedRoot(std::string_view home, std::uint32_t uid) const {
    std::string result;
    if (root == "~") {
        result = home;
    } else if (root.starts_with("~/")) {
        result = std::string(home) + root.substr(1);
    } else {
        result = root;
    }
    static constexpr std::string_view placeholder = "{uid}";
    const std::string number = std::to_string(uid);
    // Each search resumes behind the number just inserted. With uid 1000, "/run/user/{uid}/x"
    // becomes "/run/user/1000/x".
    for (std::size_t at = result.find(placeholder); at != std::string::npos;
         at = result.find(placeholder, at + number.size())) {
        result.replace(at, placeholder.size(), number);
    }
    return result;
}

std::string Rule::expandedRoot(std::string_view home, std::uint32_t uid, const UserDirs& folders) const {
    static constexpr std::pair<std::string_view, std::string UserDirs::*> englishNames[] = {
        {"Desktop", &UserDirs::desktop},     {"Documents", &UserDirs::documents},
        {"Downloads", &UserDirs::downloads}, {"Music", &UserDirs::music},
        {"Pictures", &UserDirs::pictures},   {"Public", &UserDirs::publicShare},
        {"Templates", &UserDirs::templates}, {"Videos", &UserDirs::videos},
    };
    std::string expanded = expandedRoot(home, uid);
    // Taken from the unexpanded root. It stays empty for a root outside "~/", and then no English
    // name matches.
    const std::string_view relative =
        root.starts_with("~/") ? std::string_view(root).substr(2) : std::string_view();
    for (const auto& [english, member] : englishNames) {
        // The name must be the whole first piece: "Downloads" and "Downloads/old" match,
        // "Downloads-old" does not.
        if (relative != english && !relative.starts_with(std::string(english) + "/")) continue;
        // An empty path, or the home folder itself, fails the test below, and the English path is
        // kept.
        const std::string& folder = folders.*member;
        // The user's file may name any place; only a folder of their own stands in for the English one.
        if (!folder.starts_with(std::string(home) + "/")) break;
        // Swaps the slash and English name that follow `home`. For "/home/ana" and
        // "~/Downloads/old", the 10 characters from position 9 give way to "/Descargas", making
        // "/home/ana/Descargas/old".
        expanded.replace(home.size(), english.size() + 1, folder.substr(home.size()));
        break;
    }
    return expanded;
}

bool Rule::rootIsPattern() const {
    return isPatternRoot(root);
}

std::vector<std::string> Rule::ownerNames() const {
    if (!owner) return {};
    std::vector<std::string> names{*owner};
    names.insert(names.end(), ownerAliases.begin(), ownerAliases.end());
    return names;
}

void to_json(json& j, const Rule::Match& match) {
    j = json{{"depth", match.depth}, {"exclude", match.exclude}};
    // A set but empty list is still written, as `[]`, so it does not come back as unset.
    if (match.include) j["include"] = *match.include;
    if (match.minAgeDays) j["minAgeDays"] = *match.minAgeDays;
}

// The surrounding rule is unknown here, so error paths start at "match", as in "match.depth".
void from_json(const json& j, Rule::Match& match) {
    match = decodeMatch(j, "match");
}

void to_json(json& j, const Rule::LocalizedText& text) {
    j = json{{"title", text.title}, {"explanation", text.explanation}};
}

void from_json(const json& j, Rule::LocalizedText& text) {
    text = decodeLocalizedText(j, "localized text");
}

void to_json(json& j, const Rule& rule) {
    j = json{{"id", rule.id},
             {"category", rule.category},
             {"title", rule.title},
             {"explanation", rule.explanation},
             {"root", rule.root},
             {"match", rule.match},
             {"safety", rule.safety},
             {"skipIfAppRunning", rule.skipIfAppRunning},
             {"defaultSelected", rule.defaultSelected},
             {"requiresHelper", rule.requiresHelper}};
    if (rule.owner) j["owner"] = *rule.owner;
    // An empty list must be left out: written as `[]` for a rule without an owner, it would be
    // refused on decoding.
    if (!rule.ownerAliases.empty()) j["ownerAliases"] = rule.ownerAliases;
    if (rule.localized) j["localized"] = *rule.localized;
}

void from_json(const json& j, Rule& rule) {
    rule = decodeRule(j, "rule");
}

void to_json(json& j, const RuleFile& file) {
    j = json{{"version", file.version}, {"rules", file.rules}};
}

void from_json(const json& j, RuleFile& file) {
    objectAt(j, "file");
    RuleFile decoded;
    // The empty `where` keeps the path a plain "version". Any 64-bit integer is accepted here, not
    // just 1.
    decoded.version = integerValue(required(j, "", "version"), "version");
    const json& rules = required(j, "", "rules");
    if (!rules.is_array())
        fail(rules, "rules", std::string("expected an array of rules, found ") + rules.type_name());
    decoded.rules.reserve(rules.size());
    // One broken rule throws out of the loop, so a file is decoded whole or not at all.
    for (std::size_t i = 0; i < rules.size(); ++i) {
        decoded.rules.push_back(decodeRule(rules[i], "rules[" + std::to_string(i) + "]"));
    }
    file = std::move(decoded);
}

} // namespace sorvane
