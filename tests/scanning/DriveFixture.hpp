#pragma once

#include <filesystem>
#include <string>

#include "tests/support/TempDir.hpp"

namespace sorvane::testing {

// A fixture machine: a sysfs tree with block devices, a /dev folder, udev records and a mount
// table, all inside one temporary folder.
class DriveFixture {
public:
    std::filesystem::path sys() const { return dir_.path() / "sys"; }
    std::filesystem::path dev() const { return dir_.path() / "dev"; }
    std::filesystem::path udev() const { return dir_.path() / "udev"; }
    std::filesystem::path mountInfo() const { return dir_.path() / "mountinfo"; }
    std::string at(std::string_view relative) const { return dir_ / relative; }
    std::string folder(std::string_view relative) const { return dir_.dir(relative); }

    // A whole disk at `devicePath` below sys/devices, numbered "MAJOR:MINOR".
    std::filesystem::path disk(const std::string& devicePath, const std::string& number,
                               bool removable = false) const {
        const auto folder = sys() / "devices" / devicePath;
        dir_.write(relative(folder / "removable"), removable ? "1\n" : "0\n");
        registerDevice(folder, number);
        return folder;
    }
    std::filesystem::path partition(const std::filesystem::path& disk, const std::string& name,
                                    const std::string& number) const {
        const auto folder = disk / name;
        dir_.write(relative(folder / "partition"), "1\n");
        registerDevice(folder, number);
        return folder;
    }
    // An NVMe controller on the PCI bus with one namespace disk "<controller>n1".
    std::filesystem::path nvmeDisk(const std::string& controller, const std::string& model,
                                   const std::string& number) const {
        const std::string controllerPath = "pci0000:00/0000:00:01.0/nvme/" + controller;
        dir_.write(relative(sys() / "devices" / controllerPath / "model"), model + "\n");
        const auto disk = this->disk(controllerPath + "/" + controller + "n1", number);
        std::filesystem::create_directory_symlink("../../" + controller, disk / "device");
        return disk;
    }
    // `lower` is a member of the stacked device `upper` (device mapper, RAID).
    void member(const std::filesystem::path& upper, const std::filesystem::path& lower) const {
        std::filesystem::create_directories(upper / "slaves");
        std::filesystem::create_directory_symlink(lower, upper / "slaves" / lower.filename());
    }
    void udevRecord(const std::string& number, const std::string& text) const {
        dir_.write(relative(udev() / ("b" + number)), text);
    }
    void mounts(const std::string& text) const { dir_.write("mountinfo", text); }

    // One mountinfo line; spaces in the mount point are escaped as the kernel does.
    static std::string mountLine(int id, const std::string& number, const std::string& root,
                                 const std::string& mountPoint, const std::string& type,
                                 const std::string& source) {
        std::string escaped;
        for (const char c : mountPoint) escaped += c == ' ' ? std::string("\\040") : std::string(1, c);
        return std::to_string(id) + " 1 " + number + " " + root + " " + escaped +
               " rw,relatime shared:" + std::to_string(id) + " - " + type + " " + source + " rw\n";
    }

private:
    std::string relative(const std::filesystem::path& path) const {
        return std::filesystem::relative(path, dir_.path()).string();
    }
    void registerDevice(const std::filesystem::path& folder, const std::string& number) const {
        dir_.write(relative(folder / "dev"), number + "\n");
        std::filesystem::create_directories(sys() / "dev/block");
        std::filesystem::create_directories(sys() / "class/block");
        std::filesystem::create_directory_symlink(folder, sys() / "dev/block" / number);
        std::filesystem::create_directory_symlink(folder, sys() / "class/block" / folder.filename());
    }

    TempDir dir_;
};

} // namespace sorvane::testing
