/*
 * Judges and removes one startup item: a launchd job description, an autostart entry, a systemd
 * unit file or a link that enables a unit. The folder holding the item decides its kind and so
 * which rules apply, and an item whose program is found to exist is refused. Job descriptions then
 * go through the path validator and the deleter, while Linux items are checked and unlinked
 * through their folder's descriptor. A dry run stops after the judging and lists what would go;
 * the service builds its prompt from that list, then runs the same code again to act.
 */
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "core/CanonicalPath.hpp"
#include "core/LaunchLabel.hpp"
#include "core/Log.hpp"
#include "core/PathPolicy.hpp"
#include "core/PathValidator.hpp"
#include "core/SafeDelete.hpp"
#include "core/Unicode.hpp"
#include "helper/HelperService.hpp"
#include "helper/LinuxStartupFile.hpp"
#include "helperprotocol/UniqueFd.hpp"
#include "scanning/KeyFile.hpp"
#include "scanning/PropertyList.hpp"
#include "scanning/StartupProgram.hpp"

namespace sorvane {

namespace {

// A full path, so no search through PATH decides which program is run.
constexpr const char* systemctl = "/usr/bin/systemctl";

// The file's bytes, read without following a link and only while it stays a small regular file.
std::optional<std::string> readSmallFile(const std::string& path, std::size_t cap) {
    // `O_NONBLOCK` keeps the open from hanging on a named pipe, and `O_NOCTTY` keeps a terminal
    // from becoming the controlling one. The type is then checked on the open descriptor, so what
    // was checked is what gets read.
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (!fd) return std::nullopt;
    struct stat status {};
    if (::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
    if (status.st_size < 0 || static_cast<std::size_t>(status.st_size) > cap) return std::nullopt;
    std::string bytes;
    char buffer[65536];
    while (true) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        if (n == 0) break;
        bytes.append(buffer, static_cast<std::size_t>(n));
        // The size was checked before reading, but the file may grow meanwhile. Checking after
        // each block bounds the memory used to the cap plus one buffer; a file of exactly `cap`
        // bytes still passes.
        if (bytes.size() > cap) return std::nullopt;
    }
    return bytes;
}

} // namespace

// Most refusals name just the path as the client sent it. A program that still exists is the case
// here that adds its reason.
HelperResponse HelperService::removeLaunchItem(const std::string& plistPath, bool dryRun) const {
    const auto refuse = [&] { return HelperResponse::failure(HelperFailure::notAllowed(plistPath)); };

    const auto path = CanonicalPath::parse(plistPath);
    if (!path) return refuse();
    const auto parent = path->parent();
    if (!parent) return refuse();

    const auto folderTexts = launchFolders(environment_.systemRoot);
    std::vector<CanonicalPath> folders;
    std::optional<LaunchFolder> kind;
    bool enablingLink = false;
    const auto grandparent = parent->parent();
    const auto parentName = parent->lastComponent();
    // The loop does not stop at a match, because the complete list of folders later becomes the
    // allowed roots of the validator.
    for (std::size_t i = 0; i < folderTexts.size(); ++i) {
        auto folder = CanonicalPath::parse(folderTexts[i]);
        if (!folder) continue;
        const auto folderKind = static_cast<LaunchFolder>(i);
        if (*folder == *parent) kind = folderKind;
        // A unit enabled by a link in one of the folder's "*.wants", "*.requires" or "*.upholds" folders.
        const bool unitFolder =
            folderKind == LaunchFolder::systemUnits || folderKind == LaunchFolder::userUnits;
        // For "/etc/systemd/system/multi-user.target.wants/foo.service" the grandparent is the
        // unit folder and the parent's name marks an enabling folder, so the kind is `systemUnits`
        // and the item is expected to be a link.
        if (unitFolder && grandparent && *folder == *grandparent && parentName &&
            StartupProgram::isEnablingFolder(*parentName)) {
            kind = folderKind;
            enablingLink = true;
        }
        folders.push_back(std::move(*folder));
    }
    if (!kind) return refuse();

    const auto name = path->lastComponent();
    if (!name) return refuse();
    const bool launchd = *kind == LaunchFolder::launchDaemons || *kind == LaunchFolder::launchAgents;
    if (!launchd) return removeLinuxStartupItem(plistPath, *path, *kind, enablingLink, dryRun);
    // Compared in lower case, so "Foo.PLIST" is accepted as well.
    if (!unicode::lowercased(*name).ends_with(".plist")) return refuse();

    const std::string canonical = path->description();
    const auto status = environment_.fileSystem->stat(canonical);
    if (!status || status->kind != FileKind::file) return refuse();

    const auto bytes = readSmallFile(canonical, maxLaunchItemBytes);
    if (!bytes) return refuse();
    const auto plist = PropertyList::parse(*bytes);
    if (!plist || !plist->dictionary()) return refuse();
    // The label goes to a service tool as root, so it must be a plain label, not just any text.
    const auto label = plist->stringAt("Label");
    if (!label || label->empty() || label->starts_with("com.apple.") || !isValidLabel(*label))
        return refuse();
    // "Program" takes precedence, as it does in launchd; without it the first argument names the
    // program. The arguments "/opt/x/run", "-d" give "/opt/x/run".
    auto program = plist->stringAt("Program");
    if (!program) {
        if (const auto arguments = plist->stringsAt("ProgramArguments"); arguments && !arguments->empty())
            program = arguments->front();
    }
    if (program && environment_.fileSystem->stat(*program).has_value())
        return HelperResponse::failure(HelperFailure::notAllowed(plistPath + ": its program still exists"));

    // The roots are replaced by the launch folders, so the validator judges the path against these
    // alone. The deleter then works from the validated result, not from the text.
    auto policy = PathPolicy::forHome(policyHome);
    if (!policy) return refuse();
    policy->allowedRoots = folders;
    const PathValidator validator(environment_.fileSystem, std::move(*policy));
    const auto validated = validator.validate(canonical);
    if (!validated) return refuse();

    // Has the same shape as a real result, with "removed" meaning "would be removed". `handle`
    // reads the path from it for the prompt and the record.
    if (dryRun) return HelperResponse::items({ItemResult{canonical, true, 0, std::nullopt}});

    // This system has no launch service to stop the job in; the description is removed all the same,
    // which is what a failed stop would lead to.
    writeLog(LogLevel::warning, "helper", "no launch service to stop " + *label + "; removing " + canonical);
    const SafeDelete deleter(false, maxDepth, {}, [] { return false; });
    const auto report = deleter.run(*validated);
    ItemResult result{canonical, report.isComplete(), report.freedBytes, std::nullopt};
    if (!report.skipped.empty()) result.reason = report.skipped.front().reason.description();
    return HelperResponse::items({std::move(result)});
}

HelperResponse HelperService::removeLinuxStartupItem(const std::string& received, const CanonicalPath& path,
                                                     LaunchFolder kind, bool enablingLink, bool dryRun) const {
    const auto refuse = [&] { return HelperResponse::failure(HelperFailure::notAllowed(received)); };
    // `removeLaunchItem` has already found a parent and a name, and for an enabling link a
    // grandparent, so these are dereferenced without a check here.
    const std::string name = *path.lastComponent();
    const bool units = kind == LaunchFolder::systemUnits || kind == LaunchFolder::userUnits;
    if (units && !LinuxStartupFile::isValidServiceName(name)) return refuse();
    if (!units && !name.ends_with(".desktop")) return refuse();

    // Everything below goes through the folder's descriptor: the entry judged is the entry removed.
    const std::string folderPath = path.parent()->description();
    // `O_NOFOLLOW` refuses a folder that is itself a link.
    UniqueFd folder(::open(folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder) return refuse();
    struct stat entry {};
    if (::fstatat(folder.get(), name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0) return refuse();
    // An item in an enabling folder must be a link, and one directly in a unit or autostart folder
    // must be a regular file. The status is kept to recognise the same entry again right before it
    // is unlinked.
    if (enablingLink ? !S_ISLNK(entry.st_mode) : !S_ISREG(entry.st_mode)) return refuse();

    const std::string canonical = path.description();
    const std::vector<std::string> searchPath(std::begin(programFolders), std::end(programFolders));
    StartupProgram::Judgement judgement;
    if (units) {
        // The unit a link enables is read where the link leads, with the drop-ins beside it and the
        // administrator's beside the unit folder, which win.
        std::vector<std::string> dropInFolders;
        char target[PATH_MAX];
        // An enabling link that leads to "/usr/lib/systemd/system/foo.service" gives that folder
        // first and "/etc/systemd/system" second. A link that leads nowhere resolves to nothing,
        // and only the unit folder is used.
        if (enablingLink && ::realpath(canonical.c_str(), target) != nullptr)
            dropInFolders.push_back(std::filesystem::path(target).parent_path().string());
        const std::string unitFolder = enablingLink ? path.parent()->parent()->description() : folderPath;
        // A link may lead back into the unit folder itself; the comparison keeps that folder from
        // being listed twice.
        if (dropInFolders.empty() || dropInFolders.front() != unitFolder) dropInFolders.push_back(unitFolder);
        const auto unit = StartupProgram::readUnit(canonical, name, dropInFolders);
        if (!unit) return refuse();
        judgement = StartupProgram::ofUnit(*unit, searchPath);
    } else {
        const auto bytes = readSmallFile(canonical, maxLaunchItemBytes);
        if (!bytes) return refuse();
        judgement = StartupProgram::ofAutostart(KeyFile::parse(*bytes), searchPath);
    }
    // Only a program known to be absent lets the removal go on. When in doubt the item stays.
    switch (judgement.presence) {
    case StartupProgram::Presence::present:
        return HelperResponse::failure(HelperFailure::notAllowed(received + ": its program still exists"));
    case StartupProgram::Presence::unknown:
        return HelperResponse::failure(
            HelperFailure::notAllowed(received + ": its program cannot be checked"));
    case StartupProgram::Presence::none:
        return HelperResponse::failure(HelperFailure::notAllowed(received + ": it names no program"));
    case StartupProgram::Presence::absent: break;
    }

    // What goes is the item and, for a unit's file, the links that lead to exactly that file: never what a
    // disable would also take ("Also=" partners, links "systemctl link" made).
    std::vector<LinuxStartupFile::EnablingLink> links;
    if (units && !enablingLink)
        links = LinuxStartupFile::linksTo(entry, LinuxStartupFile::unitFolders(environment_.systemRoot,
                                                                                kind == LaunchFolder::userUnits));
    // Slot 0 is the item and link i sits at slot i + 1, so with two links `links[1]` is answered
    // in `results[2]`. The code below relies on this order.
    std::vector<ItemResult> results{{canonical, true, 0, std::nullopt}};
    for (const auto& link : links) results.push_back({link.path(), true, 0, std::nullopt});
    if (dryRun) return HelperResponse::items(std::move(results));

    // The links first: a file that stays is then at worst no longer enabled.
    for (std::size_t i = 0; i < links.size(); ++i) {
        // An empty reason means the link is gone. A link that could not be removed changes its own
        // answer and stops neither the other links nor the file.
        if (auto reason = LinuxStartupFile::removeLink(links[i], entry); !reason.empty())
            results[i + 1] = {links[i].path(), false, 0, std::move(reason)};
    }
    // `st_blocks` counts units of 512 bytes whatever the file system's block size, so 8 blocks are
    // 4096 bytes. A link counts as 0.
    const std::int64_t freed = S_ISREG(entry.st_mode) ? static_cast<std::int64_t>(entry.st_blocks) * 512 : 0;
    ItemResult& result = results.front();
    result.freedBytes = freed;
    struct stat again {};
    // Looks at the entry once more, because it may have been replaced since it was judged. Another
    // device or inode number under the same name means another file, which is kept and answered
    // "changed". Each failure also sets the freed bytes back to 0.
    if (::fstatat(folder.get(), name.c_str(), &again, AT_SYMLINK_NOFOLLOW) != 0) {
        result = {canonical, false, 0, "error(" + std::to_string(errno) + ")"};
    } else if (again.st_dev != entry.st_dev || again.st_ino != entry.st_ino) {
        result = {canonical, false, 0, "changed"};
    } else if (::unlinkat(folder.get(), name.c_str(), 0) != 0) {
        result = {canonical, false, 0, "error(" + std::to_string(errno) + ")"};
    }
    // Runs even when the file stayed, since some of its links may have gone and the manager would
    // still hold the old state. Its result does not affect the answer. User units are left out
    // because the system manager does not load them.
    if (kind == LaunchFolder::systemUnits) environment_.runner->run(systemctl, {"daemon-reload"});
    return HelperResponse::items(std::move(results));
}

} // namespace sorvane
