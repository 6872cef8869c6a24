/*
 * Finds the desktop entries of the machine and turns them into a list of installed applications,
 * each with the path its removal would take. Folders come from the environment once, in order of
 * precedence; one entry per desktop id survives, and reading it either yields an application or
 * rejects it. A second pass over the finished list then settles the programs below the home
 * folder: it gathers what the other launchers, autostart entries and user units name, and decides
 * whether the entry, the program or its whole folder goes. Until that pass a plain home program
 * carries a size of zero.
 */
#include "scanning/DesktopApplications.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string_view>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include "core/Unicode.hpp"
#include "core/UserDirs.hpp"
#include "core/XdgHomes.hpp"
#include "scanning/DesktopEntry.hpp"
#include "scanning/EntryPaths.hpp"
#include "scanning/KeyFile.hpp"
#include "scanning/LaunchedProgram.hpp"
#include "scanning/ProgramAccessTime.hpp"
#include "scanning/ProgramFile.hpp"
#include "scanning/VendorUninstaller.hpp"

namespace sorvane {

namespace {

namespace fs = std::filesystem;

// Null gives an empty list and empty parts are dropped, so "/a::/b:" gives "/a" and "/b". In PATH
// an empty part would mean the current folder, which is thereby ignored.
std::vector<std::string> splitList(const char* value) {
    std::vector<std::string> parts;
    if (value == nullptr) return parts;
    std::string_view text(value);
    while (!text.empty()) {
        const auto colon = text.find(':');
        const auto part = text.substr(0, colon);
        if (!part.empty()) parts.emplace_back(part);
        // The last part has no colon after it: substr has then taken the whole rest, and removing
        // all of it ends the loop.
        text.remove_prefix(colon == std::string_view::npos ? text.size() : colon + 1);
    }
    return parts;
}

// Only an absolute value counts. Unset, empty and relative values all give the fallback; an empty
// one fails because its first character is the terminator.
std::string environmentOr(const char* name, std::string fallback) {
    const char* value = std::getenv(name);
    return value != nullptr && *value == '/' ? std::string(value) : std::move(fallback);
}

// stat follows links, so a link to a program counts. The test for a regular file is needed because
// access grants X_OK on folders that can be entered.
bool isExecutableFile(const std::string& path) {
    struct stat record {};
    return ::stat(path.c_str(), &record) == 0 && S_ISREG(record.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// Strictly below, by text alone: "/home/a/b" is under "/home/a", while "/home/ab", "/home/a" and
// "/home/a/" are not. The size test comes first and keeps the index in range. `folder` must have
// no trailing slash, or nothing matches; links and ".." are not resolved.
bool under(std::string_view path, std::string_view folder) {
    return path.size() > folder.size() + 1 && path.starts_with(folder) && path[folder.size()] == '/';
}

} // namespace

// At least three parts divided by single dots: "org.example.App" passes, "example.App" and
// "org..App" do not. No slash gets through, so callers can append the id to an installation's path
// as one folder name.
bool DesktopApplications::isFlatpakId(std::string_view id) {
    if (id.empty() || id.size() > 255 || id.front() == '-' || id.front() == '.' || id.back() == '.') return false;
    int dots = 0;
    for (std::size_t i = 0; i < id.size(); ++i) {
        const char c = id[i];
        if (c == '.') {
            // A first character of '.' was refused above, so `i` is at least 1 here.
            if (id[i - 1] == '.') return false;
            ++dots;
        } else if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                     c == '-')) {
            return false;
        }
    }
    return dots >= 2;
}

namespace {

// The Flatpak installation whose exported entries hold `entry`: ".../flatpak/exports/share/applications/x"
// gives ".../flatpak".
std::optional<std::string> flatpakInstallation(const std::string& entry) {
    static constexpr std::string_view exports = "/exports/share/applications/";
    // The last occurrence counts, so a parent folder that happens to repeat this path does not cut
    // the installation short.
    const auto at = entry.rfind(exports);
    if (at == std::string::npos) return std::nullopt;
    std::string installation = entry.substr(0, at);
    if (!installation.ends_with("/flatpak")) return std::nullopt;
    return installation;
}

// `env NAME=value program ...` starts the program.
std::vector<std::string> withoutEnv(std::vector<std::string> arguments) {
    if (arguments.empty() || (arguments[0] != "env" && arguments[0] != "/usr/bin/env")) return arguments;
    // Skipping ends at the first word that is no assignment, an option of env included. With
    // nothing but assignments the result is empty, so callers must test for that before taking the
    // first word.
    auto first = arguments.begin() + 1;
    while (first != arguments.end() && first->find('=') != std::string::npos && !first->starts_with("-")) ++first;
    return {first, arguments.end()};
}

// The entry's own "--command=" names the program inside the deployed application; without it there
// is no time to give. The first such option decides, even when its value is refused.
std::optional<InstalledApp::Date> flatpakLastUsed(const std::string& deploy, const std::vector<std::string>& arguments) {
    for (const auto& argument : arguments) {
        if (!argument.starts_with("--command=")) continue;
        // The prefix "--command=" is ten characters long. The value becomes one file name below
        // "bin", so a slash, "." or ".." would lead elsewhere and gives none.
        const std::string command = argument.substr(10);
        if (command.empty() || command.find('/') != std::string::npos || command == "." || command == "..")
            return std::nullopt;
        return programAccessTime(deploy + "/current/active/files/bin/" + command);
    }
    return std::nullopt;
}

} // namespace

DesktopApplications DesktopApplications::fromEnvironment(std::string home) {
    DesktopApplications sources;
    sources.dataHome = environmentOr("XDG_DATA_HOME", home + "/.local/share");
    sources.dataDirs = splitList(std::getenv("XDG_DATA_DIRS"));
    if (sources.dataDirs.empty()) sources.dataDirs = {"/usr/local/share", "/usr/share"};
    // These are added even when XDG_DATA_DIRS leaves them out, and at the end, so that for a
    // shared desktop id an entry from a folder the environment names comes first. The comparison
    // is by exact text; a variant with a trailing slash is merged later by applicationFolders().
    for (std::string extra : {sources.dataHome + "/flatpak/exports/share", std::string("/var/lib/flatpak/exports/share"),
                              std::string("/var/lib/snapd/desktop")}) {
        if (std::ranges::find(sources.dataDirs, extra) == sources.dataDirs.end())
            sources.dataDirs.push_back(std::move(extra));
    }
    sources.searchPath = splitList(std::getenv("PATH"));
    sources.configHome = XdgHomes::fromEnvironment(home).config;
    sources.configDirs = splitList(std::getenv("XDG_CONFIG_DIRS"));
    if (sources.configDirs.empty()) sources.configDirs = {"/etc/xdg"};
    // Moved only now, as the lines above still build paths from it.
    sources.home = std::move(home);
    return sources;
}

// The order is the precedence: the user's own data folder first, then the others as listed.
// candidates() relies on it when two folders hold the same id.
std::vector<std::string> DesktopApplications::applicationFolders() const {
    std::vector<std::string> folders;
    const auto add = [&](const std::string& data) {
        // Trailing slashes go before the comparison, so "/usr/share/" and "/usr/share" give one
        // folder and its entries are not walked twice.
        std::string folder = data;
        while (folder.size() > 1 && folder.ends_with('/')) folder.pop_back();
        folder += "/applications";
        if (std::ranges::find(folders, folder) == folders.end()) folders.push_back(std::move(folder));
    };
    add(dataHome);
    for (const auto& data : dataDirs) add(data);
    return folders;
}

// The first entry with an id claims it before read() looks at the content. A user's entry marked
// Hidden thus still masks the system's entry of that id, and the application disappears from the
// list.
std::vector<DesktopApplications::Candidate> DesktopApplications::candidates() const {
    std::vector<Candidate> found;
    std::set<std::string> ids;
    for (const auto& folder : applicationFolders()) {
        std::error_code error;
        fs::recursive_directory_iterator walk(folder, fs::directory_options::none, error);
        // A missing or unreadable folder is passed over and the rest still count. An error later
        // in the walk ends this folder only, keeping the entries found so far.
        if (error) continue;
        std::vector<Candidate> here;
        for (; walk != fs::recursive_directory_iterator(); walk.increment(error)) {
            if (error) break;
            const std::string relative = walk->path().lexically_relative(folder).string();
            const auto id = DesktopEntry::idFor(relative);
            if (!id || walk->is_directory(error)) continue;
            here.push_back({*id, walk->path().string()});
        }
        // Listing order differs between file systems; a sorted folder gives the same winner every time.
        std::ranges::sort(here, {}, &Candidate::path);
        for (auto& candidate : here) {
            // `insert` reports false for an id already taken, by an earlier folder or by an
            // earlier path in this one.
            if (ids.insert(candidate.id).second) found.push_back(std::move(candidate));
        }
    }
    return found;
}

namespace {

// Letters and digits only, lower-cased: "Lantern-Viewer 1.2" and "lanternviewer12" compare as one.
std::string nameKey(std::string_view text) {
    std::string key;
    for (const char c : unicode::lowercased(text)) {
        const auto byte = static_cast<unsigned char>(c);
        // Bytes from 0x80 up are parts of UTF-8 characters outside ASCII and stay, so a Cyrillic
        // name still gives a key. Key lengths are therefore counted in bytes: two Cyrillic letters
        // make four.
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || byte >= 0x80) key.push_back(c);
    }
    return key;
}

// The names a folder of the application's own carries: its name, the first word of it, the desktop id's
// last word and the program's name without extension. Shorter keys than three name too much.
std::vector<std::string> ownNames(const InstalledApp& app) {
    // "Lantern Viewer" with the id "org.example.Lantern" and the program "lantern-bin.sh" gives
    // "lanternviewer", "lantern" and "lanternbin"; the id's "lantern" repeats the first word and
    // is dropped.
    std::vector<std::string> keys;
    const auto add = [&](std::string_view text) {
        std::string key = nameKey(text);
        if (key.size() >= 3 && std::ranges::find(keys, key) == keys.end()) keys.push_back(std::move(key));
    };
    add(app.name);
    add(std::string_view(app.name).substr(0, app.name.find_first_of(" \t-_:")));
    // Without a dot rfind gives npos, and npos + 1 wraps to 0, so the whole id is taken.
    add(std::string_view(app.bundleIdentifier).substr(app.bundleIdentifier.rfind('.') + 1));
    // A launcher's generic name ("run.sh", "start") names no application.
    static constexpr std::array<std::string_view, 8> generic{"run", "start", "launch", "launcher",
                                                             "main", "app", "bin", "game"};
    const std::string file = fs::path(app.path).filename().string();
    // Cut at the first dot, not the last: "lantern-1.2.AppImage" gives "lantern1".
    const std::string stem = nameKey(std::string_view(file).substr(0, file.find('.')));
    if (std::ranges::find(generic, stem) == generic.end()) add(stem);
    return keys;
}

// The folder's key has to begin with one of the names, so that a version may follow: "Lantern-2.1"
// becomes "lantern21" and matches "lantern". A folder named with only a part of the name, such as
// "lan", does not match.
bool namedFor(std::string_view folderName, const std::vector<std::string>& keys) {
    const std::string folder = nameKey(folderName);
    return std::ranges::any_of(keys, [&](const std::string& key) { return folder.starts_with(key); });
}

} // namespace

namespace {

// Every file below `folder` whose name ends in `suffix` (any when empty), links to files included, in name
// order; `deep` walks the folders inside too.
std::vector<std::string> filesIn(const std::string& folder, std::string_view suffix, bool deep) {
    std::vector<std::string> files;
    std::error_code error;
    const auto take = [&](const fs::directory_entry& entry) {
        const std::string path = entry.path().string();
        if (!suffix.empty() && !path.ends_with(suffix)) return;
        // is_directory follows links: a link to a folder is left out, while a dangling link counts
        // as a file. An error it sets does not end the walk, because the increment overwrites it
        // before the loop looks.
        if (!entry.is_directory(error)) files.push_back(path);
    };
    if (deep) {
        // A subfolder the user may not open is skipped. Any other error ends the walk, and the
        // files found up to then are returned.
        fs::recursive_directory_iterator walk(folder, fs::directory_options::skip_permission_denied, error);
        for (; !error && walk != fs::recursive_directory_iterator(); walk.increment(error)) take(*walk);
    } else {
        fs::directory_iterator list(folder, error);
        for (; !error && list != fs::directory_iterator(); list.increment(error)) take(*list);
    }
    std::ranges::sort(files);
    return files;
}

// The words of a unit's command line: systemd's quoting is the shell's, its prefixes ("-", "@", "+", "!",
// ":") say how to run it and "%h" is the home folder.
std::vector<std::string> unitCommand(std::string line, const std::string& home) {
    while (!line.empty() && std::string_view("-@+!:").find(line.front()) != std::string_view::npos) line.erase(0, 1);
    // The search goes on behind the inserted text, so a home path that itself contains "%h" is not
    // expanded again without end.
    for (auto at = line.find("%h"); at != std::string::npos; at = line.find("%h", at + home.size()))
        line.replace(at, 2, home);
    // The words of all commands on the line end up in one list, so the paths of a later command
    // are seen too, while the first word remains the first command's program.
    std::vector<std::string> words;
    const auto commands = shellCommands(line, home);
    // A ";" alone separates commands in a unit, as in a shell.
    for (const auto& command : commands) words.insert(words.end(), command.begin(), command.end());
    return words;
}

} // namespace

// Lists what each launcher, autostart entry and user unit names, so that removalRoot() can tell
// whether something else needs a folder. Unlike candidates() it keeps entries whose id is masked
// or that are hidden from menus, since they may still name files there.
std::vector<DesktopApplications::EntryReference> DesktopApplications::entryReferences() const {
    std::vector<EntryReference> references;
    std::error_code error;
    // Each path goes in as written and with its links resolved, so a later comparison works with
    // either spelling. weakly_canonical also accepts a path whose last parts no longer exist.
    const auto withLinks = [&](EntryReference& reference, const std::vector<std::string>& paths) {
        const auto insert = [&](const std::string& path) {
            reference.paths.insert(path);
            const auto resolved = fs::weakly_canonical(path, error);
            if (!error) reference.paths.insert(resolved.string());
        };
        for (const auto& path : paths) {
            insert(path);
            // A launcher may be a wrapper script: what it starts is named inside it (one level deep).
            for (const auto& named : scriptPaths(path, home, home, searchPath)) insert(named);
        }
    };
    // The real file behind all links, so two entries that reach one program by different links
    // compare equal. Empty means no program was found; two empty results say nothing about each
    // other, so users of the field test for that first.
    const auto programOf = [&](const std::vector<std::string>& command) -> std::string {
        const auto arguments = withoutEnv(command);
        if (arguments.empty()) return {};
        const auto program = resolvedProgram(arguments[0]);
        if (!program) return {};
        const auto resolved = fs::weakly_canonical(*program, error);
        return error ? std::string() : resolved.string();
    };
    // `launches` is false for autostart entries: they count as users of a folder, but not as a
    // further application started by the same program.
    const auto readEntry = [&](const std::string& path, bool launches) {
        const auto entry = DesktopEntry::readFile(path);
        if (!entry) return;
        EntryReference reference{path, {}, {}, entry->value("Name").value_or(""), launches};
        withLinks(reference, entryPaths(*entry, home, searchPath));
        const auto arguments = withoutEnv(entry->execArguments());
        reference.program = programOf(arguments);
        // The program itself is passed over; on an empty list begin() + 1 would lie beyond the
        // end. "viewer --new file" gives something to run or open, "viewer --new" does not.
        reference.givesArgument = std::any_of(arguments.begin() + (arguments.empty() ? 0 : 1), arguments.end(),
                                              [](const std::string& word) { return !word.starts_with('-'); });
        references.push_back(std::move(reference));
    };

    for (const auto& folder : applicationFolders()) {
        for (const auto& path : filesIn(folder, ".desktop", true)) readEntry(path, true);
    }
    const std::string config = configHome.empty() ? home + "/.config" : configHome;
    for (const auto& path : filesIn(UserDirs::read(home, configHome).desktop, ".desktop", false)) readEntry(path, true);
    std::vector<std::string> autostart{config + "/autostart"};
    for (const auto& folder : configDirs) autostart.push_back(folder + "/autostart");
    for (const auto& folder : autostart) {
        for (const auto& path : filesIn(folder, ".desktop", false)) readEntry(path, false);
    }

    // The user's units, their drop-ins and the links that enable them.
    static constexpr std::array<std::string_view, 7> commands{"ExecStart",   "ExecStartPre", "ExecStartPost",
                                                              "ExecCondition", "ExecReload", "ExecStop",
                                                              "ExecStopPost"};
    for (const std::string& folder : {config + "/systemd/user", dataHome + "/systemd/user"}) {
        for (const auto& path : filesIn(folder, {}, true)) {
            EntryReference reference{path, {}, {}};
            // A link that enables a unit names it; the unit itself is read where it lies.
            const bool link = fs::is_symlink(fs::symlink_status(path, error));
            // symlink_status looks at the link itself; a status that followed it would report the
            // unit behind it.
            if (link) {
                const fs::path target = fs::read_symlink(path, error);
                if (!error) {
                    // A relative target starts at the link's own folder: "../x.service" in
                    // "user/default.target.wants" becomes "user/x.service".
                    const fs::path absolute = target.is_absolute() ? target : fs::path(path).parent_path() / target;
                    withLinks(reference, {absolute.lexically_normal().string()});
                }
            }
            const auto text = [&]() -> std::optional<std::string> {
                // The test for a regular file keeps a pipe from blocking the read. When the size
                // cannot be had, file_size returns the largest number, which fails the limit as
                // well.
                if (link || !fs::is_regular_file(path, error) || fs::file_size(path, error) > 1'000'000) return std::nullopt;
                std::ifstream file(path, std::ios::binary);
                return std::string(std::istreambuf_iterator<char>(file), {});
            }();
            if (text) {
                const KeyFile unit = KeyFile::parse(*text);
                // Stays the home folder unless the unit names a folder that is absolute after
                // expansion.
                std::string working = home;
                if (auto folderValue = unit.value("Service", "WorkingDirectory")) {
                    // The leading "-" only lets the unit run when the folder is missing and is no
                    // part of the path. After it "~/x" becomes the home folder plus "/x", since
                    // substr(1) keeps the slash.
                    if (folderValue->starts_with('-')) folderValue->erase(0, 1);
                    if (*folderValue == "~" || folderValue->starts_with("~/")) *folderValue = home + folderValue->substr(1);
                    for (auto at = folderValue->find("%h"); at != std::string::npos;
                         at = folderValue->find("%h", at + home.size()))
                        folderValue->replace(at, 2, home);
                    if (folderValue->starts_with('/')) {
                        working = *folderValue;
                        // Working in a folder counts as using it, even when no command names a
                        // file there.
                        withLinks(reference, {working});
                    }
                }
                for (const auto key : commands) {
                    for (const auto& line : unit.values("Service", key)) {
                        const auto words = unitCommand(line, home);
                        withLinks(reference, commandPaths(words, working, home, searchPath));
                        // The first ExecStart that resolves to a program gives the unit its
                        // program; the other commands contribute paths only.
                        if (key == "ExecStart" && reference.program.empty()) reference.program = programOf(words);
                    }
                }
            }
            // A file that names no path can keep no folder and is left out.
            if (!reference.paths.empty()) references.push_back(std::move(reference));
        }
    }
    return references;
}

// Three outcomes: the program alone; its whole folder, when that is proven to be the
// application's; or the program with the folder offered beside it for the user to decide. Every
// doubt on the way ends in the program alone.
DesktopApplications::RemovalRoot DesktopApplications::removalRoot(const InstalledApp& app,
                                                                  const std::vector<EntryReference>& references,
                                                                  const CancelTest& isCancelled) const {
    const std::string& program = app.path;
    RemovalRoot alone{program, std::nullopt, std::nullopt};
    if (app.kind != InstalledApp::Kind::homeProgram || !under(program, home)) return alone;
    // "~/Lantern/bin/lantern" gives "~/Lantern". For "~/bin/tool" the step up arrives at the home
    // folder itself, which is not strictly below home, so the program stays alone.
    fs::path folder = fs::path(program).parent_path();
    if (folder.filename() == "bin") folder = folder.parent_path();
    const std::string text = folder.string();
    if (!under(text, home)) return alone;
    const UserDirs folders = UserDirs::read(home, configHome);
    // Places that hold many things at once. They are refused even when an application's name
    // happens to match, as with one called "Music".
    std::set<std::string> shared{home + "/bin", home + "/Applications", home + "/opt", home + "/snap",
                                 home + "/.local/opt"};
    for (const std::string* place : {&folders.desktop, &folders.downloads, &folders.templates, &folders.publicShare,
                                     &folders.documents, &folders.music, &folders.pictures, &folders.videos}) {
        shared.insert(*place);
    }
    // Hidden folders are the desktop's and the programs' settings; only a container of applications holds
    // an application's own folder among them.
    const std::string relative = fs::path(text).lexically_relative(home).string();
    // "~/.lantern" counts as hidden and "~/.local/opt/lantern" does not. The test is strict, so
    // ".local/opt" itself is still refused.
    const bool hidden = relative.starts_with('.') && !under(text, home + "/.local/opt");
    if (shared.contains(text) || hidden || !namedFor(folder.filename().string(), ownNames(app))) return alone;

    std::error_code error;
    // Both spellings are needed below, because references hold paths as written and as resolved.
    const std::string real = fs::canonical(folder, error).string();
    if (error) return alone;
    const std::string ownProgram = fs::weakly_canonical(program, error).string();
    std::set<std::string> others;
    std::set<std::string> keptBy;
    const std::string normalProgram = fs::path(program).lexically_normal().string();
    for (const auto& reference : references) {
        // The application's own entry, and any other that starts the same real program, cannot
        // keep the folder from it. The test for empty stops unresolved programs from matching.
        if (reference.entry == app.desktopEntry || (!reference.program.empty() && reference.program == ownProgram))
            continue;
        // An entry for the folder's own uninstaller goes with the application and does not count
        // as another user of the folder.
        if (VendorUninstaller::isUninstallerInside(reference.entry, real) ||
            VendorUninstaller::isUninstallerInside(reference.entry, text))
            continue;
        // Another entry of the same program, behind a wrapper, is the application's own.
        const bool inside = std::ranges::any_of(reference.paths, [&](const std::string& path) {
            return path != ownProgram && path != normalProgram &&
                   (path == text || path == real || under(path, text) || under(path, real));
        });
        if (!inside) continue;
        // All paths of the reference are passed on, not only those that lie inside the folder.
        others.insert(reference.paths.begin(), reference.paths.end());
        keptBy.insert(reference.entry);
    }
    // A reference may name this program next to another file in the folder. Left in, the
    // application's own program would be judged as something another entry needs.
    others.erase(ownProgram);
    others.erase(normalProgram);
    const auto judgement = ProgramFolder::judge(text, program, others, installGap, isCancelled, modifiedTolerance);
    if (judgement.provable) return {real, judgement.fingerprint, std::nullopt, judgement.contents};
    // A folder that could not be read whole is not offered either: nobody could say what in it is whose.
    if (!judgement.fingerprint) return alone;
    // The folder may hold things that are not the application's, so `alone.path` stays the program
    // and the folder travels beside it with all that speaks against taking it: user files, other
    // programs, mount points and the entries that use it.
    Leftover offered{text, {}, {}, Leftover::Match::possible, Leftover::Kind::programFolder,
                     FileIdentity::of(text)};
    offered.userFiles = judgement.userFiles;
    offered.userFileCount = judgement.userFileCount;
    offered.otherPrograms = judgement.otherPrograms;
    offered.mountPoints = judgement.mountPoints;
    offered.fingerprint = judgement.fingerprint;
    offered.usersThings = judgement.usersThings;
    offered.keptBy.assign(keptBy.begin(), keptBy.end());
    offered.contents = judgement.contents;
    alone.ownFolder = std::move(offered);
    return alone;
}

namespace {

// The application is its entry alone: the launcher it starts through is not its own.
void asEntryOnly(InstalledApp& app, std::string launcher, bool measureSizes) {
    // `launcher` is a copy, as the caller may pass `app.path`, which the next line overwrites. A
    // launcher that is not empty also tells settleRemovalRoots() to leave the application's path
    // as it is.
    app.launcher = std::move(launcher);
    app.path = app.desktopEntry;
    app.kind = InstalledApp::Kind::homeProgram;
    // The launcher's access time is every game's it starts.
    app.lastUsed.reset();
    // Size and identity are those of the entry, so both have to follow the change of `path`.
    app.size = measureSizes ? SizeCalculator::allocatedSize(app.path) : ByteCount::zero;
    app.identity = FileIdentity::of(app.path);
}

} // namespace

// Runs after read() has made the list. It replaces path, size and identity of home programs, and
// may turn an AppImage or a home program into its entry alone. With neither kind in the list it
// returns before the costly walk through all entries and units.
void DesktopApplications::settleRemovalRoots(std::vector<InstalledApp>& apps, bool measureSizes,
                                             const CancelTest& isCancelled) const {
    if (std::ranges::none_of(apps, [](const InstalledApp& app) {
            return app.kind == InstalledApp::Kind::homeProgram || app.kind == InstalledApp::Kind::appImage;
        }))
        return;
    const auto references = entryReferences();
    for (auto& app : apps) {
        if (app.kind != InstalledApp::Kind::homeProgram && app.kind != InstalledApp::Kind::appImage) continue;
        // Applications not yet reached stay as read() left them, home programs with a size of
        // zero.
        if (isCancelled && isCancelled()) break;
        if (app.launcher.empty()) {
            // A program that other entries start under other names, this one handing it something to run,
            // is their launcher.
            const auto own = std::ranges::find(references, app.desktopEntry, &EntryReference::entry);
            // Say "One" runs "play /x/one" and "Two" runs "play /x/two": same program, different
            // names, each with an argument, so both become entries and removing one leaves "play"
            // for the other. A copy of the entry on the desktop has the same name and does not
            // count.
            const bool launcher =
                own != references.end() && own->givesArgument && !own->program.empty() &&
                std::ranges::any_of(references, [&](const EntryReference& other) {
                    return other.launches && other.entry != own->entry && other.program == own->program &&
                           other.name != own->name;
                });
            if (launcher) asEntryOnly(app, app.program.empty() ? app.path : app.program, measureSizes);
        }
        // AppImages keep their single file as path, and entries with a launcher are already
        // settled.
        if (app.kind != InstalledApp::Kind::homeProgram || !app.launcher.empty()) continue;
        auto root = removalRoot(app, references, isCancelled);
        app.path = std::move(root.path);
        app.folderFingerprint = root.fingerprint;
        app.folderContents = std::move(root.contents);
        // Has to follow the new path, which may now be the folder and no longer the program.
        app.identity = FileIdentity::of(app.path);
        app.ownFolder = std::move(root.ownFolder);
        if (measureSizes) {
            app.size = SizeCalculator::allocatedSize(app.path, isCancelled);
            // The offered folder is measured on its own; the application's size above covers only
            // what its path names.
            if (app.ownFolder) app.ownFolder->size = SizeCalculator::allocatedSize(app.ownFolder->path, isCancelled);
        }
    }
}

// A bare name is looked up in the search path's absolute folders, first match first. Any other
// name must be absolute, so "./run" gives none. The result is tidied as text only and may still be
// a link.
std::optional<std::string> DesktopApplications::resolvedProgram(const std::string& program) const {
    if (program.find('/') == std::string::npos) {
        const auto found = std::ranges::find_if(searchPath, [&](const std::string& folder) {
            return folder.starts_with('/') && isExecutableFile(folder + "/" + program);
        });
        if (found == searchPath.end()) return std::nullopt;
        return fs::path(*found + "/" + program).lexically_normal().string();
    }
    if (!program.starts_with('/') || !isExecutableFile(program)) return std::nullopt;
    return fs::path(program).lexically_normal().string();
}

// The access time of what the entry really runs: a wrapper's own is touched by every entry that uses it
// (and by this program's own helper switch, in pkexec's case).
std::optional<InstalledApp::Date>
DesktopApplications::lastUsedOf(const std::vector<std::string>& arguments) const {
    const auto launched = LaunchedProgram::of(arguments);
    if (!launched) return std::nullopt;
    if (!launched->flatpakApp.empty()) {
        const auto& command = launched->flatpakCommand;
        if (!isFlatpakId(launched->flatpakApp) || !command || command->empty() ||
            command->find('/') != std::string::npos || *command == "." || *command == "..")
            return std::nullopt;
        // The user's installation is asked before the system's, and the first that has the
        // application decides, even when its program yields no time.
        for (const std::string& installation : {dataHome + "/flatpak", std::string("/var/lib/flatpak")}) {
            const std::string deploy = installation + "/app/" + launched->flatpakApp;
            std::error_code error;
            if (fs::is_directory(deploy, error))
                return programAccessTime(deploy + "/current/active/files/bin/" + *command);
        }
        return std::nullopt;
    }
    // A script is read, not run, so it needs no execute bit.
    const std::string& program = launched->program;
    if (program.starts_with('/')) return programAccessTime(fs::path(program).lexically_normal().string());
    const auto found = resolvedProgram(program);
    return found ? programAccessTime(*found) : std::nullopt;
}

std::optional<InstalledApp> DesktopApplications::read(const Candidate& candidate, bool measureSizes,
                                                      const CancelTest& isCancelled) const {
    const auto entry = DesktopEntry::readFile(candidate.path);
    // A missing Type is unequal to "Application" too and rejects the entry.
    if (!entry || entry->value("Type") != "Application" || entry->isTrue("NoDisplay") || entry->isTrue("Hidden"))
        return std::nullopt;
    std::string name = unicode::repaired(entry->value("Name").value_or(""));
    if (name.empty()) name = candidate.id;
    // Every application returned below passes through here, so that none is listed without its
    // translated names.
    const auto named = [translated = entry->translations("Name")](InstalledApp app) {
        for (const auto& [locale, text] : translated) app.translatedNames.emplace(locale, unicode::repaired(text));
        return app;
    };
    const auto arguments = withoutEnv(entry->execArguments());
    const auto measure = [&](const std::string& path) {
        return measureSizes ? SizeCalculator::allocatedSize(path, isCancelled) : ByteCount::zero;
    };

    // Comes before the program is looked at: such an entry starts flatpak itself, which would
    // otherwise be taken for the application.
    if (const auto installation = flatpakInstallation(candidate.path)) {
        const auto appId = entry->value("X-Flatpak").value_or(candidate.id);
        const std::string deploy = *installation + "/app/" + appId;
        std::error_code error;
        // The id is tested before the path built from it is looked up. An exported entry whose
        // application has no folder any more is not listed.
        if (!isFlatpakId(appId) || !fs::is_directory(deploy, error)) return std::nullopt;
        auto lastUsed = flatpakLastUsed(deploy, arguments);
        return named(InstalledApp{deploy, std::move(name), candidate.id, measure(deploy), lastUsed,
                                  InstalledApp::Kind::flatpak, candidate.path});
    }

    // The searches below start at begin() + 1 and rely on at least one word being there.
    if (arguments.empty()) return std::nullopt;
    const auto resolved = resolvedProgram(arguments[0]);
    if (!resolved) return std::nullopt;
    const std::string& program = *resolved;
    // Before any size walk, which could read the program.
    auto lastUsed = lastUsedOf(arguments);
    // A program the user may remove must be one by its content; elsewhere an unreadable one is the
    // system's and is only listed.
    const ProgramContent content = programContent(program);
    if (content == ProgramContent::notProgram || (content == ProgramContent::unknown && under(program, home)))
        return std::nullopt;

    // Both the program and its entry have to be the user's. A home program started by an entry
    // elsewhere, or a system program with an entry in the home folder, falls through to the
    // listed-only case at the end.
    if (under(program, home) && under(candidate.path, dataHome + "/applications")) {
        // Given an address or run as a runner's game, the program is the launcher of this and other
        // applications.
        const bool hasArgument = std::any_of(arguments.begin() + 1, arguments.end(),
                                             [](const std::string& word) { return !word.starts_with('-'); });
        // An address can also be the value of an option, so the text behind the first "=" of each
        // word is tested as well as the whole word.
        const bool address = std::any_of(arguments.begin() + 1, arguments.end(), [](const std::string& word) {
            const auto equals = word.find('=');
            return LaunchedProgram::isAddress(word) ||
                   (equals != std::string::npos && LaunchedProgram::isAddress(word.substr(equals + 1)));
        });
        std::error_code error;
        // Tested under the name the entry uses and under the name of the file behind any links, as
        // a runner may be started through a link with another name.
        const bool runner = LaunchedProgram::isRunner(program) ||
                            LaunchedProgram::isRunner(fs::weakly_canonical(program, error).filename().string());
        if (address || (hasArgument && runner)) {
            InstalledApp app{candidate.path, std::move(name), candidate.id, ByteCount::zero, std::nullopt,
                             InstalledApp::Kind::homeProgram, candidate.path};
            app.program = program;
            asEntryOnly(app, program, measureSizes);
            return named(std::move(app));
        }
        const bool appImage = unicode::lowercased(program).ends_with(".appimage");
        // An AppImage is one file and can be measured now. For other home programs it is not yet
        // known whether the file or its folder goes, so the size waits for settleRemovalRoots().
        InstalledApp app{program, std::move(name), candidate.id, appImage ? measure(program) : ByteCount::zero,
                         lastUsed, appImage ? InstalledApp::Kind::appImage : InstalledApp::Kind::homeProgram,
                         candidate.path};
        // Keeps the program known after `path` has become its folder or its entry.
        app.program = program;
        return named(std::move(app));
    }
    // Nothing the user may remove: a package's or a snap's program, or any other outside the home folder,
    // which only root may change. Listed so the user sees it; the entry is its identity, as two entries
    // may start one program.
    return named(InstalledApp{candidate.path, std::move(name), candidate.id, ByteCount::zero, lastUsed,
                              InstalledApp::Kind::system, candidate.path});
}

} // namespace sorvane
