/*
 * Builds image bytes in memory so that tests can give a photo a chosen capture date. One function
 * lays out a small TIFF block in either byte order, the other wraps such a block in a segment of
 * an existing JPEG. Nothing is checked: the dates must have 19 characters and the offset 6, since
 * the directory entries state fixed lengths that include the closing NUL.
 */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sorvane::testing {

// A TIFF block as a camera writes it: IFD0 with a date and a pointer to the Exif directory, which holds
// the original date and, when given, its offset.
inline std::string exifTiff(bool bigEndian, const std::string& original, const std::string& offset = {},
                            const std::string& imageDate = "2001:01:01 00:00:00") {
    std::string out;
    const auto u16 = [&](std::uint16_t v) {
        if (bigEndian) {
            out.push_back(static_cast<char>(v >> 8));
            out.push_back(static_cast<char>(v & 0xff));
        } else {
            out.push_back(static_cast<char>(v & 0xff));
            out.push_back(static_cast<char>(v >> 8));
        }
    };
    const auto u32 = [&](std::uint32_t v) {
        if (bigEndian) {
            u16(static_cast<std::uint16_t>(v >> 16));
            u16(static_cast<std::uint16_t>(v & 0xffff));
        } else {
            u16(static_cast<std::uint16_t>(v & 0xffff));
            u16(static_cast<std::uint16_t>(v >> 16));
        }
    };
    const std::uint32_t ifd0 = 8;
    const std::uint32_t ifd0Size = 2 + 2 * 12 + 4;
    const std::uint32_t exifIfd = ifd0 + ifd0Size;
    const std::uint16_t exifEntries = offset.empty() ? 1 : 2;
    const std::uint32_t exifSize = 2 + exifEntries * 12 + 4;
    // Values too long for an entry's four bytes follow both directories. With an offset the Exif
    // directory starts at 8 + 30 = 38 and takes 30 bytes, so the strings start at 68, 88 and 108.
    const std::uint32_t data = exifIfd + exifSize;
    out += bigEndian ? "MM" : "II";
    u16(42);
    u32(ifd0);
    u16(2);
    u16(0x0132), u16(2), u32(20), u32(data);
    u16(0x8769), u16(4), u32(1), u32(exifIfd);
    u32(0);
    u16(exifEntries);
    u16(0x9003), u16(2), u32(20), u32(data + 20);
    if (!offset.empty()) u16(0x9011), u16(2), u32(7), u32(data + 40);
    u32(0);
    out += imageDate + std::string(1, '\0');
    out += original + std::string(1, '\0');
    if (!offset.empty()) out += offset + std::string(1, '\0');
    return out;
}

// The JPEG with an Exif segment inserted after its start marker.
inline std::string withExif(const std::string& jpeg, const std::string& tiff) {
    const std::string payload = std::string("Exif\0\0", 6) + tiff;
    // The length field counts its own two bytes but not the marker, is big-endian whatever the
    // TIFF order, and must fit 16 bits.
    const std::size_t length = payload.size() + 2;
    std::string segment = "\xff\xe1";
    segment.push_back(static_cast<char>(length >> 8));
    segment.push_back(static_cast<char>(length & 0xff));
    return jpeg.substr(0, 2) + segment + payload + jpeg.substr(2);
}

} // namespace sorvane::testing
