/*
 * Checks that the original date of a photo is read as a point in UTC, first from bare TIFF blocks
 * in both byte orders, then from JPEG and PNG files that carry such a block. Input without a
 * usable date gives no result.
 */
#include <ctime>
#include <gtest/gtest.h>

#include "platform/ExifDate.hpp"
#include "tests/platform/ExifFixture.hpp"
#include "tests/support/TempDir.hpp"

namespace sorvane {
namespace {

using Clock = std::chrono::system_clock;

// tm counts years from 1900 and months from 0. timegm reads the fields as UTC, where mktime would
// use the machine's time zone.
Clock::time_point utc(int year, int month, int day, int hour, int minute, int second) {
    std::tm fields{};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = second;
    return Clock::from_time_t(::timegm(&fields));
}

TEST(ExifDate, ReadsTheOriginalDateInBothByteOrders) {
    for (const bool bigEndian : {false, true}) {
        EXPECT_EQ(ExifDate::fromTiff(testing::exifTiff(bigEndian, "2023:07:14 18:30:05", "+02:00")),
                  utc(2023, 7, 14, 16, 30, 5));
        // UTC is the local time minus the offset, so -05:30 adds five and a half hours and passes
        // midnight into the 15th.
        EXPECT_EQ(ExifDate::fromTiff(testing::exifTiff(bigEndian, "2023:07:14 18:30:05", "-05:30")),
                  utc(2023, 7, 15, 0, 0, 5));
    }
}

TEST(ExifDate, RejectsWhatIsNotADate) {
    EXPECT_FALSE(ExifDate::fromTiff(""));
    EXPECT_FALSE(ExifDate::fromTiff("II*\0"));
    const std::string good = testing::exifTiff(false, "2023:07:14 18:30:05", "+00:00");
    // Blocks cut short must give no date.
    for (std::size_t cut : {8U, 20U, 40U, 60U}) EXPECT_FALSE(ExifDate::fromTiff(good.substr(0, cut))) << cut;
    // A blank original date falls back to the image's date.
    EXPECT_EQ(ExifDate::fromTiff(testing::exifTiff(false, "    :  :     :  :  ", "", "2020:02:29 12:00:00")),
              ExifDate::fromTiff(testing::exifTiff(false, "2020:02:29 12:00:00", "")));
    // Month 13 is refused, and the image's date can't stand in because it is no date either.
    EXPECT_FALSE(ExifDate::fromTiff(testing::exifTiff(false, "2023:13:14 18:30:05", "+00:00", "nonsense")));
}

TEST(ExifDate, FindsTheBlockInJpegAndPngFiles) {
    testing::TempDir tmp;
    const std::string tiff = testing::exifTiff(true, "2019:12:31 23:59:59", "+01:00");
    // A minimal JPEG stream: start, a comment segment, the Exif segment, then image data.
    const std::string jpeg =
        testing::withExif(std::string("\xff\xd8\xff\xfe\x00\x04hi\xff\xda\x00\x02", 12), tiff);
    EXPECT_EQ(ExifDate::ofFile(tmp.write("a.jpg", jpeg)), utc(2019, 12, 31, 22, 59, 59));

    std::string png("\x89PNG\r\n\x1a\n", 8);
    // Length of the payload alone, high byte first, then type, payload and four bytes in the
    // checksum's place. Those are not a real checksum, so the test relies on the reader not
    // verifying it.
    const auto chunk = [&](const std::string& type, const std::string& payload) {
        const auto n = static_cast<std::uint32_t>(payload.size());
        png += {static_cast<char>(n >> 24), static_cast<char>(n >> 16), static_cast<char>(n >> 8),
                static_cast<char>(n)};
        png += type + payload + "CRC!";
    };
    chunk("IHDR", std::string(13, '\0'));
    chunk("eXIf", tiff);
    chunk("IEND", "");
    EXPECT_EQ(ExifDate::ofFile(tmp.write("b.png", png)), utc(2019, 12, 31, 22, 59, 59));

    // The block follows the start of the image data without an Exif segment, so it must not be
    // found.
    EXPECT_FALSE(ExifDate::ofFile(tmp.write("c.jpg", std::string("\xff\xd8\xff\xda\x00\x02", 6) + tiff)));
    EXPECT_FALSE(ExifDate::ofFile(tmp.write("d.txt", "plain text that is long enough")));
    EXPECT_FALSE(ExifDate::ofFile(tmp / "missing.jpg"));
}

} // namespace
} // namespace sorvane
