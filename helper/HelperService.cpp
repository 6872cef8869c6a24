/*
 * Answers one encoded request with one encoded reply and does the removals a request may ask for.
 * A request is decoded and its version checked; one that changes nothing is answered at once.
 * Otherwise a judging pass comes first, then, unless it is a dry run, approval, a check that the
 * client still waits, and the work itself. For item removals the judging pass yields a plan that
 * the acting pass follows, so nothing refused before the prompt is removed after it. Both passes
 * go through one class that sends each path either to the rotated-log route or to the validated
 * delete. Refusals share rate limits across requests, while outcomes of approved work are recorded
 * without one.
 */
#include "helper/HelperService.hpp"

#include <array>
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

#include "core/CanonicalPath.hpp"
#include "core/Log.hpp"
#include "core/PathPolicy.hpp"
#include "core/PathValidator.hpp"
#include "core/SafeDelete.hpp"
#include "helperprotocol/UniqueFd.hpp"
#include "core/Unicode.hpp"
#include "helper/Approvals.hpp"
#include "helper/AuditLog.hpp"
#include "helper/MaintenanceCommands.hpp"
#include "helper/RotatedLogs.hpp"
#include "helperprotocol/HelperCoding.hpp"
#include "helperprotocol/HelperConstants.hpp"
#include "helperprotocol/HelperEnvelope.hpp"
#include "scanning/DiskHealthMonitor.hpp"
#include "scanning/NVMeHealthLog.hpp"

namespace sorvane {

namespace {

// The system folders whose direct entries may go. The Linux cache folder "/var/cache" is not among
// them: no shipped rule names anything there, and its entries are package and system state.
constexpr std::string_view systemRootTexts[] = {"/Library/Caches", "/Library/Logs", "/private/var/log/asl",
                                                "/var/log"};
// In the Linux log folder only rotated logs may go, never a log still being written.
constexpr std::string_view linuxLogRoot = "/var/log";

// The root "/" is a case of its own because joining it would give "//var/log". With the root
// "/tmp/r" the text "/var/log" becomes "/tmp/r/var/log". No separator is added, so `text` must
// start with a slash.
std::string underRoot(std::string_view systemRoot, std::string_view text) {
    if (systemRoot == "/") return std::string(text);
    return std::string(systemRoot) + std::string(text);
}

// A text that does not parse is dropped without notice, so the result can be shorter than the
// input. Where a partial list matters, the caller has to compare the two sizes, as the constructor
// of `Removal` does.
std::vector<CanonicalPath> parsedRoots(const std::vector<std::string>& texts) {
    std::vector<CanonicalPath> roots;
    for (const auto& text : texts) {
        if (auto parsed = CanonicalPath::parse(text)) roots.push_back(std::move(*parsed));
    }
    return roots;
}

// The answer for a path left in place: not removed, zero bytes freed, and the reason sent back to
// the client.
ItemResult refused(std::string path, std::string reason) {
    return {std::move(path), false, 0, std::move(reason)};
}

// Only the first skipped entry's reason is passed on, however many there were. The freed bytes are
// kept even when the report is incomplete, so an answer can say "not removed" and still carry a
// byte count.
ItemResult fromReport(std::string path, const DeleteReport& report) {
    ItemResult result{std::move(path), report.isComplete(), report.freedBytes, std::nullopt};
    if (!report.skipped.empty()) result.reason = report.skipped.front().reason.description();
    return result;
}

} // namespace

// Folders of both platforms are returned on either one, without asking whether they exist.
std::vector<std::string> HelperService::allowedRoots(std::string_view systemRoot) {
    std::vector<std::string> roots;
    for (const auto text : systemRootTexts) roots.push_back(underRoot(systemRoot, text));
    return roots;
}

std::string HelperService::logFolder(std::string_view systemRoot) {
    return underRoot(systemRoot, linuxLogRoot);
}

NVMeSmartSources HelperService::driveSources(std::string_view systemRoot) {
    NVMeSmartSources sources;
    sources.mountInfo = underRoot(systemRoot, "/proc/self/mountinfo");
    sources.sys = underRoot(systemRoot, "/sys");
    sources.dev = underRoot(systemRoot, "/dev");
    return sources;
}

// The positions matter: `removeLaunchItem` casts an index into this list to `LaunchFolder`. Index
// 2, "/etc/systemd/system", has to stay `systemUnits`; a changed order would judge an item by the
// rules of another kind.
std::vector<std::string> HelperService::launchFolders(std::string_view systemRoot) {
    return {underRoot(systemRoot, "/Library/LaunchDaemons"), underRoot(systemRoot, "/Library/LaunchAgents"),
            underRoot(systemRoot, "/etc/systemd/system"), underRoot(systemRoot, "/etc/systemd/user"),
            underRoot(systemRoot, "/etc/xdg/autostart")};
}

// Written as an exclusion, so a kind added later counts as changing the system, and needs
// approval, until it is listed here.
bool HelperService::changesSystem(HelperRequest::Kind kind) {
    using Kind = HelperRequest::Kind;
    return kind != Kind::ping && kind != Kind::readDriveHealth;
}

// For callers with no link of their own. The link lives just as long as this call, which is enough
// because the other overload does not keep the reference.
std::string HelperService::handle(std::string_view request, const Caller& caller) const {
    InProcessLink link;
    return handle(request, caller, link);
}

// The order of the steps is what keeps the promise made to the user: judge, ask, check that the
// client still waits, put it on record, act. A step moved across the approval would either show a
// prompt for something not yet judged or act on something not yet approved.
std::string HelperService::handle(std::string_view request, const Caller& caller, ClientLink& link) const {
    const auto envelope = HelperCoding::decode<HelperEnvelope>(request);
    if (!envelope) return HelperCoding::encode(HelperResponse::failure(HelperFailure::malformedRequest()));
    // Compared for equality, so older and newer clients are both turned away before their payload
    // is looked at. The reply carries both numbers.
    if (envelope->version != HelperConstants::protocolVersion)
        return HelperCoding::encode(HelperResponse::failure(
            HelperFailure::versionMismatch(HelperConstants::protocolVersion, envelope->version)));
    const auto& asked = envelope->request;
    if (!changesSystem(asked.kind())) return HelperCoding::encode(dispatch(asked));

    // Ends a request that changed nothing: one summary line if the given limit admits it, then the
    // encoded reply. A line held back has no effect on what the client receives.
    const auto logLimited = [&](AuditLog::RateLimited& limit, const HelperResponse& response) {
        // Nothing was done: a line the journal does not take loses no record of a change.
        if (auto line = limit.admit(AuditLog::summaryLine(caller, asked, response)))
            (void)journal_->write(LogLevel::info, *line);
        return HelperCoding::encode(response);
    };
    const auto* remove = std::get_if<HelperRequest::RemoveItems>(&asked.payload);
    const auto* launch = std::get_if<HelperRequest::RemoveLaunchItem>(&asked.payload);
    // Stands before the dry-run branch, which starts work without asking anyone. A request with
    // 10,000 paths passes; one with 10,001 is refused as a whole, not cut short.
    if (remove && remove->paths.size() > maxPaths)
        return logLimited(*refusalLog_,
                          HelperResponse::failure(HelperFailure::notAllowed(
                              "a removal may name at most " + std::to_string(maxPaths) +
                              " paths; this one names " + std::to_string(remove->paths.size()))));
    // A dry run changes nothing, so it needs no one's approval; its cost is bounded by the paths it may name.
    if ((remove && remove->dryRun) || (launch && launch->dryRun))
        return logLimited(*unapprovedLog_, dispatch(asked));

    // The prompt names what will be done, judged before asking: not what the client wrote.
    std::optional<RemovalPlan> plan;
    std::optional<Approval> approval;
    std::vector<std::string> launchTargets;
    if (remove) {
        plan = planRemoval(remove->paths);
        // With no target, each path already has its refusal in the plan, so this call copies
        // answers and touches no file although it is not a dry run. An empty request ends here
        // too, with an empty list, and no prompt is shown for either.
        if (plan->targets.empty())
            return logLimited(*unapprovedLog_,
                              HelperResponse::items(removeItems(remove->paths, false, &*plan)));
        approval = Approvals::removal(plan->targets);
    } else if (launch) {
        // A dry run serves as the judge. A failure holds no list of items, so it becomes the reply
        // as it stands, before anyone is asked.
        auto judged = removeLaunchItem(launch->plistPath, true);
        const auto* items = std::get_if<std::vector<ItemResult>>(&judged.payload);
        if (items == nullptr || items->empty()) return logLimited(*refusalLog_, judged);
        // The file and every link to it, each named in the prompt's count and on record.
        std::vector<Approvals::Target> targets;
        for (const auto& item : *items) {
            launchTargets.push_back(item.path);
            targets.push_back({item.path, std::nullopt});
        }
        approval = Approvals::removal(targets);
    } else {
        approval = Approvals::forTask(asked);
    }

    // The result starts out as a refusal. A helper with no authority, or a request for which no
    // approval could be built, therefore ends in "not authorized" instead of being carried out.
    const auto& authority = environment_.authority;
    std::expected<void, Refusal> approved =
        std::unexpected(Refusal{"no authority", Refusal::Reason::unavailable});
    if (authority && approval)
        approved =
            link.awaitApproval([&] { return authority->authorize(caller, *approval); }, envelope->notices);
    if (!approved)
        return logLimited(*refusalLog_,
                          HelperResponse::failure(HelperFailure::notAuthorized(approved.error())));

    // Right before acting: a client that gave up, or whose process is no longer the one admitted, gets
    // nothing done, however long ago it was approved.
    if (const auto waiting = link.stillWaiting(); !waiting) {
        (void)journal_->write(LogLevel::warning, AuditLog::who(caller) + std::string(toRaw(asked.kind())) +
                                                     " not done: " + AuditLog::escaped(waiting.error()));
        return HelperCoding::encode(HelperResponse::failure(HelperFailure::notAllowed(waiting.error())));
    }
    // What is about to go is on record before it goes, or it does not go.
    for (const auto& target : launchTargets) {
        // The first line that cannot be written ends the request, and at this point neither the
        // item nor its links have been touched. For other kinds the list is empty: item removals
        // announce each target themselves, in `Removal`.
        if (const auto written = journal_->write(
                LogLevel::info, AuditLog::aboutToRemove(caller, toRaw(asked.kind()), target, ""));
            !written)
            return HelperCoding::encode(
                HelperResponse::failure(HelperFailure::notAllowed("nothing was removed: " + written.error())));
    }
    // The plan is handed on, so a path refused before the prompt stays refused even if it would
    // pass by now. The paths it lets through are judged again as they are removed, since time has
    // gone by during the approval. A launch item is likewise judged afresh through `dispatch`.
    const auto response =
        remove ? HelperResponse::items(removeItems(remove->paths, false, &*plan, caller)) : dispatch(asked);
    for (const auto& line : AuditLog::outcomeLines(caller, asked, response)) recordDone(line);
    return HelperCoding::encode(response);
}

// The work is over by now, so a failed write cannot alter the reply. The fallback line carries the
// journal's error in brackets, and its own result is dropped because there is nowhere further to
// report to.
void HelperService::recordDone(const std::string& line) const {
    if (const auto written = journal_->write(LogLevel::info, line); !written)
        (void)AuditLog::standardError()->write(LogLevel::warning, line + " [" + written.error() + "]");
}

void HelperService::flushHeldLines() const {
    // The braces copy shared pointers, not the limits, so the counters flushed are the ones
    // `handle` uses.
    for (const auto& limit : {refusalLog_, unapprovedLog_}) {
        if (auto line = limit->flush()) (void)journal_->write(LogLevel::info, *line);
    }
}

// Carries out a request with no approval, path limit or version check of its own; `handle` puts
// those in front of it. A real removal started here directly is recorded in the name of this
// process, as no caller is passed on.
HelperResponse HelperService::dispatch(const HelperRequest& request) const {
    if (const auto* remove = std::get_if<HelperRequest::RemoveItems>(&request.payload))
        return HelperResponse::items(removeItems(remove->paths, remove->dryRun));
    if (const auto* launch = std::get_if<HelperRequest::RemoveLaunchItem>(&request.payload))
        return removeLaunchItem(launch->plistPath, launch->dryRun);
    if (request.kind() == HelperRequest::Kind::readDriveHealth) return readDriveHealth();
    // The daily scripts stand down where the service manager runs the system; its timers do the work.
    if (request.kind() == HelperRequest::Kind::runPeriodicScripts &&
        ::access(underRoot(environment_.systemRoot, "/run/systemd/system").c_str(), F_OK) == 0) {
        // The folder "/run/systemd/system" exists when systemd runs as the service manager, so
        // looking for it settles the question without starting a command.
        auto result = MaintenanceCommands::runHousekeeping(*environment_.runner);
        return HelperResponse::taskFinished(result.exitCode, std::move(result.output));
    }
    if (const auto* command = MaintenanceCommands::find(request.kind())) {
        auto result = MaintenanceCommands::run(*command, *environment_.runner);
        return HelperResponse::taskFinished(result.exitCode, std::move(result.output));
    }
    // Whatever kind no branch above took ends here, a ping among them.
    return HelperResponse::pong(HelperConstants::protocolVersion);
}

// Answers in a fixed order: a path that cannot be taken apart, then its folder, then its name.
// With the root "/", "/Library/Caches/a/b" has the parent "/Library/Caches/a", which is no root,
// so it is "not-allowed". "/Library/Caches/com.apple.Foo" has an allowed parent, but its
// lower-cased name matches "com.apple.*", so it is "protected".
std::optional<std::string> HelperService::precheck(std::string_view text) const {
    const auto path = CanonicalPath::parse(text);
    if (!path) return "policy";
    const auto parent = path->parent();
    if (!parent) return "policy";
    const auto name = path->lastComponent();
    if (!name) return "policy";

    const auto roots = parsedRoots(allowedRoots(environment_.systemRoot));
    // The parent must equal a root exactly. That rules out deeper paths and also the roots
    // themselves: "/var/log" has the parent "/var".
    if (std::ranges::find(roots, *parent) == roots.end()) return "not-allowed";

    // Lower-cased whatever the platform compares: a looser match here only refuses more.
    const std::string lowered = unicode::lowercased(*name);
    // A pattern has to match the whole name: "apt" covers "apt" but not "apt-old", while "*.bin"
    // covers "pkgcache.bin". The copy into a string supplies the terminating null that `fnmatch`
    // needs and a string view does not promise.
    for (const auto pattern : protectedPatterns) {
        if (::fnmatch(std::string(pattern).c_str(), lowered.c_str(), 0) == 0) return "protected";
    }
    // Should this folder fail to parse, it is missing from the roots above as well, so no entry of
    // it gets this far and the rule is not bypassed.
    const auto linuxLogs = CanonicalPath::parse(underRoot(environment_.systemRoot, linuxLogRoot));
    if (linuxLogs && *parent == *linuxLogs && !RotatedLogs::isRotatedName(*name)) return "not-allowed";
    return std::nullopt;
}

HelperResponse HelperService::readDriveHealth() const {
    std::array<std::uint8_t, nvmeHealthLogSize> page{};
    std::array<char, 128> model{};
    const auto result = readNVMeSMARTLog(page.data(), static_cast<std::int32_t>(page.size()), model.data(),
                                         static_cast<std::int32_t>(model.size()), environment_.drive);
    // This one code gets a message of its own. Other failures, and a page that does not parse,
    // share the message below.
    if (result == -2)
        return HelperResponse::failure(HelperFailure::commandFailed("the mount table cannot be read"));
    // The page is parsed only after a read that returned 0; after a failure it may still hold the
    // zeros it was filled with.
    const auto log = result == 0 ? NVMeHealthLog::parse(page) : std::nullopt;
    if (!log)
        return HelperResponse::failure(
            HelperFailure::commandFailed("no NVMe drive behind / gave its health log"));
    return HelperResponse::driveHealth(DriveHealth{
        .criticalWarning = log->criticalWarning,
        .temperatureCelsius = log->temperatureCelsius,
        .availableSpare = log->availableSpare,
        .availableSpareThreshold = log->availableSpareThreshold,
        .percentageUsed = log->percentageUsed,
        .powerCycles = log->powerCycles,
        .powerOnHours = log->powerOnHours,
        .unsafeShutdowns = log->unsafeShutdowns,
        .mediaErrors = log->mediaErrors,
        .model = DiskHealthMonitor::modelText(model),
    });
}

namespace {

// The checks one removal request shares across its paths.
class Removal {
public:
    // Where a removal that is no dry run records each file, and for whom.
    struct Record {
        // Borrowed, so the journal has to outlive the `Removal`; `removeItems` passes the one the
        // service holds.
        AuditLog::Journal& journal;
        Caller caller;
        // Returns nothing, because once the file has been dealt with a failed record can no longer
        // stop anything.
        std::function<void(const std::string&)> afterTheFact;
    };

    Removal(const HelperService& service, const HelperEnvironment& environment, bool dryRun,
            std::optional<Record> record = std::nullopt)
        : service_(service), deleter_(dryRun, HelperService::maxDepth, {}, [] { return false; }),
          dryRun_(dryRun), logFolder_(underRoot(environment.systemRoot, linuxLogRoot)),
          record_(std::move(record)) {
        auto policy = PathPolicy::forHome(HelperService::policyHome);
        const auto rootTexts = HelperService::allowedRoots(environment.systemRoot);
        const auto roots = parsedRoots(rootTexts);
        // All roots or none. If one of the four texts does not parse, the object stays unusable
        // and each path is answered "policy", instead of being judged against a partial list.
        if (!policy || roots.size() != rootTexts.size()) return;
        policy->allowedRoots = roots;
        validator_.emplace(environment.fileSystem, std::move(*policy));
        if (auto logRoot = CanonicalPath::parse(logFolder_)) logRoot_ = std::move(*logRoot);
    }

    // False when no path can be judged: every one is answered "policy".
    [[nodiscard]] bool usable() const { return validator_.has_value(); }

    // The answer of `path` when it will not be removed; none when it will.
    std::optional<ItemResult> refusal(const std::string& path) {
        // Call only when `usable()` is true, as the validator is dereferenced below without a
        // check. `remove` has the same precondition, and `planRemoval` and `removeItems` test it
        // first.
        if (auto reason = service_.precheck(path)) return refused(path, std::move(*reason));
        if (const auto log = logName(path)) {
            // The last argument makes this a dry run, so the log is judged by the same routine
            // that `remove` later calls to delete it.
            auto judged = RotatedLogs::remove(logFolder_, *log, path, true);
            if (!judged.removed) return judged;
            return std::nullopt;
        }
        if (const auto validated = validator_->validate(path); !validated)
            return refused(path, validated.error().description());
        return std::nullopt;
    }

    // The files a folder about to be removed holds: what is beyond its file system or too deep stays.
    std::optional<std::int64_t> folderFiles(const std::string& path) const {
        // No count means "not a folder": a log or a single file. Zero, as returned below, is a
        // folder that is empty or could not be opened.
        if (logName(path)) return std::nullopt;
        const auto validated = validator_->validate(path);
        if (!validated || !validated->stat.isDirectory()) return std::nullopt;
        UniqueFd folder(::open(validated->path.text().c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        struct stat status {};
        if (!folder || ::fstat(folder.get(), &status) != 0) return std::int64_t{0};
        return filesIn(folder.get(), status.st_dev, 0);
    }

    ItemResult remove(const std::string& path) {
        // Checked again even after a plan, because the plan was made before the approval and
        // `removeItems` can also run without one. Each route then keeps the same order: judge,
        // announce, act, record the outcome.
        if (auto reason = service_.precheck(path)) return refused(path, std::move(*reason));
        // A log is one file, judged by what it is, not by its name: never a folder walked or a link.
        if (const auto log = logName(path)) {
            const std::string target = logFolder_ + "/" + *log;
            if (!announce(target, false)) return refused(path, "notLogged");
            return done(target, false, RotatedLogs::remove(logFolder_, *log, path, dryRun_));
        }
        const auto validated = validator_->validate(path);
        if (!validated) return refused(path, validated.error().description());
        // The record names the validated path, the one acted on, while the answer keeps the
        // client's own text so that it can be matched to the request.
        const std::string target = validated->path.text();
        const bool folder = validated->stat.isDirectory();
        if (!announce(target, folder)) return refused(path, "notLogged");
        return done(target, folder, fromReport(path, deleter_.run(*validated)));
    }

private:
    // The entry's name when `path` lies directly in the log folder, otherwise none.
    // "/var/log/syslog.1" gives "syslog.1"; "/var/log/apt/x.1" gives none, as its parent is
    // another folder. This choice decides which of the two removal routes a path takes.
    std::optional<std::string> logName(const std::string& path) const {
        const auto canonical = CanonicalPath::parse(path);
        if (!logRoot_ || !canonical || canonical->parent() != *logRoot_) return std::nullopt;
        return canonical->lastComponent();
    }

    // The line before a file goes, by the path acted on; false when it could not be written.
    bool announce(const std::string& target, bool folder) const {
        // Having nothing to record counts as success, so dry runs are not stopped with
        // "notLogged".
        if (dryRun_ || !record_) return true;
        return record_->journal
            .write(LogLevel::info, AuditLog::aboutToRemove(record_->caller, "removeItems", target,
                                                           folder ? "the folder" : ""))
            .has_value();
    }

    ItemResult done(const std::string& target, bool folder, ItemResult result) const {
        // Failed removals are recorded too, so an announced target also gets its outcome line. The
        // result itself passes through unchanged.
        if (!dryRun_ && record_)
            record_->afterTheFact(AuditLog::removalOutcome(record_->caller, "removeItems", target,
                                                           folder ? "the folder" : "", result));
        return result;
    }

    // Counts what is not a folder, symbolic links included, without following them. Entries that
    // cannot be read are left out, so the number is a best effort for the prompt and no input to
    // the removal.
    static std::int64_t filesIn(int folder, dev_t device, int depth) {
        // `closedir` also closes the descriptor the stream was built on. The duplicate is given up
        // to it, and the caller's own descriptor stays open for the `fstatat` and `openat` calls
        // below. If duplicating fails, the stream is null and the count is 0.
        DIR* entries = ::fdopendir(::dup(folder));
        if (entries == nullptr) return 0;
        std::int64_t files = 0;
        while (const dirent* entry = ::readdir(entries)) {
            const std::string_view name = entry->d_name;
            if (name == "." || name == "..") continue;
            struct stat status {};
            if (::fstatat(folder, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0) continue;
            if (!S_ISDIR(status.st_mode)) {
                ++files;
                continue;
            }
            // The starting folder has depth 0. With a limit of 128, a folder at depth 128 is still
            // entered and one at depth 129 is not.
            if (status.st_dev != device || depth + 1 > HelperService::maxDepth) continue;
            // If the entry was swapped for a link after the check above, `O_NOFOLLOW` makes the
            // open fail instead of leading the count elsewhere.
            UniqueFd inner(::openat(folder, entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (inner) files += filesIn(inner.get(), device, depth + 1);
        }
        ::closedir(entries);
        return files;
    }

    const HelperService& service_;
    // Empty when the policy or one of the roots could not be built; `usable()` reports just that.
    std::optional<PathValidator> validator_;
    SafeDelete deleter_;
    bool dryRun_;
    // Kept in two forms: the text to build targets from, and the parsed path below to compare
    // parents with.
    std::string logFolder_;
    std::optional<CanonicalPath> logRoot_;
    std::optional<Record> record_;
};

// Paths naming one file share a key.
std::string sameFileKey(const std::string& path) {
    // A path that does not parse is its own key, so only the very same text repeats it.
    const auto canonical = CanonicalPath::parse(path);
    return canonical ? canonical->text() : path;
}

} // namespace

// Changes nothing on disk. For the paths A, A, B, where A may go and B may not, `refused` holds
// none, none and B's answer, and `targets` holds A once.
HelperService::RemovalPlan HelperService::planRemoval(const std::vector<std::string>& paths) const {
    RemovalPlan plan;
    plan.refused.resize(paths.size());
    Removal removal(*this, environment_, true);
    std::map<std::string, std::size_t> seen;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        const auto [first, fresh] = seen.try_emplace(sameFileKey(paths[i]), i);
        if (!fresh) {
            // A repeat takes over the refusal of the first mention under its own spelling. A
            // repeat of an accepted path keeps an empty slot and adds no second target;
            // `removeItems` answers it.
            if (auto copy = plan.refused[first->second]) {
                copy->path = paths[i];
                plan.refused[i] = std::move(copy);
            }
            continue;
        }
        plan.refused[i] = removal.usable() ? removal.refusal(paths[i]) : refused(paths[i], "policy");
        // The map's key is the canonical text, so the prompt names that and not the client's
        // spelling.
        if (!plan.refused[i]) plan.targets.push_back({first->first, removal.folderFiles(paths[i])});
    }
    return plan;
}

// A plan is read by position, so it must have been made from this same list of paths.
std::vector<ItemResult> HelperService::removeItems(const std::vector<std::string>& paths, bool dryRun,
                                                   const RemovalPlan* plan, std::optional<Caller> caller) const {
    std::vector<ItemResult> results;
    results.reserve(paths.size());
    Removal removal(*this, environment_, dryRun,
                    Removal::Record{*journal_, caller.value_or(Caller{::getpid(), ::geteuid(), 0}),
                                    [this](const std::string& line) { recordDone(line); }});
    std::map<std::string, std::size_t> seen;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        // Exactly one result is pushed per path on each branch, which keeps `results` in step with
        // `paths` and makes the lookup by index below valid.
        if (plan && plan->refused[i]) {
            results.push_back(*plan->refused[i]);
            continue;
        }
        const auto [first, fresh] = seen.try_emplace(sameFileKey(paths[i]), i);
        // Removing the file a second time would find it gone and report a failure, so the first
        // answer is copied. If A is named twice and frees 4096 bytes, the answers say 4096 and 0,
        // and the sum stays right.
        if (!fresh) {
            auto copy = results[first->second];
            copy.path = paths[i];
            copy.freedBytes = 0;
            results.push_back(std::move(copy));
            continue;
        }
        results.push_back(removal.usable() ? removal.remove(paths[i]) : refused(paths[i], "policy"));
    }
    return results;
}

} // namespace sorvane
