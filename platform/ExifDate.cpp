/*
 * Finds the Exif block of a photo and turns one of its dates into a point in time. For a file, the
 * first eight bytes choose between a walk over JPEG segments and one over PNG chunks; both step
 * from header to header with positioned reads and hand back the bare TIFF block. That block goes
 * to libexif, whose entries are tried in order of preference, and the text of the chosen one is
 * parsed together with its offset. Each stage answers with an empty optional when it finds nothing
 * usable.
 */
#include "platform/ExifDate.hpp"

#include <cerrno>
#include <cstdint>
#include <ctime>
#include <fcntl.h>
#include <limits>
#include <memory>
#include <string>
#include <unistd.h>

#include <libexif/exif-data.h>

#include "core/UnseenOpen.hpp"

namespace sorvane {

namespace {

// libexif's data set, released on every path.
struct ExifDataRelease {
    void operator()(ExifData* data) const { exif_data_unref(data); }
};
using ExifDataPointer = std::unique_ptr<ExifData, ExifDataRelease>;

// The text of an ASCII entry of one directory, without its trailing NULs and blanks.
std::optional<std::string> text(ExifData* data, ExifIfd directory, ExifTag tag) {
    const ExifEntry* entry = exif_content_get_entry(data->ifd[directory], tag);
    if (entry == nullptr || entry->format != EXIF_FORMAT_ASCII || entry->data == nullptr) return std::nullopt;
    // The entry belongs to the data set and need not end in a NUL, so its text is copied by size.
    std::string value(reinterpret_cast<const char*>(entry->data), entry->size);
    while (!value.empty() && (value.back() == '\0' || value.back() == ' ')) value.pop_back();
    return value;
}

// Reads exactly `count` digits; signs and blanks are refused. `value` is overwritten even on
// failure, so it counts only when the result is true.
bool digits(std::string_view text, std::size_t from, std::size_t count, int& value) {
    value = 0;
    if (from + count > text.size()) return false;
    for (std::size_t i = from; i < from + count; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        value = value * 10 + (text[i] - '0');
    }
    return true;
}

// "YYYY:MM:DD HH:MM:SS" with an optional offset "+HH:MM".
std::optional<std::chrono::system_clock::time_point> parse(std::string_view stamp,
                                                           std::optional<std::string> offset) {
    std::tm fields{};
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    // Fields are taken by position and the separators are not looked at: in "2024:05:17 08:30:00"
    // the month is at 5, the day at 8 and the hour at 11.
    if (stamp.size() < 19 || !digits(stamp, 0, 4, year) || !digits(stamp, 5, 2, month) ||
        !digits(stamp, 8, 2, day) || !digits(stamp, 11, 2, hour) || !digits(stamp, 14, 2, minute) ||
        !digits(stamp, 17, 2, second)) {
        return std::nullopt;
    }
    // Also turns away the all-zero stamp of a camera whose clock was never set. Second 60 is let
    // through for leap seconds.
    if (year < 1900 || month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 ||
        second > 60) {
        return std::nullopt;
    }
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = second;
    int offsetHours = 0, offsetMinutes = 0;
    // An offset that does not fit the pattern is ignored, and the stamp is then read in the
    // machine's time zone.
    if (offset && offset->size() >= 6 && ((*offset)[0] == '+' || (*offset)[0] == '-') &&
        digits(*offset, 1, 2, offsetHours) && digits(*offset, 4, 2, offsetMinutes)) {
        const int sign = (*offset)[0] == '-' ? -1 : 1;
        // The offset says how far local time is ahead of UTC, so it is subtracted: 08:30 at +02:00
        // loses 7200 seconds and becomes 06:30 UTC, while 08:30 at -05:00 becomes 13:30.
        const std::time_t utc = ::timegm(&fields) - sign * (offsetHours * 3600 + offsetMinutes * 60);
        return std::chrono::system_clock::from_time_t(utc);
    }
    // Lets mktime work out whether daylight saving time applied on that date; zero would claim it
    // did not.
    fields.tm_isdst = -1;
    const std::time_t local = std::mktime(&fields);
    if (local == static_cast<std::time_t>(-1)) return std::nullopt;
    return std::chrono::system_clock::from_time_t(local);
}

// All or nothing: short reads are continued, and reaching the end of the file before `length`
// bytes is a failure. pread leaves the file position alone, so callers pass absolute offsets.
bool readAt(int fd, std::string& into, std::size_t length, off_t offset) {
    into.resize(length);
    std::size_t got = 0;
    while (got < length) {
        const ssize_t n = ::pread(fd, into.data() + got, length - got, offset + static_cast<off_t>(got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        got += static_cast<std::size_t>(n);
    }
    return true;
}

// Needs at least four bytes. The step through uint8_t keeps bytes from 0x80 up from being
// sign-extended over the higher ones.
std::uint32_t bigEndian32(std::string_view b) {
    return (static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[0])) << 24) |
           (static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[1])) << 16) |
           (static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[2])) << 8) |
           static_cast<std::uint8_t>(b[3]);
}

// The TIFF block of a JPEG's Exif segment, following the segment chain up to the image data.
std::optional<std::string> jpegExif(int fd) {
    std::string header;
    // The first segment follows the two-byte start marker.
    off_t at = 2;
    // The cap bounds the number of reads on a file with an endless chain of segments.
    for (int segments = 0; segments < 64; ++segments) {
        if (!readAt(fd, header, 4, at) || static_cast<std::uint8_t>(header[0]) != 0xff) return std::nullopt;
        const auto marker = static_cast<std::uint8_t>(header[1]);
        if (marker == 0xda || marker == 0xd9) return std::nullopt; // image data or end: no Exif before it
        // The length counts its own two bytes but not the marker. With a segment at 2 and length
        // 16, the payload is 14 bytes at offset 6 and the next segment starts at 20.
        const std::size_t length = (static_cast<std::size_t>(static_cast<std::uint8_t>(header[2])) << 8) |
                                   static_cast<std::uint8_t>(header[3]);
        if (length < 2) return std::nullopt;
        // Beyond 8 there is at least one byte left after the two length bytes and the six-byte
        // Exif prefix.
        if (marker == 0xe1 && length > 8) {
            std::string segment;
            if (!readAt(fd, segment, length - 2, at + 4)) return std::nullopt;
            // XMP data uses the same marker, so a segment without the prefix is passed over and
            // the walk goes on. The explicit 6 keeps the two NULs in the comparison.
            if (segment.starts_with(std::string_view("Exif\0\0", 6))) return segment.substr(6);
        }
        at += static_cast<off_t>(2 + length);
    }
    return std::nullopt;
}

// The payload of a PNG's "eXIf" chunk.
std::optional<std::string> pngExif(int fd) {
    std::string header;
    // The first chunk follows the eight-byte signature.
    off_t at = 8;
    for (int chunks = 0; chunks < 100'000; ++chunks) {
        if (!readAt(fd, header, 8, at)) return std::nullopt;
        const std::uint32_t length = bigEndian32(header);
        const std::string_view type(header.data() + 4, 4);
        // The length comes from the file and sizes a buffer below, so anything above 64 MiB ends
        // the search.
        if (type == "IEND" || length > (1U << 26)) return std::nullopt;
        if (type == "eXIf") {
            std::string payload;
            if (!readAt(fd, payload, length, at + 8)) return std::nullopt;
            return payload;
        }
        // Besides its payload a chunk has four bytes each of length, type and checksum: a 13-byte
        // chunk at 8 is followed by one at 33.
        at += static_cast<off_t>(12 + static_cast<std::uint64_t>(length));
    }
    return std::nullopt;
}

} // namespace

std::optional<std::chrono::system_clock::time_point> ExifDate::fromTiff(std::string_view tiff) {
    // The six bytes held back are for the prefix added below, as the total is passed on as an
    // unsigned int.
    if (tiff.size() < 8 || !(tiff.starts_with("II") || tiff.starts_with("MM")) ||
        tiff.size() > std::numeric_limits<unsigned int>::max() - 6)
        return std::nullopt;
    ExifDataPointer data(exif_data_new());
    if (!data) return std::nullopt;
    // As written: following the standard would make up missing entries, a date among them, and unknown
    // tags would be dropped.
    exif_data_unset_option(data.get(), EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
    exif_data_unset_option(data.get(), EXIF_DATA_OPTION_IGNORE_UNKNOWN_TAGS);
    // libexif expects the block as it stands in a JPEG segment, with this prefix in front, which
    // the callers have stripped.
    std::string block("Exif\0\0", 6);
    block.append(tiff);
    exif_data_load_data(data.get(), reinterpret_cast<const unsigned char*>(block.data()),
                        static_cast<unsigned int>(block.size()));
    ExifData* exif = data.get();

    // A date that is present but cannot be parsed does not end the search; the next tag gets its
    // turn.
    if (const auto original = text(exif, EXIF_IFD_EXIF, EXIF_TAG_DATE_TIME_ORIGINAL)) {
        if (auto date = parse(*original, text(exif, EXIF_IFD_EXIF, EXIF_TAG_OFFSET_TIME_ORIGINAL))) return date;
    }
    if (const auto digitized = text(exif, EXIF_IFD_EXIF, EXIF_TAG_DATE_TIME_DIGITIZED)) {
        if (auto date = parse(*digitized, text(exif, EXIF_IFD_EXIF, EXIF_TAG_OFFSET_TIME_DIGITIZED))) return date;
    }
    // The image's date is in the first directory, but its offset is in the Exif one like the
    // others.
    if (const auto stamp = text(exif, EXIF_IFD_0, EXIF_TAG_DATE_TIME))
        return parse(*stamp, text(exif, EXIF_IFD_EXIF, EXIF_TAG_OFFSET_TIME));
    return std::nullopt;
}

std::optional<std::chrono::system_clock::time_point> ExifDate::ofFile(const std::string& path) {
    const UniqueFd file = openUnseen(path);
    if (!file.valid()) return std::nullopt;
    const int fd = file.get();
    std::string signature;
    std::optional<std::string> tiff;
    // A file shorter than eight bytes is neither format here. JPEG is told by its first two bytes,
    // PNG by all eight.
    if (readAt(fd, signature, 8, 0)) {
        if (signature.starts_with("\xff\xd8")) {
            tiff = jpegExif(fd);
        } else if (signature == std::string_view("\x89PNG\r\n\x1a\n", 8)) {
            tiff = pngExif(fd);
        }
    }
    if (!tiff) return std::nullopt;
    return fromTiff(*tiff);
}

} // namespace sorvane
