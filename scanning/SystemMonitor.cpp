/*
 * Gathers the raw numbers of a system sample: busy and idle ticks per processor from procfs, and
 * received and sent bytes summed over device-backed interfaces from sysfs. The capture at the end
 * joins both with the caller's date. The values are running totals, so a load or a rate needs two
 * samples. Whatever cannot be read or parsed is left out instead of raising an error.
 */
#include "scanning/SystemMonitor.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <system_error>

#include "scanning/KernelText.hpp"

namespace sorvane {

std::vector<SystemSample::Ticks> SystemMonitor::parseCpuTicks(std::string_view text) {
    std::vector<SystemSample::Ticks> ticks;
    while (!text.empty()) {
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        // "cpu " is the machine-wide sum; only the numbered lines are processors.
        if (!line.starts_with("cpu") || line.size() < 4 || line[3] < '0' || line[3] > '9')
            continue;
        // Drops the "cpuN" label. A line without a space is emptied by the min, since
        // remove_prefix past the end is undefined.
        line.remove_prefix(std::min(line.find(' '), line.size()));

        // user nice system idle iowait irq softirq …; kernels before 2.6 stop after idle.
        std::array<std::uint64_t, 7> fields{};
        std::size_t count = 0;
        while (count < fields.size()) {
            const auto start = line.find_first_not_of(' ');
            if (start == std::string_view::npos)
                break;
            line.remove_prefix(start);
            const auto [next, error] = std::from_chars(line.data(), line.data() + line.size(), fields[count]);
            if (error != std::errc{})
                break;
            line.remove_prefix(static_cast<std::size_t>(next - line.data()));
            ++count;
        }
        // The first four columns are required; later ones that are absent stay zero. "cpu0 10 0 5
        // 80 5" gives busy 15 and idle 85, "cpu1 7 1 2 90" gives busy 10 and idle 90.
        if (count < 4)
            continue;
        const auto& [user, nice, system, idle, iowait, irq, softirq] = fields;
        ticks.push_back({user + nice + system + irq + softirq, idle + iowait});
    }
    return ticks;
}

std::vector<SystemSample::Ticks> SystemMonitor::cpuTicks(const std::filesystem::path& proc) {
    const auto text = kernel_text::read(proc / "stat");
    if (!text)
        return {};
    return parseCpuTicks(*text);
}

SystemMonitor::NetworkCounters SystemMonitor::networkCounters(const std::filesystem::path& sys) {
    NetworkCounters counters;
    std::error_code error;
    // Stepped with an error code: the monitor samples on the main thread, where a throw would escape.
    for (std::filesystem::directory_iterator it(sys / "class" / "net", error), end; !error && it != end;
         it.increment(error)) {
        const auto folder = it->path();
        // Kept apart from the loop's own error, which would otherwise end the walk at the first
        // interface without a device.
        std::error_code statusError;
        if (std::filesystem::symlink_status(folder / "device", statusError).type() ==
            std::filesystem::file_type::not_found) {
            continue;
        }
        const auto readCounter = [&](const char* name) -> std::optional<std::uint64_t> {
            const auto text = kernel_text::read(folder / "statistics" / name);
            return text ? kernel_text::counter(*text) : std::nullopt;
        };
        const auto received = readCounter("rx_bytes");
        const auto sent = readCounter("tx_bytes");
        // An interface counts with both directions or not at all, so one unreadable counter leaves
        // the two totals covering the same interfaces.
        if (!received || !sent)
            continue;
        counters.received += *received;
        counters.sent += *sent;
    }
    return counters;
}

SystemSample SystemSample::capture(std::chrono::system_clock::time_point date,
                                   const std::filesystem::path& proc, const std::filesystem::path& sys) {
    const auto network = SystemMonitor::networkCounters(sys);
    return SystemSample{SystemMonitor::cpuTicks(proc), network.received, network.sent, date};
}

} // namespace sorvane
