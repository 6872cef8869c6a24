/*
 * Pins the text and JSON forms of cleanup modes and results by encoding values, comparing them
 * with literal JSON and decoding them back to equal values. Malformed input has to throw instead
 * of giving a half-filled result.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "cleanup/CleanupItem.hpp"
#include "cleanup/CleanupResult.hpp"

namespace sorvane {
namespace {

using Mode = CleanupItem::Mode;

TEST(CleanupValues, ModesTravelAsTheirRawTexts) {
    // The enumerator's trailing underscore, needed because delete is a keyword, must not reach the
    // text.
    EXPECT_EQ(nlohmann::json(Mode::delete_), "delete");
    EXPECT_EQ(fromRaw<Mode>("helper"), Mode::helper);
    EXPECT_EQ(fromRaw<Mode>("trash"), Mode::trash);
    // Matching is case-sensitive. Unknown text gives nullopt here but throws when decoded from
    // JSON.
    EXPECT_EQ(fromRaw<Mode>("Trash"), std::nullopt);
    EXPECT_THROW((void)nlohmann::json("erase").get<Mode>(), nlohmann::json::exception);
}

TEST(CleanupValues, ResultCodesWithItsFourKeys) {
    const CleanupResult result{2, 4096, {{"/a", "changed"}, {"/b", "helper"}}, 1.5};
    const auto json = nlohmann::json(result);
    // Parsed values are compared, so key order is irrelevant, but an extra trash key would fail.
    EXPECT_EQ(json, nlohmann::json::parse(R"({"removedItems":2,"freedBytes":4096,"duration":1.5,
        "skipped":[{"path":"/a","reason":"changed"},{"path":"/b","reason":"helper"}]})"));
    EXPECT_EQ(json.get<CleanupResult>(), result);
    EXPECT_EQ(CleanupResult::empty(), (CleanupResult{0, 0, {}, 0}));

    // What went to the Trash travels apart, and only when there is some.
    const CleanupResult trashed{1, 0, {}, 0.5, 700, 1};
    EXPECT_EQ(nlohmann::json(trashed)["trashedBytes"], 700);
    EXPECT_EQ(nlohmann::json(trashed)["trashedItems"], 1);
    EXPECT_EQ(nlohmann::json(trashed).get<CleanupResult>(), trashed);

    // In turn: a fractional count, a skip without its reason, and no duration.
    for (const char* broken : {R"({"removedItems":1.5,"freedBytes":0,"skipped":[],"duration":0})",
                               R"({"removedItems":1,"freedBytes":0,"skipped":[{"path":"/a"}],"duration":0})",
                               R"({"removedItems":1,"freedBytes":0,"skipped":[]})"}) {
        EXPECT_THROW((void)nlohmann::json::parse(broken).get<CleanupResult>(), nlohmann::json::exception)
            << broken;
    }
}

} // namespace
} // namespace sorvane
