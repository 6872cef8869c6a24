#include "scanning/StartupItemScanner.hpp"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string_view>
#include <sys/stat.h>
#include <utility>

#include "core/FileSystem.hpp"
#include "core/Unicode.hpp"

namespace sorvane {
namespace {

using Status = StartupItem::Status;
using Trust = SigningInfo::Trust;

constexpr std::string_view plistSuffix = ".plist";

enum class Presence {
    present,
    absent, // known not to exist: the job cannot run, and its item may be removed
    unknown // not examinable from here; never taken for absent, since broken items get removed
};

Presence presenceOf(const std::string& program) {
    if (program.empty()) return Presence::absent;
    // launchd looks a bare name up on its own search path, which this program cannot repeat.
    if (!program.starts_with('/')) return Presence::unknown;
    struct stat status {};
    if (::stat(program.c_str(), &status) == 0) return Presence::present;
    return errno == ENOENT || errno == ENOTDIR ? Presence::absent : Presence::unknown;
}

const PropertyList* valueAt(const PropertyList::Dictionary& plist, std::string_view key) {
    const auto found = plist.find(key);
    return found == plist.end() ? nullptr : &found->second;
}

std::optional<std::string> programOf(const PropertyList::Dictionary& plist) {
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

} // namespace

StartupItemScanner::StartupItemScanner(const std::string& home,
                                       std::shared_ptr<const CodeSignatureInspecting> inspector,
                                       std::optional<std::vector<Directory>> directories)
    : directories(directories ? std::move(*directories)
                              : std::vector<Directory>{
                                    {home + "/Library/LaunchAgents", StartupItem::Scope::userAgent},
                                    {"/Library/LaunchAgents", StartupItem::Scope::systemAgent},
                                    {"/Library/LaunchDaemons", StartupItem::Scope::systemDaemon},
                                }),
      inspector(std::move(inspector)) {}

std::vector<StartupItem> StartupItemScanner::scan() const {
    const RealFileSystem fileSystem;
    std::vector<StartupItem> items;
    for (const auto& directory : directories) {
        const auto names = fileSystem.listDirectory(directory.path);
        if (!names) continue;
        for (const auto& name : *names) {
            if (!name.ends_with(plistSuffix)) continue;
            const auto path = directory.path + "/" + name;
            const auto plist = PropertyList::readFile(path);
            if (!plist || plist->dictionary() == nullptr) continue;
            items.push_back(makeItem(*plist->dictionary(), path, directory.scope));
        }
    }

    std::vector<std::pair<std::string, StartupItem>> keyed;
    keyed.reserve(items.size());
    for (auto& item : items) keyed.emplace_back(unicode::lowercased(item.label), std::move(item));
    std::ranges::stable_sort(keyed, [](const auto& a, const auto& b) {
        const int rankA = statusRank(a.second.status);
        const int rankB = statusRank(b.second.status);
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
    if (const auto* label = valueAt(plist, "Label"); label != nullptr && label->string() != nullptr)
        item.label = *label->string();
    else
        item.label = std::filesystem::path(plistPath).stem().string();
    item.program = programOf(plist);
    if (const auto* disabled = valueAt(plist, "Disabled");
        disabled != nullptr && disabled->boolean() != nullptr)
        item.disabled = *disabled->boolean();

    const auto presence = item.program ? presenceOf(*item.program) : Presence::absent;
    if (presence == Presence::absent) {
        item.status = Status::broken;
        return item;
    }
    // A program that may be there but cannot be examined is neither broken nor vouched for.
    item.signing = presence == Presence::present && inspector
                       ? inspector->inspect(*item.program)
                       : SigningInfo{Trust::invalid, std::nullopt, std::nullopt};
    item.status =
        item.isSystemWide() && item.signing->trust != Trust::appleIssued ? Status::suspicious : Status::ok;
    return item;
}

} // namespace sorvane
