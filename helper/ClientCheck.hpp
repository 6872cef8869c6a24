#pragma once

#include <chrono>
#include <expected>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

#include "helperprotocol/FramedSocket.hpp"
#include "helperprotocol/LoaderEnvironment.hpp"

namespace sorvane {

// Who may talk to the helper: root or a member of the administrators' group, running one of the
// application's installed executables, owned by a trusted user and writable by nobody else, started
// without loader or plug-in overrides, with only trusted code mapped, not under a debugger, holding its
// end of the connection only as a descriptor made after it started, and the writer of every byte of its
// request; not dumpable, so no other process of its user may trace it and borrow an approval given to it;
// and in the helper's own user namespace, without which not being dumpable says nothing.
class ClientCheck {
public:
    struct Settings {
        // Absolute paths of the executables allowed to connect.
        std::vector<std::string> allowedExecutables;
        // Owners an allowed executable and every file mapped into it may have; root in the installed helper.
        std::vector<uid_t> trustedOwners{0};
        // The administrators' group; without one only root is admitted.
        std::optional<gid_t> adminGroup;
        std::filesystem::path proc = "/proc";
        // A dumpable client can be traced by any process of its user, which would then ask in its name.
        bool refuseDumpable = true;
        // For reading the client's descriptor tables; past it the client is refused rather than judged
        // on part of them.
        std::chrono::milliseconds descriptorBudget{std::chrono::seconds(5)};
    };

    // One executable mapping of a /proc/PID/maps text.
    struct Mapping {
        // "start-end" in hexadecimal without leading zeros: the mapping's name under /proc/PID/map_files,
        // where maps pads the addresses of a program loaded low.
        std::string range;
        dev_t device = 0;  // of the mapped file, as the kernel sees it in the client's namespace
        ino_t inode = 0;
        std::string path; // empty for anonymous memory; a deleted file keeps its " (deleted)" mark
        friend bool operator==(const Mapping&, const Mapping&) = default;
    };

    explicit ClientCheck(Settings settings) : settings_(std::move(settings)) {}

    // The peer's user and groups as the kernel recorded them at connect time.
    [[nodiscard]] std::expected<void, std::string> credentials(const PeerCredentials& peer) const;

    // Nothing when the process is admitted, else why not (for the log). `acceptedAt` is `bootTicks()`
    // taken when the connection was accepted: a process that started later only reuses the pid.
    // On admission, the process's start time (clock ticks after boot), which names it beside its pid.
    [[nodiscard]] std::expected<unsigned long long, std::string> admit(pid_t pid,
                                                                       unsigned long long acceptedAt) const;

    // Every byte of the request must have been written by the peer's process (`writers` as the kernel
    // recorded them): a copy of the connection in any other process, or in a thread of another process
    // with a descriptor table of its own, must not write a request in the peer's name.
    static std::expected<void, std::string> writtenBy(pid_t pid, const std::set<pid_t>& writers);

    // The peer must still hold the socket `peerSocket` (the inode of its end), and only close-on-exec, in
    // the descriptor table of each of its tasks (a thread made without sharing its creator's has one of its
    // own): a descriptor inherited across a program start lets code that ran before it write the request.
    // Only the peer's own tables are read, so no other process can make this slow.
    [[nodiscard]] std::expected<void, std::string> holdsConnection(pid_t pid, ino_t peerSocket) const;

    // Now, in the clock ticks after boot that process start times are counted in.
    static unsigned long long bootTicks();

    // The start time (clock ticks after boot) from a /proc/PID/stat text; none when malformed.
    static std::expected<unsigned long long, std::string> startTimeFrom(const std::string& statText);
    // The TracerPid from a /proc/PID/status text.
    static std::expected<pid_t, std::string> tracerFrom(const std::string& statusText);
    // The first loader variable a NUL-separated /proc/PID/environ text sets; none if none.
    static std::optional<std::string> loaderOverrideIn(std::string_view environ) {
        return LoaderEnvironment::loaderOverrideIn(environ);
    }
    // The executable mappings of a /proc/PID/maps text, each file once, in order; the kernel's own
    // pages ("[vdso]", "[vsyscall]") left out.
    static std::vector<Mapping> executableMappingsIn(std::string_view maps);
    // The name the QML engine's compiled code is mapped under; like all code in the process's own memory
    // it is let through.
    static constexpr std::string_view qmlCodeMapping = "/memfd:JITCode:QtQml (deleted)";
    // The flags of a /proc/PID/fdinfo/N text.
    static std::optional<unsigned long> flagsFrom(std::string_view fdinfo);

private:
    [[nodiscard]] std::expected<void, std::string> trustedMapping(int processFolder,
                                                                  const Mapping& mapping) const;

    Settings settings_;
};

} // namespace sorvane
