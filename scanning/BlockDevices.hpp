#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "scanning/MountInfoEntry.hpp"

// What sysfs tells about the block devices under a mount. Every function takes the sysfs root, so
// tests run on fixture trees; none fails (an unreadable tree gives none or an empty list).
namespace sorvane::block_devices {

// The sysfs folder (canonical) of the block device a mount stands on: <sys>/dev/block/MAJOR:MINOR,
// or, for file systems that report an anonymous device number (btrfs), the device its "/dev/…"
// source names.
std::optional<std::filesystem::path> ofMount(const std::filesystem::path& sys, const MountInfoEntry& mount);

// The whole disks beneath a block device: a partition's disk, the members of a device-mapper or
// RAID device (followed down), or the device itself. Each once, in sysfs order.
std::vector<std::filesystem::path> physicalDisks(const std::filesystem::path& device);

// Built into the machine: not marked removable, not on USB, and not a virtual device without
// members (a loop-mounted image, a RAM disk).
bool isInternal(const std::filesystem::path& disk);

// The controller folder of an NVMe namespace disk ("…/nvme/nvme0" for "nvme0n1"); its name is that
// of the controller's character device.
std::optional<std::filesystem::path> nvmeController(const std::filesystem::path& disk);

// The temperature the kernel's sensor gives for an NVMe controller folder (its first "hwmon*" with a
// "temp1_input"), rounded to whole degrees Celsius; none when it offers none.
std::optional<std::int64_t> sensorTemperature(const std::filesystem::path& controller);

// The NVMe controller folders beneath a mount, each once, in the order of its disks.
std::vector<std::filesystem::path> nvmeControllers(const std::filesystem::path& sys,
                                                   const MountInfoEntry& mount);

// The "MAJOR:MINOR" text of a block device folder.
std::optional<std::string> deviceNumber(const std::filesystem::path& device);

} // namespace sorvane::block_devices
