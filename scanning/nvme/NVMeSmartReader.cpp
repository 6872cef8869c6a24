#include "scanning/nvme/NVMeSmartReader.hpp"

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <linux/nvme_ioctl.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "scanning/BlockDevices.hpp"
#include "scanning/KernelText.hpp"
#include "scanning/MountInfoEntry.hpp"

namespace sorvane {
namespace {

namespace fs = std::filesystem;

constexpr std::uint8_t getLogPageOpcode = 0x02;
constexpr std::uint32_t healthLogIdentifier = 0x02;
constexpr std::uint32_t allNamespaces = 0xFFFFFFFF;
// A drive that hangs must not hang the health screen's refresh.
constexpr std::uint32_t commandTimeoutMilliseconds = 10'000;

struct FileDescriptor {
    int fd = -1;
    ~FileDescriptor() {
        if (fd >= 0) ::close(fd);
    }
};

// The kernel's sysfs "model" attribute ends with a newline; the drive's own padding stays.
std::string modelOf(const fs::path& controller) {
    auto model = kernel_text::read(controller / "model").value_or("");
    while (!model.empty() && model.back() == '\n') model.pop_back();
    return model;
}

std::vector<fs::path> controllersBehindRoot(const std::vector<MountInfoEntry>& mounts, const fs::path& sys) {
    // The last "/" line is the one in effect: later mounts cover earlier ones.
    const auto root = std::find_if(mounts.rbegin(), mounts.rend(),
                                   [](const MountInfoEntry& mount) { return mount.mountPoint == "/"; });
    if (root == mounts.rend()) return {};
    return block_devices::nvmeControllers(sys, *root);
}

} // namespace

bool readHealthLogByIoctl(const fs::path& controllerDevice, std::span<std::uint8_t, nvmeHealthLogSize> page) {
    FileDescriptor device{::open(controllerDevice.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW)};
    if (device.fd < 0) return false;
    struct stat status {};
    if (::fstat(device.fd, &status) != 0 || !S_ISCHR(status.st_mode)) return false;

    nvme_admin_cmd command{};
    command.opcode = getLogPageOpcode;
    command.nsid = allNamespaces;
    command.addr = reinterpret_cast<std::uintptr_t>(page.data());
    command.data_len = static_cast<std::uint32_t>(page.size());
    // Number of dwords minus one in the upper half, log identifier in the lowest byte.
    command.cdw10 = healthLogIdentifier | ((static_cast<std::uint32_t>(page.size() / 4) - 1) << 16);
    command.timeout_ms = commandTimeoutMilliseconds;
    // A positive result is an NVMe status code: the drive answered but refused.
    return ::ioctl(device.fd, NVME_IOCTL_ADMIN_CMD, &command) == 0;
}

std::int32_t readNVMeSMARTLog(std::uint8_t* log, std::int32_t logLength, char* model,
                              std::int32_t modelLength, const NVMeSmartSources& sources) {
    if (log == nullptr || logLength < static_cast<std::int32_t>(nvmeHealthLogSize)) return -1;
    const auto table = kernel_text::read(sources.mountInfo);
    if (!table) return -2;

    const std::span<std::uint8_t, nvmeHealthLogSize> page(log, nvmeHealthLogSize);
    for (const auto& controller : controllersBehindRoot(MountInfoEntry::parse(*table), sources.sys)) {
        std::fill(page.begin(), page.end(), std::uint8_t{0});
        if (!sources.readHealthLog || !sources.readHealthLog(sources.dev / controller.filename(), page))
            continue;

        if (model != nullptr && modelLength > 0) {
            model[0] = '\0';
            const auto name = modelOf(controller);
            // Like a failed string copy: a name that does not fit leaves the text empty.
            if (name.size() < static_cast<std::size_t>(modelLength))
                std::memcpy(model, name.c_str(), name.size() + 1);
        }
        return 0;
    }
    return -3;
}

} // namespace sorvane
