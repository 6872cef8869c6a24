#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <sys/statvfs.h>

#include "core/ByteCount.hpp"
#include "scanning/DriveReport.hpp"
#include "scanning/MountInfoEntry.hpp"
#include "scanning/nvme/NVMeSmartReader.hpp"

namespace sorvane {

// What one read of a volume's properties gives; each value may be missing.
struct VolumeResources {
    std::optional<std::string> name; // the file system's label
    std::optional<std::int64_t> totalCapacity;
    std::optional<std::int64_t> availableForImportantUsage; // purgeable space included
    std::optional<std::int64_t> availableCapacity;

    friend bool operator==(const VolumeResources&, const VolumeResources&) = default;
};

struct VolumeValues {
    std::optional<std::string> name;
    ByteCount capacity;
    ByteCount available;

    friend bool operator==(const VolumeValues&, const VolumeValues&) = default;
};

// The start-up drive's health log and model, however they were read.
struct StartupDriveLog {
    std::optional<NVMeHealthLog> smart; // none when the page did not parse
    std::optional<std::string> model;   // trimmed; none when unknown

    friend bool operator==(const StartupDriveLog&, const StartupDriveLog&) = default;
};

// Builds the drive reports of the disk-health screen. Both readers block (the drive, statvfs, the
// mount table), so callers run them off the main thread; neither fails. The members say where to
// look; defaults are the running system.
struct DiskHealthMonitor {
    std::filesystem::path mountInfo = "/proc/self/mountinfo";
    std::filesystem::path sys = "/sys";
    std::filesystem::path udevData = "/run/udev/data"; // file-system labels
    std::filesystem::path osRelease = "/etc/os-release";  // the system's name, for an unlabelled "/"
    NVMeSmartSources nvme;
    // How the start-up drive's log is read; unset, straight from the drive through `nvme`, which takes
    // root. Without a log the report carries the drive's sensor temperature where the kernel gives one.
    std::function<std::optional<StartupDriveLog>()> startupLog;
    // How a volume's figures are read (statvfs's contract); tests give a record of their own.
    std::function<int(const char* path, struct statvfs* status)> statVolume = ::statvfs;
    // Linux keeps no local backup snapshots of the kind the report counts, so the listing is empty.
    std::function<std::string()> localSnapshotListing = [] { return std::string(); };

    // Name given to the start-up volume when it has no label and the system names itself nowhere.
    static constexpr std::string_view startupVolumeFallbackName = "Linux";

    // The start-up volume "/", with its drive's health when the drive's log can be read.
    [[nodiscard]] DriveReport internalReport() const;
    // Every other mounted local volume a person would browse, in mount-table order, status unknown.
    [[nodiscard]] std::vector<DriveReport> otherVolumes() const;

    // The capacity is what this user can have, used + available (the blocks kept for root are neither),
    // so that 1 − available ÷ capacity is the share used as `df` gives it.
    static VolumeResources resourcesOf(const struct statvfs& status);
    // statvfs of the volume and the label of its device; none when statvfs fails.
    [[nodiscard]] std::optional<VolumeResources> volumeResources(const std::filesystem::path& volume) const;
    [[nodiscard]] VolumeValues volumeValues(const std::filesystem::path& volume) const;

    // Capacity 0 when unknown; available = important-usage space when above 0, else plain available.
    static VolumeValues volumeValues(const std::optional<VolumeResources>& resources);
    // The important-usage space beyond the plain available space, never negative.
    static ByteCount purgeable(ByteCount available, std::optional<std::int64_t> plainAvailable);
    // The log from the reader's result code and its two buffers; none unless the code is 0.
    static std::optional<StartupDriveLog>
    readerLog(std::int32_t readerResult, std::span<const std::uint8_t> log, std::span<const char> model);
    // The log read straight from the drive.
    static std::optional<StartupDriveLog> readLog(const NVMeSmartSources& sources);
    // The start-up report, judged from the drive's log when there is one.
    static DriveReport startupReport(const VolumeValues& values, ByteCount purgeable,
                                     const std::optional<StartupDriveLog>& log, std::int64_t localSnapshots);
    // The sensor temperature of the NVMe drive behind "/"; none when it has no sensor or is no NVMe drive.
    [[nodiscard]] std::optional<std::int64_t> startupSensorTemperature() const;
    // The bytes up to the first zero, as UTF-8 (ill-formed sequences replaced), blanks trimmed;
    // none when nothing is left.
    static std::optional<std::string> modelText(std::span<const char> buffer);

    // Is the mount backed by a local block device (no network, pseudo or squashfs image mounts)?
    static bool isLocal(const MountInfoEntry& mount);
    // Would a person browse it: not hidden and not in a system folder (/boot, /proc, /sys, /dev,
    // /run but /run/media, /snap, /var/lib). A file system mounted twice is listed once, at its
    // first whole mount.
    static bool isBrowsable(const MountInfoEntry& mount);

    // Standard output of a fixed command, decoded as UTF-8 with ill-formed sequences replaced;
    // empty when it cannot start. The exit status is not consulted; a command that outlives its
    // time limit is killed and its output so far returned.
    static std::string runCommand(const std::string& executable, const std::vector<std::string>& arguments);
    // PRETTY_NAME of an os-release text, unquoted; none when it is missing or empty.
    static std::optional<std::string> prettyName(std::string_view osRelease);
    // Lines that begin with "com.apple.TimeMachine.".
    static std::int64_t countLocalSnapshots(std::string_view listing);
};

} // namespace sorvane
