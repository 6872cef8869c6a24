/*
 * Builds the disk-health reports from the mount table, statvfs, udev's label records and the
 * start-up drive's NVMe log. For "/", the space figures, the name and the log are gathered apart
 * and then joined by `startupReport`; every other volume comes from filtering the mount table and
 * keeps an unknown status. Nothing is cached: each call reads the mount table anew, and the
 * entries it works with are pointers into that local vector, which must outlive them. A source
 * that cannot be read leaves its value empty or zero, and the rest of the report is still filled
 * in.
 */
#include "scanning/DiskHealthMonitor.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <sys/statvfs.h>

#include "core/Subprocess.hpp"
#include "core/Unicode.hpp"
#include "scanning/BlockDevices.hpp"
#include "scanning/DriveAssessment.hpp"
#include "scanning/KernelText.hpp"

namespace sorvane {
namespace {

namespace fs = std::filesystem;

// A listing tool that hangs must not hang the health screen's refresh.
constexpr std::chrono::seconds commandTimeLimit{20};

constexpr std::string_view snapshotPrefix = "com.apple.TimeMachine.";

// Compared for equality in `isLocal`, not by prefix, so "nfs4" needs its own entry beside "nfs".
constexpr std::array<std::string_view, 8> networkFileSystems{"nfs",   "nfs4", "cifs", "smb3",
                                                             "smbfs", "9p",   "ceph", "afs"};
constexpr std::array<std::string_view, 8> systemFolders{"/boot", "/efi", "/proc", "/sys",
                                                        "/dev",  "/run", "/snap", "/var/lib"};
// Lies inside "/run", so `isBrowsable` has to test it before the system folders.
constexpr std::string_view removableMediaFolder = "/run/media";

// The character after the prefix must be a slash, so "/run/lock" is within "/run" but "/running"
// is not. `folder` must carry no trailing slash, or paths below it would not match.
bool isWithin(std::string_view path, std::string_view folder) {
    return path == folder ||
           (path.starts_with(folder) && path.size() > folder.size() && path[folder.size()] == '/');
}

// A bind mount repeats the major:minor of the file system it shows, so equal numbers mean the same
// storage whatever the mount points are.
bool sameFileSystem(const MountInfoEntry& a, const MountInfoEntry& b) {
    return a.major == b.major && a.minor == b.minor;
}

// An unreadable table gives an empty list: volumes then get no label, `otherVolumes` lists nothing
// and no sensor temperature is found.
std::vector<MountInfoEntry> readMounts(const fs::path& mountInfo) {
    const auto text = kernel_text::read(mountInfo);
    return text ? MountInfoEntry::parse(*text) : std::vector<MountInfoEntry>{};
}

// The mount in effect at a mount point: the last one listed covers the earlier ones.
const MountInfoEntry* mountAt(const std::vector<MountInfoEntry>& mounts, std::string_view mountPoint) {
    const auto found = std::find_if(mounts.rbegin(), mounts.rend(), [&](const MountInfoEntry& mount) {
        return mount.mountPoint == mountPoint;
    });
    // Points into `mounts`, so it holds only while that vector lives unchanged; `otherVolumes`
    // also compares this address to recognise an entry.
    return found == mounts.rend() ? nullptr : &*found;
}

// -1 marks a character that is no hex digit; `decodedLabel` then leaves the escape as it stands.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// udev writes the raw label with "\xHH" escapes for the bytes it considers unsafe.
std::string decodedLabel(std::string_view encoded) {
    std::string label;
    for (std::size_t i = 0; i < encoded.size(); ++i) {
        // Needs all four characters of an escape. In `My\x20Disk` the digits give 2 * 16 + 0 = 32,
        // a space, so the label is "My Disk"; a cut-off `\x2` is copied unchanged.
        if (encoded[i] == '\\' && i + 3 < encoded.size() && encoded[i + 1] == 'x' &&
            hexDigit(encoded[i + 2]) >= 0 && hexDigit(encoded[i + 3]) >= 0) {
            label.push_back(static_cast<char>(hexDigit(encoded[i + 2]) * 16 + hexDigit(encoded[i + 3])));
            // Three here and one from the loop's own step pass the four characters of the escape.
            i += 3;
        } else {
            label.push_back(encoded[i]);
        }
    }
    return label;
}

// The encoded label wins wherever it stands in the record, so the plain one is only remembered
// until the end. An encoded label that is empty means no label, even if a plain one was seen.
std::optional<std::string> labelFromUdev(std::string_view record) {
    std::optional<std::string> plain;
    while (!record.empty()) {
        const auto end = record.find('\n');
        const auto line = record.substr(0, end);
        // Without a newline the record must be emptied by hand: `npos + 1` wraps to 0, and the
        // same text would be read for ever.
        record = end == std::string_view::npos ? std::string_view{} : record.substr(end + 1);
        if (line.starts_with("E:ID_FS_LABEL_ENC=")) {
            auto label = decodedLabel(line.substr(18));
            return label.empty() ? std::nullopt : std::optional(unicode::repaired(label));
        }
        if (line.starts_with("E:ID_FS_LABEL=")) plain = std::string(line.substr(14));
    }
    if (plain && plain->empty()) return std::nullopt;
    return plain;
}

// Both factors are widened before the multiplication, so a 32-bit `unsigned long` does not wrap:
// 2,000,000 blocks of 4,096 bytes are 8,192,000,000.
std::int64_t bytes(unsigned long count, unsigned long unit) {
    return static_cast<std::int64_t>(count) * static_cast<std::int64_t>(unit);
}

} // namespace

// With 1,000 blocks, 300 free and 250 of them open to users, used is 700 and the capacity 950
// blocks; the 50 reserved blocks appear in neither figure.
VolumeResources DiskHealthMonitor::resourcesOf(const struct statvfs& status) {
    VolumeResources resources;
    // The counts are unsigned, so more free blocks than blocks would wrap to a huge number; used
    // is then taken as 0.
    const unsigned long used = status.f_blocks >= status.f_bfree ? status.f_blocks - status.f_bfree : 0;
    // statvfs counts its blocks in units of `f_frsize`, not `f_bsize`.
    resources.totalCapacity = bytes(used + status.f_bavail, status.f_frsize);
    // Linux has no purgeable space: what an unprivileged user may still write is both figures.
    resources.availableForImportantUsage = bytes(status.f_bavail, status.f_frsize);
    resources.availableCapacity = resources.availableForImportantUsage;
    return resources;
}

std::optional<VolumeResources> DiskHealthMonitor::volumeResources(const fs::path& volume) const {
    struct statvfs status {};
    // An empty `statVolume` counts as a failed read.
    if (!statVolume || statVolume(volume.c_str(), &status) != 0) return std::nullopt;

    VolumeResources resources = resourcesOf(status);

    const auto mounts = readMounts(mountInfo);
    // The path must be spelled exactly as in the mount table. Any other path still gets its
    // figures, but no name.
    if (const auto* mount = mountAt(mounts, volume.string())) {
        std::optional<std::string> number;
        // The device behind the mount is asked first, since the mount's own number may be
        // anonymous. That number serves as fallback only when its major is not 0.
        if (const auto device = block_devices::ofMount(sys, *mount))
            number = block_devices::deviceNumber(*device);
        if (!number && mount->major != 0)
            number = std::to_string(mount->major) + ":" + std::to_string(mount->minor);
        if (number) {
            // The record's file is named after the device number: 8 and 1 give "b8:1".
            if (const auto record = kernel_text::read(udevData / ("b" + *number)))
                resources.name = labelFromUdev(*record);
        }
    }
    return resources;
}

VolumeValues DiskHealthMonitor::volumeValues(const fs::path& volume) const {
    return volumeValues(volumeResources(volume));
}

// A failed read gives capacity 0, which `otherVolumes` takes as the sign to leave the volume out.
VolumeValues DiskHealthMonitor::volumeValues(const std::optional<VolumeResources>& resources) {
    if (!resources) return {};
    VolumeValues values;
    values.name = resources->name;
    values.capacity = ByteCount{resources->totalCapacity.value_or(0)};
    if (resources->availableForImportantUsage && *resources->availableForImportantUsage > 0) {
        values.available = ByteCount{*resources->availableForImportantUsage};
    } else {
        values.available = ByteCount{resources->availableCapacity.value_or(0)};
    }
    return values;
}

// 120 available against 100 plain gives 20; 90 against 100 gives zero. A missing plain figure
// counts as 0, which would make all of `available` purgeable.
ByteCount DiskHealthMonitor::purgeable(ByteCount available, std::optional<std::int64_t> plainAvailable) {
    const auto difference = available - ByteCount{plainAvailable.value_or(0)};
    return difference.bytes > 0 ? difference : ByteCount::zero;
}

std::optional<std::string> DiskHealthMonitor::modelText(std::span<const char> buffer) {
    // A buffer without a zero byte is taken whole, so the reader need not terminate the text.
    const auto end = std::find(buffer.begin(), buffer.end(), '\0');
    const auto text =
        unicode::repaired(std::string_view(buffer.data(), static_cast<std::size_t>(end - buffer.begin())));
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return std::nullopt;
    const auto last = text.find_last_not_of(" \t");
    // Both positions are inclusive, hence the 1: in "  AB C " they are 2 and 5, which keeps the 4
    // characters "AB C".
    return text.substr(first, last - first + 1);
}

std::optional<StartupDriveLog> DiskHealthMonitor::readerLog(std::int32_t readerResult,
                                                            std::span<const std::uint8_t> log,
                                                            std::span<const char> model) {
    // Any other code discards both buffers. With code 0 a page that does not parse still gives a
    // log, holding the model alone.
    if (readerResult != 0) return std::nullopt;
    return StartupDriveLog{NVMeHealthLog::parse(log), modelText(model)};
}

std::optional<StartupDriveLog> DiskHealthMonitor::readLog(const NVMeSmartSources& sources) {
    // Zero-filled, so whatever the reader leaves unwritten reads as zeros and ends the model text.
    std::array<std::uint8_t, nvmeHealthLogSize> log{};
    std::array<char, 128> model{};
    const auto result = readNVMeSMARTLog(log.data(), static_cast<std::int32_t>(log.size()), model.data(),
                                         static_cast<std::int32_t>(model.size()), sources);
    return readerLog(result, log, model);
}

DriveReport DiskHealthMonitor::startupReport(const VolumeValues& values, ByteCount purgeable,
                                             const std::optional<StartupDriveLog>& log,
                                             std::int64_t localSnapshots) {
    DriveReport report;
    report.name = values.name.value_or(std::string(startupVolumeFallbackName));
    report.volumePath = "/";
    report.isInternal = true;
    report.capacity = values.capacity;
    report.available = values.available;
    report.status = DriveStatus::unknown;
    report.purgeable = purgeable;
    report.localSnapshots = localSnapshots;
    if (!log) return report;

    report.model = log->model;
    report.smart = log->smart;
    // A log with a model but no parsed page keeps the unknown status and no issues.
    if (report.smart) {
        auto verdict = DriveAssessment::assess(*report.smart);
        report.status = verdict.status;
        report.issues = std::move(verdict.issues);
    }
    return report;
}

std::optional<std::int64_t> DiskHealthMonitor::startupSensorTemperature() const {
    const auto mounts = readMounts(mountInfo);
    const auto* root = mountAt(mounts, "/");
    if (root == nullptr) return std::nullopt;
    // The controllers are tried in order and the first that gives a reading decides.
    for (const auto& controller : block_devices::nvmeControllers(sys, *root)) {
        if (auto celsius = block_devices::sensorTemperature(controller)) return celsius;
    }
    return std::nullopt;
}

std::optional<std::string> DiskHealthMonitor::prettyName(std::string_view osRelease) {
    constexpr std::string_view key = "PRETTY_NAME=";
    while (!osRelease.empty()) {
        const auto end = std::min(osRelease.find('\n'), osRelease.size());
        auto line = osRelease.substr(0, end);
        // Clamped because the last line may lack a newline, and removing more than the view holds
        // is undefined.
        osRelease.remove_prefix(std::min(end + 1, osRelease.size()));
        if (!line.starts_with(key)) continue;
        line.remove_prefix(key.size());
        std::string value;
        // Shell-style: quotes around the value, a backslash keeps the next character.
        const bool quoted = !line.empty() && (line.front() == '"' || line.front() == '\'');
        const char quote = quoted ? line.front() : '\0';
        for (std::size_t i = quoted ? 1 : 0; i < line.size(); ++i) {
            // Text after the closing quote is ignored. An escaped quote never reaches this test,
            // because the backslash step below has already passed over it: `"A \"B\" 1"` gives `A
            // "B" 1`.
            if (quoted && line[i] == quote) break;
            if (line[i] == '\\' && i + 1 < line.size()) ++i;
            value += line[i];
        }
        value = unicode::repaired(value);
        // The first PRETTY_NAME line decides; an empty one ends the search, and later lines are
        // not tried.
        if (value.empty()) return std::nullopt;
        return value;
    }
    return std::nullopt;
}

DriveReport DiskHealthMonitor::internalReport() const {
    // One read for both figures: two reads apart would count whatever was written in between as
    // purgeable space.
    const auto resources = volumeResources("/");
    auto values = volumeValues(resources);
    // The label comes first, then the system's own name; if both are missing, `startupReport` puts
    // in the fixed fallback.
    if (!values.name) values.name = prettyName(kernel_text::read(osRelease).value_or(""));
    const auto spare = purgeable(values.available, resources ? resources->availableCapacity : std::nullopt);

    // A set `startupLog` replaces the direct read entirely: when it gives none, the drive is not
    // asked.
    const auto log = startupLog ? startupLog() : readLog(nvme);
    const auto snapshots = countLocalSnapshots(localSnapshotListing ? localSnapshotListing() : std::string());
    auto report = startupReport(values, spare, log, snapshots);
    // Tests the parsed page, not the log, so a log that carries only a model gets the sensor
    // temperature too.
    if (!report.smart) report.sensorTemperatureCelsius = startupSensorTemperature();
    return report;
}

std::vector<DriveReport> DiskHealthMonitor::otherVolumes() const {
    const auto mounts = readMounts(mountInfo);
    const auto* root = mountAt(mounts, "/");

    std::vector<DriveReport> reports;
    std::vector<const MountInfoEntry*> listed;
    for (const auto& mount : mounts) {
        if (!isLocal(mount) || !isBrowsable(mount) || mount.mountPoint == "/") continue;
        // Further mounts of the start-up file system are already covered by `internalReport`.
        if (root != nullptr && sameFileSystem(mount, *root)) continue;
        // A bind of a subfolder (or a btrfs subvolume) stands back for the whole file system.
        if (mount.root != "/" && std::any_of(mounts.begin(), mounts.end(), [&](const MountInfoEntry& other) {
                return other.root == "/" && sameFileSystem(mount, other);
            }))
            continue;
        // Compares addresses, so `mount` must stay a reference into `mounts`; a copy would never
        // match and every volume would be dropped.
        if (mountAt(mounts, mount.mountPoint) != &mount) continue; // covered by a later mount
        if (std::any_of(listed.begin(), listed.end(),
                        [&](const auto* other) { return sameFileSystem(mount, *other); }))
            continue;

        const auto values = volumeValues(mount.mountPoint);
        if (values.capacity.bytes <= 0) continue;
        // Noted only once its capacity is known, so a mount whose figures cannot be read does not
        // keep out a later mount of the same file system.
        listed.push_back(&mount);

        bool internal = false;
        if (const auto device = block_devices::ofMount(sys, mount)) {
            const auto disks = block_devices::physicalDisks(*device);
            // `all_of` is true for an empty list, so without the first test a volume with no known
            // disk would pass as internal. One disk that is not internal makes the whole volume
            // external.
            internal = !disks.empty() && std::all_of(disks.begin(), disks.end(), block_devices::isInternal);
        }
        DriveReport report;
        // An unlabelled volume takes the last part of its mount point: "/mnt/data" becomes "data".
        report.name = values.name.value_or(fs::path(mount.mountPoint).filename().string());
        report.volumePath = mount.mountPoint;
        report.isInternal = internal;
        report.capacity = values.capacity;
        report.available = values.available;
        report.status = DriveStatus::unknown;
        reports.push_back(std::move(report));
    }
    return reports;
}

bool DiskHealthMonitor::isLocal(const MountInfoEntry& mount) {
    const auto& type = mount.fileSystemType;
    // squashfs images sit on loop devices, whose major is not 0, so the device test below would
    // let them through.
    if (type == "squashfs" ||
        std::find(networkFileSystems.begin(), networkFileSystems.end(), type) != networkFileSystems.end())
        return false;
    // btrfs and FUSE block file systems report an anonymous device number but name their device.
    return mount.major != 0 || mount.source.starts_with("/dev/");
}

bool DiskHealthMonitor::isBrowsable(const MountInfoEntry& mount) {
    const std::string_view path = mount.mountPoint;
    if (!path.starts_with('/')) return false;
    // Finds a hidden folder at any depth. It comes before the removable-media test, so hidden
    // mounts under /run/media are refused too.
    if (path.find("/.") != std::string_view::npos) return false;
    if (isWithin(path, removableMediaFolder)) return true;
    return std::none_of(systemFolders.begin(), systemFolders.end(),
                        [&](std::string_view folder) { return isWithin(path, folder); });
}

std::string DiskHealthMonitor::runCommand(const std::string& executable,
                                          const std::vector<std::string>& arguments) {
    const auto result =
        runSubprocess(executable, arguments, SubprocessOptions{.timeout = commandTimeLimit, .input = {}});
    if (!result) return {};
    return unicode::repaired(result->output);
}

std::int64_t DiskHealthMonitor::countLocalSnapshots(std::string_view listing) {
    std::int64_t count = 0;
    while (!listing.empty()) {
        const auto end = listing.find('\n');
        // Without a newline `end` is `npos` and the rest of the text is one line, so an
        // unterminated last line still counts.
        if (listing.substr(0, end).starts_with(snapshotPrefix)) ++count;
        listing = end == std::string_view::npos ? std::string_view{} : listing.substr(end + 1);
    }
    return count;
}

} // namespace sorvane
