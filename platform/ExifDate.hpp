#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace sorvane {

// When a photo was taken, from the Exif block a camera writes into JPEG and PNG files: the original date,
// else the digitised date, else the image's date. Exif keeps local wall-clock time; its offset tag places
// it in time when present, else the machine's time zone does.
struct ExifDate {
    // From the TIFF structure of an Exif block ("II" or "MM" header first).
    [[nodiscard]] static std::optional<std::chrono::system_clock::time_point> fromTiff(std::string_view tiff);

    // From a JPEG or PNG file, reading only the segment headers and the Exif block; nothing for other files.
    [[nodiscard]] static std::optional<std::chrono::system_clock::time_point> ofFile(const std::string& path);
};

} // namespace sorvane
