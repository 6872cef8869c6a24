/*
 * Checks a signed byte count and string-backed enums at their edges: sums, order, display text and
 * JSON both ways. Expected results are written out as literals, so a change of rounding, unit, key
 * name or spelling fails here. The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <vector>

#include "core/ByteCount.hpp"
#include "core/Category.hpp"

namespace sorvane {
namespace {

using nlohmann::json;

TEST(ByteCount, SumsDifferencesAndOrder) {
    EXPECT_EQ(totalByteCount(std::vector<ByteCount>{}), ByteCount::zero);
    EXPECT_EQ(totalByteCount(std::vector<ByteCount>{{3}, {4}, {-2}}), ByteCount{5});
    // The count is signed: 3 minus 10 gives -7 instead of stopping at zero or wrapping.
    const ByteCount negative = ByteCount{3} - ByteCount{10};
    EXPECT_EQ(negative.bytes, -7);
    EXPECT_LT(negative, ByteCount::zero);
    EXPECT_DOUBLE_EQ(ByteCount{1'500'000'000}.gigabytes(), 1.5);
    EXPECT_DOUBLE_EQ(ByteCount::zero.gigabytes(), 0.0);
}

TEST(ByteCount, FormatsInDecimalFileStyle) {
    // Units step by 1000. A value that would round to 1000 of a unit moves up to the next: 999,499
    // stays 999 KB, but 999,999 becomes 1 MB.
    const std::vector<std::pair<std::int64_t, std::string>> cases{
        {0, "Zero KB"},        {1, "1 byte"},       {999, "999 bytes"},         {1000, "1 KB"},
        {1499, "1 KB"},        {1500, "2 KB"},      {999'499, "999 KB"},        {999'999, "1 MB"},
        {1'500'000, "1.5 MB"}, {1'000'000, "1 MB"}, {1'234'567'890, "1.23 GB"}, {2'000'000'000'000, "2 TB"},
        {-1500, "-2 KB"},
    };
    for (const auto& [bytes, text] : cases) EXPECT_EQ(ByteCount{bytes}.formatted(), text) << bytes;
}

TEST(ByteCount, JsonForm) {
    EXPECT_EQ(json(ByteCount{4096}).dump(), R"({"bytes":4096})");
    EXPECT_EQ(json::parse(R"({"bytes": 10, "other": 1})").get<ByteCount>(), ByteCount{10});
    EXPECT_EQ(json::parse(R"({"bytes": -3})").get<ByteCount>(), ByteCount{-3});
    // All four texts are well-formed JSON, so the throw comes from the conversion. The last number
    // is one past the largest 64-bit signed value.
    for (const char* bad :
         {R"({"bytes": "10"})", "{}", R"({"bytes": 1.5})", R"({"bytes": 9223372036854775808})"}) {
        EXPECT_THROW(json::parse(bad).get<ByteCount>(), json::exception) << bad;
    }
}

TEST(RawEnums, ExactRawTextsOnly) {
    EXPECT_EQ(fromRaw<Category>("userCaches"), Category::userCaches);
    for (const char* bad : {"UserCaches", "user_caches", "usercaches", ""}) {
        EXPECT_FALSE(fromRaw<Category>(bad).has_value()) << bad;
    }
    // The size and both ends pin the list, so adding a category means changing this test.
    constexpr auto categories = allCases<Category>();
    EXPECT_EQ(categories.size(), 10U);
    EXPECT_EQ(categories.front(), Category::userCaches);
    EXPECT_EQ(categories.back(), Category::privacy);
    for (Category category : categories) EXPECT_EQ(fromRaw<Category>(toRaw(category)), category);
    EXPECT_EQ(allCases<SafetyLevel>().size(), 3U);
    EXPECT_EQ(toRaw(SafetyLevel::informational), "informational");
}

TEST(RawEnums, JsonForm) {
    EXPECT_EQ(json(Category::systemLogs).dump(), R"("systemLogs")");
    EXPECT_EQ(json::parse(R"("reviewable")").get<SafetyLevel>(), SafetyLevel::reviewable);
    EXPECT_THROW(json::parse(R"("Reviewable")").get<SafetyLevel>(), json::exception);
    EXPECT_THROW(json::parse("3").get<Category>(), json::exception);
}

} // namespace
} // namespace sorvane
