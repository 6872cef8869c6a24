#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace sorvane {

// The fields of an NVMe SMART / Health Information log page (log 02h) that the drive assessment
// reads. Aggregate order is the field order, so brace initialisation is the field-by-field form.
struct NVMeHealthLog {
    std::uint8_t criticalWarning = 0;
    std::int64_t temperatureCelsius = 0; // 0 when the drive reports 0 K, which means "not reported"
    std::int64_t availableSpare = 0;     // percent
    std::int64_t availableSpareThreshold = 0;
    std::int64_t percentageUsed = 0; // may exceed 100
    std::uint64_t powerCycles = 0;   // the counters are the low 64 bits of 128-bit fields
    std::uint64_t powerOnHours = 0;
    std::uint64_t unsafeShutdowns = 0;
    std::uint64_t mediaErrors = 0;

    static constexpr std::size_t pageSize = 512;

    // Critical Warning bits; higher bits are left alone.
    static constexpr std::uint8_t spareBelowThreshold = 0x01;
    static constexpr std::uint8_t temperatureOutOfRange = 0x02;
    static constexpr std::uint8_t reliabilityDegraded = 0x04;
    static constexpr std::uint8_t readOnlyMedia = 0x08;

    // None for fewer than 512 bytes; longer buffers are accepted.
    static std::optional<NVMeHealthLog> parse(std::span<const std::uint8_t> page);

    friend bool operator==(const NVMeHealthLog&, const NVMeHealthLog&) = default;
};

} // namespace sorvane
