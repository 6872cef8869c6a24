/*
 * Collects the jobs that start at log-in or system start from a list of folders and judges each by
 * its program. scan first notes which unit folders are the user's or administrator's own, then
 * reads the folders in order, then sorts. Each layout leads to its own maker, which fills a
 * StartupItem and ends in judge, where presence, signature and scope give the status. The order of
 * the folders carries meaning: where autostart entries or units share a name, an earlier folder
 * can hide a later one.
 */
#include "scanning/StartupItemScanner.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string_view>
#include <sys/stat.h>
#include <tuple>
#include <utility>

#include "core/FileContents.hpp"
#include "core/FileSystem.hpp"
#include "core/Unicode.hpp"
#include "core/XdgHomes.hpp"
#include "scanning/StartupProgram.hpp"

namespace sorvane {
namespace {

using Status = StartupItem::Status;
using Trust = SigningInfo::Trust;

constexpr std::string_view plistSuffix = ".plist";
constexpr std::string_view desktopSuffix = ".desktop";
constexpr std::string_view serviceSuffix = ".service";
constexpr std::string_view entryGroup = "Desktop Entry";
// Start-up files are a few lines; anything far larger is not one.
constexpr std::size_t maxFileBytes = 1'000'000;

using StartupProgram::Presence;
using StartupProgram::presenceOf;

std::optional<std::string> readSmallFile(const std::string& path) {
    auto text = readWholeFile(path, maxFileBytes);
    if (!text) return std::nullopt;
    return std::move(*text);
}

// Splits PATH at the colons, with a fixed list when it is unset or empty. Empty parts are kept, so
// ":/bin" gives "" and "/bin".
std::vector<std::string> searchPathFromEnvironment() {
    const char* path = std::getenv("PATH");
    const std::string_view text = path != nullptr && *path != '\0' ? path : "/usr/local/bin:/usr/bin:/bin";
    std::vector<std::string> folders;
    std::size_t start = 0;
    while (true) {
        const auto end = text.find(':', start);
        folders.emplace_back(text.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return folders;
}

// The pointer leads into `plist` and is good only as long as the dictionary is.
const PropertyList* valueAt(const PropertyList::Dictionary& plist, std::string_view key) {
    const auto found = plist.find(key);
    return found == plist.end() ? nullptr : &found->second;
}

std::optional<std::string> programOf(const PropertyList::Dictionary& plist) {
    // A "Program" text wins over the arguments; one of another type is passed over as if it were
    // missing.
    if (const auto* program = valueAt(plist, "Program"); program != nullptr && program->string() != nullptr)
        return *program->string();
    const auto* arguments = valueAt(plist, "ProgramArguments");
    if (arguments == nullptr || arguments->array() == nullptr || arguments->array()->empty())
        return std::nullopt;
    // Only an array of texts throughout names a program.
    const auto& items = *arguments->array();
    if (!std::ranges::all_of(items, [](const PropertyList& item) { return item.string() != nullptr; }))
        return std::nullopt;
    return *items.front().string();
}

int statusRank(Status status) {
    switch (status) {
    case Status::suspicious: return 0;
    case Status::broken: return 1;
    case Status::ok: return 2;
    }
    return 2;
}

// Sets the status and signing from whether the program is there.
void judge(StartupItem& item, Presence presence, const CodeSignatureInspecting* inspector) {
    if (presence == Presence::absent) {
        item.status = Status::broken;
        return;
    }
    // Nothing of its own runs, so there is nothing to vouch for or to doubt.
    if (presence == Presence::none) {
        item.status = Status::ok;
        return;
    }
    // A program that may be there but cannot be examined is neither broken nor vouched for.
    item.signing = presence == Presence::present && inspector != nullptr
                       ? inspector->inspect(*item.program)
                       : SigningInfo{Trust::invalid, std::nullopt, std::nullopt};
    // A user agent is ok whatever its signature says, while a system-wide job needs an appleIssued
    // one. Without an inspector the trust is invalid, so a system-wide job whose program is
    // present comes out suspicious.
    item.status =
        item.isSystemWide() && item.signing->trust != Trust::appleIssued ? Status::suspicious : Status::ok;
}

} // namespace

StartupItemScanner::StartupItemScanner(const std::string& home,
                                       std::shared_ptr<const CodeSignatureInspecting> inspector,
                                       std::optional<std::vector<Directory>> directories)
    : inspector(std::move(inspector)), searchPath(searchPathFromEnvironment()), home(home) {
    if (directories) {
        // A given list replaces the defaults altogether, so an empty one scans nothing.
        this->directories = std::move(*directories);
        return;
    }
    this->directories = {
        {home + "/Library/LaunchAgents", StartupItem::Scope::userAgent},
        {"/Library/LaunchAgents", StartupItem::Scope::systemAgent},
        {"/Library/LaunchDaemons", StartupItem::Scope::systemDaemon},
    };
    const auto homes = XdgHomes::fromEnvironment(home);
    std::ranges::move(linuxDirectories(homes.config, homes.data), std::back_inserter(this->directories));
}

std::vector<StartupItemScanner::Directory> StartupItemScanner::linuxDirectories(const std::string& configHome,
                                                                                const std::string& dataHome,
                                                                                const std::string& systemRoot) {
    using Scope = StartupItem::Scope;
    // The user's folders stand before the system's of the same layout, because scan keeps the
    // first autostart entry or unit of a name. `systemRoot` goes before the system folders alone,
    // as the two homes come complete.
    return {
        {configHome + "/autostart", Scope::userAgent, Layout::autostart},
        {systemRoot + "/etc/xdg/autostart", Scope::systemAgent, Layout::autostart},
        {configHome + "/systemd/user", Scope::userAgent, Layout::systemdEnabled},
        {dataHome + "/systemd/user", Scope::userAgent, Layout::systemdEnabled},
        {systemRoot + "/etc/systemd/user", Scope::systemAgent, Layout::systemdEnabled},
        {systemRoot + "/etc/systemd/system", Scope::systemDaemon, Layout::systemdEnabled, true},
    };
}

std::vector<StartupItem> StartupItemScanner::scan() const {
    const RealFileSystem fileSystem;
    std::vector<StartupItem> items;
    // A file of the user's hides the system's file of the same name, as the desktop and systemd read them.
    std::set<std::tuple<StartupItem::Source, bool, std::string>> seen;
    // Claims a name and tells whether it was still free. User and system agents share one set of
    // names, system daemons have their own: a user's "a.service" hides the one enabled for every
    // user, but not the system service "a.service".
    const auto firstOfItsName = [&seen](StartupItem::Source source, StartupItem::Scope scope,
                                        const std::string& name) {
        return seen.emplace(source, scope == StartupItem::Scope::systemDaemon, name).second;
    };
    // Where in `items` the unit of a scope and name lies; an index stays good when the vector
    // grows, a pointer would not.
    std::map<std::pair<StartupItem::Scope, std::string>, std::size_t> enabled;
    // Unit files kept in these folders are the user's (or the administrator's) own and go with their links;
    // one a package installed elsewhere stays.
    std::set<std::pair<StartupItem::Scope, std::filesystem::path>> ownFolders;
    // This pass must be complete before units are read, since a link in one folder may lead to a
    // unit file in a folder that comes later in the list. Paths are made canonical to compare
    // equal with the resolved targets.
    for (const auto& directory : directories) {
        std::error_code error;
        auto folder = std::filesystem::canonical(directory.path, error);
        if (directory.layout == Layout::systemdEnabled && !error)
            ownFolders.emplace(directory.scope, std::move(folder));
    }
    for (const auto& directory : directories) {
        const auto names = fileSystem.listDirectory(directory.path);
        if (!names) continue;
        switch (directory.layout) {
        case Layout::launchd:
            for (const auto& name : *names) {
                if (!name.ends_with(plistSuffix)) continue;
                const auto path = directory.path + "/" + name;
                const auto plist = PropertyList::readFile(path);
                if (!plist || plist->dictionary() == nullptr) continue;
                items.push_back(makeItem(*plist->dictionary(), path, directory.scope));
            }
            break;
        case Layout::autostart:
            for (const auto& name : *names) {
                if (!name.ends_with(desktopSuffix)) continue;
                // The name is claimed before the file is read, so a user's entry that is hidden,
                // unreadable or no application still keeps the system's entry of that name out.
                if (!firstOfItsName(StartupItem::Source::autostart, directory.scope, name)) continue;
                const auto path = directory.path + "/" + name;
                const auto text = readSmallFile(path);
                if (!text) continue;
                if (auto item = makeAutostartItem(KeyFile::parse(*text), path, directory.scope))
                    items.push_back(std::move(*item));
            }
            break;
        case Layout::systemdEnabled:
            for (const auto& wants : *names) {
                if (!StartupProgram::isEnablingFolder(wants)) continue;
                const auto links = fileSystem.listDirectory(directory.path + "/" + wants);
                if (!links) continue;
                for (const auto& name : *links) {
                    if (!name.ends_with(serviceSuffix)) continue;
                    const auto link = directory.path + "/" + wants + "/" + name;
                    // The unit the link names; a link to nothing (or to "/dev/null", a masked unit) starts
                    // nothing.
                    std::error_code error;
                    const auto target = std::filesystem::canonical(link, error);
                    if (error) continue;
                    // A unit enabled from several targets is one item with all its links; a link of the same
                    // name to another file is not one of them, and does not go with it.
                    if (const auto known = enabled.find({directory.scope, name}); known != enabled.end()) {
                        // Both paths are canonical, so equal text means the same file. The user's
                        // configuration and data folders share one scope, so links from both
                        // gather on one item.
                        if (items[known->second].plistPath == target.string())
                            items[known->second].links.push_back(link);
                        continue;
                    }
                    // A signer found by the inspector is what marks a unit as packaged; without an
                    // inspector none is left out.
                    if (directory.skipPackaged && inspector && inspector->inspect(target.string()).signer)
                        continue;
                    // Drop-ins beside the unit's file, then the administrator's beside the link, which win.
                    std::vector<std::string> dropInFolders{target.parent_path().string()};
                    // A unit that lies in the scanned folder itself needs that folder once, or its
                    // drop-ins would be listed twice.
                    if (dropInFolders.front() != directory.path) dropInFolders.push_back(directory.path);
                    // Resolved above: a link in the unit's place now is a swap, not the unit.
                    const auto unit =
                        StartupProgram::readUnit(target.string(), name, dropInFolders, FinalLink::refuse);
                    if (!unit) continue;
                    // Here the name is claimed after reading, so an unreadable unit hides nothing.
                    // Repeats within a scope were caught by `enabled` above; this turns away a
                    // unit enabled for all users whose name a user's own unit already took.
                    if (!firstOfItsName(StartupItem::Source::systemdUnit, directory.scope, name)) continue;
                    auto item = makeUnitItem(*unit, target.string(), name, directory.scope);
                    item.links = {link};
                    // With the default folders, a user's link to "/usr/lib/systemd/user/a.service"
                    // goes alone, while a unit file in the user's own folder goes with its links.
                    // The scope is part of the key, so a system-wide job does not own a file in
                    // the user's folder.
                    item.removesFile = ownFolders.contains({directory.scope, target.parent_path()});
                    enabled.emplace(std::pair{directory.scope, name}, items.size());
                    items.push_back(std::move(item));
                }
            }
            break;
        }
    }

    std::vector<std::pair<std::string, StartupItem>> keyed;
    keyed.reserve(items.size());
    for (auto& item : items) keyed.emplace_back(unicode::lowercased(item.label), std::move(item));
    std::ranges::stable_sort(keyed, [](const auto& a, const auto& b) {
        const int rankA = statusRank(a.second.status);
        const int rankB = statusRank(b.second.status);
        // Rank decides before the label: a suspicious "z" comes before a broken "a".
        if (rankA != rankB) return rankA < rankB;
        return unicode::textLess(a.first, b.first);
    });
    std::vector<StartupItem> sorted;
    sorted.reserve(keyed.size());
    for (auto& entry : keyed) sorted.push_back(std::move(entry.second));
    return sorted;
}

StartupItem StartupItemScanner::makeItem(const PropertyList::Dictionary& plist, const std::string& plistPath,
                                         StartupItem::Scope scope) const {
    StartupItem item;
    item.plistPath = plistPath;
    item.scope = scope;
    // Without a text label the file name serves, minus its last extension: "a.b.plist" gives
    // "a.b".
    if (const auto* label = valueAt(plist, "Label"); label != nullptr && label->string() != nullptr)
        item.label = *label->string();
    else
        item.label = std::filesystem::path(plistPath).stem().string();
    item.program = programOf(plist);
    if (const auto* disabled = valueAt(plist, "Disabled");
        disabled != nullptr && disabled->boolean() != nullptr)
        item.disabled = *disabled->boolean();

    // A job that names no program counts as broken.
    judge(item, item.program ? presenceOf(*item.program) : Presence::absent, inspector.get());
    return item;
}

std::optional<StartupItem> StartupItemScanner::makeAutostartItem(const KeyFile& entry, const std::string& path,
                                                                 StartupItem::Scope scope) const {
    if (!entry.hasGroup(entryGroup)) return std::nullopt;
    // A missing "Type" passes as an application.
    if (entry.value(entryGroup, "Type").value_or("Application") != "Application") return std::nullopt;
    if (entry.value(entryGroup, "Hidden") == "true") return std::nullopt;

    StartupItem item;
    item.plistPath = path;
    item.scope = scope;
    item.source = StartupItem::Source::autostart;
    const std::string fileName = std::filesystem::path(path).filename().string();
    // `path` must end in ".desktop", as scan sees to: of the 9 characters of "a.desktop" the first
    // 9 - 8 = 1 stay.
    item.label = fileName.substr(0, fileName.size() - desktopSuffix.size());
    if (auto name = entry.value(entryGroup, "Name"); name && !name->empty())
        item.name = unicode::repaired(KeyFile::unescaped(*name));
    for (const auto& [locale, text] : entry.translations(entryGroup, "Name"))
        if (!text.empty()) item.translatedNames.emplace(locale, unicode::repaired(KeyFile::unescaped(text)));
    // A missing key compares unequal, so an entry is enabled unless it says "false".
    item.disabled = entry.value(entryGroup, "X-GNOME-Autostart-enabled") == "false";
    auto resolved = StartupProgram::ofAutostart(entry, searchPath);
    // `program` stays unset rather than empty when none was resolved. It has to be set before
    // judge, which dereferences it for a program that is present.
    if (!resolved.program.empty()) item.program = resolved.program;
    judge(item, resolved.presence, inspector.get());
    return item;
}

// The label keeps its ".service", unlike an autostart entry's ending, since it is the unit's name.
// `disabled` keeps its default of false, because scan reaches units through the links that enable
// them.
StartupItem StartupItemScanner::makeUnitItem(const std::vector<KeyFile>& units, const std::string& path,
                                             const std::string& name, StartupItem::Scope scope) const {
    StartupItem item;
    item.plistPath = path;
    item.scope = scope;
    item.source = StartupItem::Source::systemdUnit;
    item.label = name;
    // The first of `units` is the unit's own file, so a description in a drop-in is not looked at;
    // the program, in contrast, is worked out from the whole list.
    if (auto description = units.front().value("Unit", "Description"); description && !description->empty())
        item.name = unicode::repaired(*description);
    // "%h" is the home of the user a unit runs for: known only for the user's own units, not for one enabled
    // for every user or for a system service.
    auto resolved = StartupProgram::ofUnit(
        units, searchPath, scope == StartupItem::Scope::userAgent ? std::optional(home) : std::nullopt);
    if (!resolved.program.empty()) item.program = resolved.program;
    judge(item, resolved.presence, inspector.get());
    return item;
}

} // namespace sorvane
