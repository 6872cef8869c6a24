#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>

namespace sorvane {

inline constexpr std::size_t nvmeHealthLogSize = 512;

// Fetches the SMART / Health Information log page (02h, all namespaces) from an NVMe controller's
// character device through NVME_IOCTL_ADMIN_CMD. Needs root (CAP_SYS_ADMIN); false when the device
// cannot be opened, is not a character device, or the command fails or times out.
bool readHealthLogByIoctl(const std::filesystem::path& controllerDevice,
                          std::span<std::uint8_t, nvmeHealthLogSize> page);

// Where the reader looks. Defaults are the running system; tests point the roots at fixture trees
// and replace the one step that needs root and a drive.
struct NVMeSmartSources {
    std::filesystem::path mountInfo = "/proc/self/mountinfo";
    std::filesystem::path sys = "/sys";
    std::filesystem::path dev = "/dev";
    std::function<bool(const std::filesystem::path&, std::span<std::uint8_t, nvmeHealthLogSize>)>
        readHealthLog = readHealthLogByIoctl;
};

// Reads the health log page and the model name of the NVMe drive behind the root file system.
//   0  the page is in the first 512 bytes of `log`; a usable model buffer (not null, length > 0)
//      holds the model as zero-terminated UTF-8, empty when it is unknown or does not fit;
//  -1  `log` is null or shorter than 512 bytes; nothing was touched;
//  -2  the mount table cannot be read;
//  -3  no NVMe controller behind "/" yielded a log (not NVMe, not root, or the command failed).
// Several controllers (a RAID or device-mapper volume) are tried in order; the first log wins.
std::int32_t readNVMeSMARTLog(std::uint8_t* log, std::int32_t logLength, char* model,
                              std::int32_t modelLength, const NVMeSmartSources& sources = {});

} // namespace sorvane
