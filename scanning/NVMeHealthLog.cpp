/*
 * Decodes a health log page from fixed byte offsets. parse checks the size once, and littleEndian
 * relies on that, as it checks no bounds itself.
 */
#include "scanning/NVMeHealthLog.hpp"

namespace sorvane {
namespace {

// The log page is little-endian whatever the host is.
std::uint64_t littleEndian(std::span<const std::uint8_t> page, std::size_t offset, std::size_t width) {
    std::uint64_t value = 0;
    // Runs from the last byte down, so the first ends up lowest: 2C 01 gives 0x012C = 300.
    for (std::size_t i = width; i-- > 0;) value = (value << 8) | page[offset + i];
    return value;
}

constexpr std::int64_t kelvinOffset = 273;

} // namespace

std::optional<NVMeHealthLog> NVMeHealthLog::parse(std::span<const std::uint8_t> page) {
    if (page.size() < pageSize) return std::nullopt;

    // Signed, so that temperatures below 273 K come out negative; 300 K becomes 27 °C.
    const auto kelvin = static_cast<std::int64_t>(littleEndian(page, 1, 2));
    return NVMeHealthLog{
        .criticalWarning = page[0],
        .temperatureCelsius = kelvin == 0 ? 0 : kelvin - kelvinOffset,
        .availableSpare = page[3],
        .availableSpareThreshold = page[4],
        .percentageUsed = page[5],
        .powerCycles = littleEndian(page, 112, 8),
        .powerOnHours = littleEndian(page, 128, 8),
        .unsafeShutdowns = littleEndian(page, 144, 8),
        .mediaErrors = littleEndian(page, 160, 8),
    };
}

} // namespace sorvane
