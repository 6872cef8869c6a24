/*
 * Lists the running desktop applications of a user by joining two sources: the desktop entries
 * found in the application folders, and the processes in /proc. Each process is matched to an
 * entry through the unit name in its cgroup, or failing that through its executable, and the
 * processes of one entry are grouped under the oldest of them. The entries are read first and stay
 * in place during the whole listing, because the lookup by program and the matches point into
 * them.
 */
#include "platform/RegularApps.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdlib>
#include <map>
#include <set>
#include <sys/stat.h>
#include <tuple>
#include <utility>
#include <unistd.h>

#include "scanning/KernelText.hpp"

namespace sorvane {
namespace {

namespace fs = std::filesystem;

bool isProcessID(std::string_view name) {
    return !name.empty() && std::ranges::all_of(name, [](char c) { return c >= '0' && c <= '9'; });
}

std::string baseName(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// Returns a view into the same text, so that text has to outlive the result.
std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
    return text;
}

// systemd writes characters that would break a unit name as "\xNN"; the application identifier
// "org.example.my-app" comes as "org.example.my\x2dapp".
std::string unescapeUnit(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        unsigned value = 0;
        // Both characters after "\x" must be hex digits, which the end pointer of from_chars
        // shows; a sequence like "\x2g" is copied unchanged.
        if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x' &&
            std::from_chars(text.data() + i + 2, text.data() + i + 4, value, 16).ptr == text.data() + i + 4) {
            out.push_back(static_cast<char>(value));
            // The loop's own step adds the fourth character.
            i += 3;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

// The first word of an Exec line, after any "env VAR=value" prefix; quotes removed.
std::string programOf(std::string_view exec) {
    // For `env LANG=C "/opt/My App/run" %U` the words are env, LANG=C, /opt/My App/run and %U; the
    // first two are passed over and the result is "run". Blanks inside quotes do not split a word.
    std::vector<std::string> words;
    std::string word;
    bool quoted = false;
    for (const char c : exec) {
        if (c == '"') {
            quoted = !quoted;
        } else if (c == ' ' && !quoted) {
            if (!word.empty()) words.push_back(std::exchange(word, {}));
        } else {
            word.push_back(c);
        }
    }
    if (!word.empty()) words.push_back(word);
    auto first = words.begin();
    if (first != words.end() && baseName(*first) == "env") {
        ++first;
        while (first != words.end() && first->find('=') != std::string::npos) ++first;
    }
    return first == words.end() ? std::string() : baseName(*first);
}

// Programs that run many applications: a process of one of them says nothing about which.
bool isLauncher(std::string_view program) {
    // Checked only for programs taken from desktop entries, which keeps these names out of the
    // lookup by executable.
    static constexpr std::array<std::string_view, 11> launchers{
        "flatpak", "snap", "env", "sh", "bash", "python", "python3", "perl", "java", "gjs", "electron"};
    return std::ranges::find(launchers, program) != launchers.end();
}

// Field 22 of /proc/PID/stat, in clock ticks since boot; the name in field 2 may hold blanks and ")".
std::optional<std::uint64_t> startTime(const fs::path& processDir) {
    const auto text = kernel_text::read(processDir / "stat");
    if (!text) return std::nullopt;
    // The last ")" ends the name whatever the name itself contains, so counting starts behind it
    // at field 3.
    const std::size_t close = text->rfind(')');
    if (close == std::string::npos) return std::nullopt;
    std::string_view rest = std::string_view(*text).substr(close + 1);
    // Each round drops the blanks in front and then one field, until the wanted one is at the
    // front.
    for (int field = 3; field <= 22; ++field) {
        rest = trimmed(rest);
        const std::size_t end = std::min(rest.find(' '), rest.size());
        if (field == 22) {
            std::uint64_t value = 0;
            if (std::from_chars(rest.data(), rest.data() + end, value).ec != std::errc{}) return std::nullopt;
            return value;
        }
        rest.remove_prefix(end);
    }
    return std::nullopt;
}

std::optional<std::string> executableName(const fs::path& processDir) {
    std::array<char, 4096> target{};
    // The length is used below because readlink adds no NUL. It also fails when the process has
    // gone or may not be inspected.
    const ssize_t length = ::readlink((processDir / "exe").c_str(), target.data(), target.size() - 1);
    if (length <= 0) return std::nullopt;
    std::string_view path(target.data(), static_cast<std::size_t>(length));
    // A program replaced by an update keeps running from the unlinked file.
    constexpr std::string_view deleted = " (deleted)";
    if (path.ends_with(deleted)) path.remove_suffix(deleted.size());
    return baseName(path);
}

// Identifier → entry, the first folder winning; sub-folders join the identifier with "-".
std::map<std::string, std::optional<RegularApps::Entry>> readEntries(const std::vector<fs::path>& folders) {
    // An empty value is kept on purpose: it marks an identifier whose entry is hidden, unreadable
    // or no application, so that a later folder cannot bring it back.
    std::map<std::string, std::optional<RegularApps::Entry>> entries;
    for (const fs::path& folder : folders) {
        std::error_code error;
        // With the error code overloads a missing folder is simply passed over instead of
        // throwing.
        for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
            if (it->path().extension() != ".desktop" || !it->is_regular_file(error)) continue;
            // The identifier comes from the path below the folder: "kde/viewer.desktop" becomes
            // "kde-viewer".
            std::string id = it->path().lexically_relative(folder).replace_extension().string();
            std::ranges::replace(id, '/', '-');
            // Earlier folders take precedence, so their order in the options matters.
            if (entries.contains(id)) continue;
            const auto text = kernel_text::read(it->path());
            entries.emplace(id, text ? RegularApps::parseEntry(id, *text) : std::nullopt);
        }
    }
    return entries;
}

// What is needed to order processes by age: the start in clock ticks, then the process id for
// those that began in the same tick.
struct Candidate {
    std::uint64_t started = 0;
    std::int32_t pid = 0;
};

} // namespace

std::optional<std::string> RegularApps::applicationOfCgroup(std::string_view cgroupText) {
    // The unified hierarchy's line, "0::/user.slice/…/app.slice/app-gnome-org.gnome.Evolution-4711.scope".
    std::string_view line;
    while (!cgroupText.empty()) {
        // The min() here and below lets the last line end without a newline.
        const std::size_t end = std::min(cgroupText.find('\n'), cgroupText.size());
        if (cgroupText.starts_with("0::")) line = cgroupText.substr(3, end - 3);
        cgroupText.remove_prefix(std::min(end + 1, cgroupText.size()));
    }
    // Without a slash rfind gives npos, which plus one wraps to zero, so the whole line is taken
    // as the unit.
    std::string_view unit = line.substr(std::min(line.rfind('/') + 1, line.size()));
    if (!unit.starts_with("app-")) return std::nullopt;
    if (unit.ends_with(".scope")) {
        unit.remove_suffix(6);
        // A scope name ends in a part unique to the launch: "app-gnome-org.gnome.Evolution-4711"
        // is cut to "app-gnome-org.gnome.Evolution", and the steps below leave
        // "org.gnome.Evolution".
        const std::size_t random = unit.rfind('-');
        // Index 3 is the dash of "app-" itself, so nothing would be left for an identifier.
        if (random <= 3) return std::nullopt;
        unit = unit.substr(0, random);
    } else if (unit.ends_with(".service")) {
        unit.remove_suffix(8);
        // A service may carry an instance behind "@", which is dropped:
        // "app-org.example.Viewer@autostart" gives "app-org.example.Viewer". Without "@" the whole
        // name stays.
        unit = unit.substr(0, unit.find('@'));
    } else {
        return std::nullopt;
    }
    unit.remove_prefix(4);
    // An unescaped "-" parts the launcher from the identifier, whose own dashes are escaped.
    if (const std::size_t dash = unit.find('-'); dash != std::string_view::npos) unit.remove_prefix(dash + 1);
    if (unit.empty()) return std::nullopt;
    // Unescaping has to come last; done earlier, the identifier's own dashes would look like the
    // separators searched for above.
    return unescapeUnit(unit);
}

std::optional<RegularApps::Entry> RegularApps::parseEntry(std::string id, std::string_view text) {
    // Keys count only inside the main group, since action groups in the same file have their own
    // Name and Exec.
    bool inMain = false;
    std::string type;
    std::string name;
    std::string exec;
    bool shown = true;
    while (!text.empty()) {
        const std::size_t end = std::min(text.find('\n'), text.size());
        const std::string_view line = trimmed(text.substr(0, end));
        text.remove_prefix(std::min(end + 1, text.size()));
        if (line.starts_with('[')) {
            inMain = line == "[Desktop Entry]";
            continue;
        }
        const std::size_t equals = line.find('=');
        if (!inMain || equals == std::string_view::npos) continue;
        // Keys are compared whole, so translated ones such as "Name[de]" and commented lines such
        // as "#Name" are ignored.
        const std::string_view key = trimmed(line.substr(0, equals));
        const std::string_view value = trimmed(line.substr(equals + 1));
        if (key == "Type") type = value;
        else if (key == "Name") name = value;
        else if (key == "Exec") exec = value;
        else if ((key == "NoDisplay" || key == "Hidden") && value == "true") shown = false;
    }
    // Also rejects an entry without a Type. The text has to be read to the end first, as the keys
    // may come in any order.
    if (type != "Application" || !shown) return std::nullopt;
    // A missing Exec leaves the program empty; such an entry can still be matched through its
    // cgroup.
    return Entry{std::move(id), name.empty() ? std::string("?") : name, programOf(exec)};
}

// The user's own folder comes first so that its entries override the system's, given that the
// first folder wins when they are read.
std::vector<fs::path> RegularApps::systemApplicationFolders() {
    std::vector<fs::path> folders;
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    if (dataHome && *dataHome) folders.emplace_back(fs::path(dataHome) / "applications");
    else if (home && *home) folders.emplace_back(fs::path(home) / ".local/share/applications");
    const char* dataDirs = std::getenv("XDG_DATA_DIRS");
    // An empty variable is treated like an unset one and gets the default pair.
    std::string_view dirs = dataDirs && *dataDirs ? dataDirs : "/usr/local/share:/usr/share";
    while (!dirs.empty()) {
        const std::size_t end = std::min(dirs.find(':'), dirs.size());
        // Empty parts, as in "/a::/b", are skipped; they would otherwise become a path relative to
        // the working directory.
        if (end > 0) folders.emplace_back(fs::path(dirs.substr(0, end)) / "applications");
        dirs.remove_prefix(std::min(end + 1, dirs.size()));
    }
    return folders;
}

std::vector<MemoryMonitor::Process> RegularApps::list(const Options& options) {
    const auto entries = readEntries(options.applicationFolders);
    // Points into `entries`. When several entries start the same program, emplace keeps the first
    // in order of identifier.
    std::map<std::string, const Entry*> byProgram;
    for (const auto& [id, entry] : entries) {
        if (entry && !entry->program.empty() && !isLauncher(entry->program))
            byProgram.emplace(entry->program, &*entry);
    }

    std::map<std::string, std::vector<Candidate>> members;
    std::error_code error;
    for (fs::directory_iterator it(options.proc, error), end; !error && it != end; it.increment(error)) {
        const std::string pidText = it->path().filename().string();
        if (!isProcessID(pidText)) continue;
        const auto pid = static_cast<std::int32_t>(std::strtol(pidText.c_str(), nullptr, 10));
        struct stat status {};
        // The stat gives the owner of the process directory and fails for a process that has just
        // ended.
        if (pid == options.ownProcess || ::stat(it->path().c_str(), &status) != 0 || status.st_uid != options.user)
            continue;

        const Entry* entry = nullptr;
        // The cgroup is asked first because it names the application even when the executable is a
        // shared interpreter or launcher.
        if (const auto cgroup = kernel_text::read(it->path() / "cgroup")) {
            if (const auto id = applicationOfCgroup(*cgroup)) {
                const auto found = entries.find(*id);
                // An identifier without a usable entry leaves `entry` null, and the executable is
                // tried next.
                if (found != entries.end() && found->second) entry = &*found->second;
            }
        }
        if (!entry) {
            const auto program = executableName(it->path());
            const auto found = program ? byProgram.find(*program) : byProgram.end();
            if (found != byProgram.end()) entry = found->second;
        }
        const auto started = startTime(it->path());
        // A process that ended before its start time could be read is left out, since it could not
        // be ordered.
        if (entry && started) members[entry->id].push_back({*started, pid});
    }

    std::vector<std::pair<Candidate, MemoryMonitor::Process>> apps;
    for (auto& [id, candidates] : members) {
        // Puts the oldest process first. Its id then stands for the whole application, which stays
        // stable while helper processes come and go.
        std::ranges::sort(candidates, [](const Candidate& a, const Candidate& b) {
            return std::tie(a.started, a.pid) < std::tie(b.started, b.pid);
        });
        // Both front() and the entry are certain to exist: a group is created only together with
        // its first member, and its key comes from a matched entry.
        MemoryMonitor::Process process{candidates.front().pid, entries.at(id)->name, id, {}};
        // The leading process is among the members too.
        for (const Candidate& candidate : candidates) process.members.push_back(candidate.pid);
        apps.emplace_back(candidates.front(), std::move(process));
    }
    // Applications are ordered by the start of their oldest process, so the list does not depend
    // on the order in which /proc is read.
    std::ranges::sort(apps, [](const auto& a, const auto& b) {
        return std::tie(a.first.started, a.first.pid) < std::tie(b.first.started, b.first.pid);
    });
    std::vector<MemoryMonitor::Process> result;
    for (auto& [leader, process] : apps) result.push_back(std::move(process));
    return result;
}

} // namespace sorvane
