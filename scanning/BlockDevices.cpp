/*
 * Walks from a mount down to the hardware beneath it by following sysfs links: mount to block
 * device, device to whole disks, disk to NVMe controller, controller to its temperature sensor.
 * Folders are passed on as canonical paths, which lets duplicates be found by plain comparison and
 * lets a disk's bus be read from its path. File system errors are taken as error codes and end in
 * an empty result or the next candidate.
 */
#include "scanning/BlockDevices.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <system_error>

#include "scanning/KernelText.hpp"

namespace sorvane::block_devices {
namespace {

namespace fs = std::filesystem;

// Device-mapper and RAID stacks are shallow; the bound only guards against a looping fixture.
constexpr int maximumStackDepth = 8;

// Resolving fails when the target does not exist, so this doubles as the existence test that lets
// ofMount() move on to its next lookup.
std::optional<fs::path> resolved(const fs::path& path) {
    std::error_code error;
    auto target = fs::canonical(path, error);
    if (error) return std::nullopt;
    return target;
}

bool present(const fs::path& path) {
    std::error_code error;
    return fs::exists(path, error);
}

std::string trimmedLine(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
}

// A partition's folder lies inside its disk's folder, so the parent is the disk. A mapped device
// whose "slaves" are sda2 and sdb1 therefore ends as sda and sdb. A branch deeper than the bound
// adds nothing.
void collectDisks(const fs::path& device, int depth, std::vector<fs::path>& disks) {
    if (depth > maximumStackDepth) return;
    const fs::path disk = present(device / "partition") ? device.parent_path() : device;

    std::vector<fs::path> members;
    std::error_code error;
    for (fs::directory_iterator it(disk / "slaves", error), end; !error && it != end; it.increment(error)) {
        if (auto member = resolved(it->path())) members.push_back(std::move(*member));
    }
    // No members, or no readable "slaves" folder, means this is a disk itself. The search keeps a
    // disk single when two of its partitions belong to the same stack.
    if (members.empty()) {
        if (std::find(disks.begin(), disks.end(), disk) == disks.end()) disks.push_back(disk);
        return;
    }
    std::sort(members.begin(), members.end());
    for (const auto& member : members) collectDisks(member, depth + 1, disks);
}

} // namespace

std::optional<fs::path> ofMount(const fs::path& sys, const MountInfoEntry& mount) {
    // Major 0 marks an anonymous number with no entry under dev/block. A mount numbered 0:45 with
    // source "/dev/sda2" is found through class/block/sda2 instead.
    if (mount.major != 0) {
        const auto number = std::to_string(mount.major) + ":" + std::to_string(mount.minor);
        if (auto device = resolved(sys / "dev" / "block" / number)) return device;
    }
    // Sources that are no device path, such as "tmpfs", end here.
    if (!mount.source.starts_with("/dev/")) return std::nullopt;
    const auto name = fs::path(mount.source).filename();
    if (!name.empty()) {
        if (auto device = resolved(sys / "class" / "block" / name)) return device;
    }
    // A /dev/mapper or /dev/disk/by-… name: the node itself says which device it is.
    struct stat status {};
    // stat follows symbolic links to the node. `st_rdev` is the device the node stands for;
    // `st_dev` would be the file system that holds the node.
    if (::stat(mount.source.c_str(), &status) != 0 || !S_ISBLK(status.st_mode)) return std::nullopt;
    const auto number = std::to_string(major(status.st_rdev)) + ":" + std::to_string(minor(status.st_rdev));
    return resolved(sys / "dev" / "block" / number);
}

std::vector<fs::path> physicalDisks(const fs::path& device) {
    std::vector<fs::path> disks;
    collectDisks(device, 0, disks);
    return disks;
}

bool isInternal(const fs::path& disk) {
    // An unreadable "removable" file decides nothing; the path below still does.
    if (const auto removable = kernel_text::read(disk / "removable");
        removable && trimmedLine(*removable) == "1")
        return false;
    bool virtualDevice = false;
    // Needs the canonical path, where the bus shows as a component such as "usb1". A short link
    // like /sys/block/sda would reveal neither USB nor "virtual".
    for (const auto& component : disk) {
        const auto name = component.string();
        if (name.starts_with("usb")) return false;
        if (name == "virtual") virtualDevice = true;
    }
    return !virtualDevice;
}

std::optional<fs::path> nvmeController(const fs::path& disk) {
    const auto controller = resolved(disk / "device");
    if (!controller) return std::nullopt;
    const auto name = controller->filename().string();
    // The length test is needed because all_of is true for an empty range, so a bare "nvme" would
    // pass. "nvme0" passes, "nvme0n1" fails at the "n".
    const bool named = name.size() > 4 && name.starts_with("nvme") &&
                       std::all_of(name.begin() + 4, name.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (!named || controller->parent_path().filename() != "nvme") return std::nullopt;
    return controller;
}

std::optional<std::int64_t> sensorTemperature(const fs::path& controller) {
    std::vector<fs::path> sensors;
    std::error_code error;
    for (fs::directory_iterator it(controller, error), end; !error && it != end; it.increment(error)) {
        if (it->path().filename().string().starts_with("hwmon")) sensors.push_back(it->path());
    }
    std::sort(sensors.begin(), sensors.end());
    for (const auto& sensor : sensors) {
        const auto text = kernel_text::read(sensor / "temp1_input");
        if (!text) continue;
        const auto line = trimmedLine(*text);
        std::int64_t milliCelsius = 0;
        const auto [end, failure] = std::from_chars(line.data(), line.data() + line.size(), milliCelsius);
        // A sensor whose text is not entirely a number is passed over for the next one. 41,850
        // thousandths of a degree gives 42.
        if (failure != std::errc() || end != line.data() + line.size() || line.empty()) continue;
        return static_cast<std::int64_t>(std::llround(static_cast<double>(milliCelsius) / 1000.0));
    }
    return std::nullopt;
}

std::vector<fs::path> nvmeControllers(const fs::path& sys, const MountInfoEntry& mount) {
    const auto device = ofMount(sys, mount);
    if (!device) return {};
    std::vector<fs::path> controllers;
    for (const auto& disk : physicalDisks(*device)) {
        auto controller = nvmeController(disk);
        // Two namespaces of one controller are separate disks but lead to the same folder.
        if (controller && std::find(controllers.begin(), controllers.end(), *controller) == controllers.end())
            controllers.push_back(std::move(*controller));
    }
    return controllers;
}

std::optional<std::string> deviceNumber(const fs::path& device) {
    const auto text = kernel_text::read(device / "dev");
    if (!text) return std::nullopt;
    auto number = trimmedLine(*text);
    if (number.empty()) return std::nullopt;
    return number;
}

} // namespace sorvane::block_devices
