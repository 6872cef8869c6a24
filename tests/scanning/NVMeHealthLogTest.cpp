/*
 * Checks how a raw health log page turns into an NVMeHealthLog, and how such a log turns into a
 * drive status with a list of issues. The parsing test builds pages byte by byte with zeroPage and
 * putLittleEndian. The assessment table skips the bytes and sets struct fields directly, so a
 * parsing error can't disturb its rows.
 */
#include <array>
#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

#include "scanning/DriveAssessment.hpp"
#include "scanning/NVMeHealthLog.hpp"

namespace sorvane {
namespace {

using Page = std::vector<std::uint8_t>;

Page zeroPage(std::size_t size = NVMeHealthLog::pageSize) {
    return Page(size, 0);
}

// Writes all eight bytes, lowest first, so the page must reach at least offset + 8. For example,
// 12'345 is 0x3039 and puts 0x39 at the offset and 0x30 after it.
void putLittleEndian(Page& page, std::size_t offset, std::uint64_t value) {
    for (std::size_t i = 0; i < 8; ++i) page[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

TEST(NVMeHealthLog, ParsesTheFieldsAtTheirOffsets) {
    EXPECT_FALSE(NVMeHealthLog::parse({}));
    EXPECT_FALSE(NVMeHealthLog::parse(zeroPage(511)));
    EXPECT_EQ(NVMeHealthLog::parse(zeroPage()), NVMeHealthLog{}); // temperature 0, not -273

    Page page = zeroPage(4096); // longer buffers are fine
    page[0] = 0x05;
    // Bytes 1 and 2 form one little-endian kelvin value: 0x012C is 300, and 300 - 273 gives the
    // expected 27.
    page[1] = 0x2C; // 300 K
    page[2] = 0x01;
    page[3] = 97;
    page[4] = 10;
    page[5] = 180;
    // Eight different bytes, so a reversed byte order or a shifted read changes the result.
    putLittleEndian(page, 112, 0x0102030405060708);
    page[120] = 0xFF; // high half of the 128-bit counter: ignored
    putLittleEndian(page, 128, 12'345);
    putLittleEndian(page, 144, 67);
    putLittleEndian(page, 160, 3);
    page[200] = 0xFF; // fields that are not read
    EXPECT_EQ(NVMeHealthLog::parse(page),
              (NVMeHealthLog{0x05, 27, 97, 10, 180, 0x0102030405060708, 12'345, 67, 3}));

    Page hot = zeroPage();
    // 0xFFFF is 65'535 K, less 273 gives 65'262, which a signed 16-bit field could not hold.
    hot[1] = 0xFF;
    hot[2] = 0xFF;
    EXPECT_EQ(NVMeHealthLog::parse(hot)->temperatureCelsius, 65'262);
    hot[1] = 0x01;
    hot[2] = 0x00; // 1 K: only 0 means "not reported"
    EXPECT_EQ(NVMeHealthLog::parse(hot)->temperatureCelsius, -272);
}

TEST(DriveAssessment, Table) {
    using enum DriveIssue;
    struct Case {
        const char* what;
        NVMeHealthLog log;
        DriveStatus status;
        std::vector<DriveIssue> issues;
    };
    // Starts from a healthy drive, so each row shows just the fields that matter to it.
    const auto with = [](auto change) {
        NVMeHealthLog log;
        log.temperatureCelsius = 35;
        log.availableSpare = 100;
        log.availableSpareThreshold = 10;
        change(log);
        return log;
    };
    const Case cases[] = {
        {"all zero: spare 0 is not below threshold 0", NVMeHealthLog{}, DriveStatus::healthy, {}},
        {"typical", with([](auto&) {}), DriveStatus::healthy, {}},
        {"spare equal to threshold", with([](auto& l) { l.availableSpare = 10; }), DriveStatus::healthy, {}},
        {"spare below threshold, worn out, media errors",
         with([](auto& l) {
             // Spare 5 is under the threshold of 10, and wear may pass 100 %.
             l.availableSpare = 5;
             l.percentageUsed = 120;
             l.mediaErrors = 3;
         }),
         DriveStatus::critical,
         {spare, worn, mediaErrors}},
        {"75 degrees", with([](auto& l) { l.temperatureCelsius = 75; }), DriveStatus::issues, {temperature}},
        {"74 degrees", with([](auto& l) { l.temperatureCelsius = 74; }), DriveStatus::healthy, {}},
        {"79 % used", with([](auto& l) { l.percentageUsed = 79; }), DriveStatus::healthy, {}},
        {"80 % used", with([](auto& l) { l.percentageUsed = 80; }), DriveStatus::issues, {worn}},
        {"99 % used", with([](auto& l) { l.percentageUsed = 99; }), DriveStatus::issues, {worn}},
        {"100 % used", with([](auto& l) { l.percentageUsed = 100; }), DriveStatus::critical, {worn}},
        {"warning bits 0-3",
         with([](auto& l) { l.criticalWarning = 0x0F; }),
         DriveStatus::critical,
         {spare, reliability, readOnly, temperature}},
        {"warning bits above 3", with([](auto& l) { l.criticalWarning = 0xF0; }), DriveStatus::healthy, {}},
        {"temperature bit with media errors",
         with([](auto& l) {
             // The temperature stays at 35, so the warning bit alone must raise the issue, and by
             // itself it is not critical.
             l.criticalWarning = NVMeHealthLog::temperatureOutOfRange;
             l.mediaErrors = 1;
         }),
         DriveStatus::issues,
         {temperature, mediaErrors}},
        {"read-only with a hot, nearly worn drive",
         with([](auto& l) {
             // Heat at 80 and wear at 85 would only give issues; the read-only bit makes the
             // verdict critical.
             l.criticalWarning = NVMeHealthLog::readOnlyMedia;
             l.temperatureCelsius = 80;
             l.percentageUsed = 85;
         }),
         DriveStatus::critical,
         {readOnly, temperature, worn}},
    };
    for (const auto& c : cases) {
        const auto verdict = DriveAssessment::assess(c.log);
        EXPECT_EQ(verdict.status, c.status) << c.what;
        // Compares order too: spare, reliability, readOnly, temperature, worn, mediaErrors.
        EXPECT_EQ(verdict.issues, c.issues) << c.what;
    }
}

} // namespace
} // namespace sorvane
