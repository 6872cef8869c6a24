/*
 * Pins the JSON texts of the drive enums, their order and the severity ranking.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "scanning/DriveStatus.hpp"

namespace sorvane {
namespace {

TEST(DriveStatus, RawTextsAndSeverity) {
    EXPECT_EQ(nlohmann::json(allCases<DriveStatus>()).dump(), R"(["healthy","issues","critical","unknown"])");
    EXPECT_EQ(nlohmann::json::parse(R"("critical")").get<DriveStatus>(), DriveStatus::critical);
    // Matching is case-sensitive, and a text that names no case throws.
    EXPECT_THROW(nlohmann::json::parse(R"("Critical")").get<DriveStatus>(), nlohmann::json::exception);

    EXPECT_EQ(severity(DriveStatus::healthy), 0);
    EXPECT_EQ(severity(DriveStatus::issues), 1);
    EXPECT_EQ(severity(DriveStatus::critical), 2);
    // Unknown ranks level with healthy, so severity alone cannot tell them apart.
    EXPECT_EQ(severity(DriveStatus::unknown), 0);

    EXPECT_EQ(nlohmann::json(allCases<DriveIssue>()).dump(),
              R"(["spare","temperature","reliability","readOnly","worn","mediaErrors","smartFailing"])");
    EXPECT_EQ(fromRaw<DriveIssue>("readOnly"), DriveIssue::readOnly);
    // Unlike the JSON conversion, fromRaw reports a miss by an empty result.
    EXPECT_FALSE(fromRaw<DriveIssue>("readonly"));
}

} // namespace
} // namespace sorvane
