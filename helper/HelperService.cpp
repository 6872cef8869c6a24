#include "helper/HelperService.hpp"

#include <array>
#include <fnmatch.h>
#include <map>
#include <unistd.h>

#include "core/CanonicalPath.hpp"
#include "core/Log.hpp"
#include "core/PathPolicy.hpp"
#include "core/PathValidator.hpp"
#include "core/SafeDelete.hpp"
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

std::string underRoot(std::string_view systemRoot, std::string_view text) {
    if (systemRoot == "/") return std::string(text);
    return std::string(systemRoot) + std::string(text);
}

std::vector<CanonicalPath> parsedRoots(const std::vector<std::string>& texts) {
    std::vector<CanonicalPath> roots;
    for (const auto& text : texts) {
        if (auto parsed = CanonicalPath::parse(text)) roots.push_back(std::move(*parsed));
    }
    return roots;
}

ItemResult refused(std::string path, std::string reason) {
    return {std::move(path), false, 0, std::move(reason)};
}

ItemResult fromReport(std::string path, const DeleteReport& report) {
    ItemResult result{std::move(path), report.isComplete(), report.freedBytes, std::nullopt};
    if (!report.skipped.empty()) result.reason = report.skipped.front().reason.description();
    return result;
}

} // namespace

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

std::vector<std::string> HelperService::launchFolders(std::string_view systemRoot) {
    return {underRoot(systemRoot, "/Library/LaunchDaemons"), underRoot(systemRoot, "/Library/LaunchAgents"),
            underRoot(systemRoot, "/etc/systemd/system"), underRoot(systemRoot, "/etc/systemd/user"),
            underRoot(systemRoot, "/etc/xdg/autostart")};
}

bool HelperService::changesSystem(HelperRequest::Kind kind) {
    using Kind = HelperRequest::Kind;
    return kind != Kind::ping && kind != Kind::readDriveHealth;
}

std::string HelperService::handle(std::string_view request, const Caller& caller) const {
    InProcessLink link;
    return handle(request, caller, link);
}

std::string HelperService::handle(std::string_view request, const Caller& caller, ClientLink& link) const {
    const auto envelope = HelperCoding::decode<HelperEnvelope>(request);
    if (!envelope) return HelperCoding::encode(HelperResponse::failure(HelperFailure::malformedRequest()));
    if (envelope->version != HelperConstants::protocolVersion)
        return HelperCoding::encode(HelperResponse::failure(
            HelperFailure::versionMismatch(HelperConstants::protocolVersion, envelope->version)));
    const auto& asked = envelope->request;
    if (!changesSystem(asked.kind())) return HelperCoding::encode(dispatch(asked));

    const auto logLimited = [&](AuditLog::RateLimited& limit, const HelperResponse& response) {
        if (auto line = limit.admit(AuditLog::summaryLine(caller, asked, response)))
            writeLog(LogLevel::info, "SorvaneHelper", *line);
        return HelperCoding::encode(response);
    };
    const auto* remove = std::get_if<HelperRequest::RemoveItems>(&asked.payload);
    const auto* launch = std::get_if<HelperRequest::RemoveLaunchItem>(&asked.payload);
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
    if (remove) {
        plan = planRemoval(remove->paths);
        if (plan->targets.empty())
            return logLimited(*unapprovedLog_,
                              HelperResponse::items(removeItems(remove->paths, false, &*plan)));
        approval = Approvals::removal(plan->targets.size(), plan->targets.front());
    } else if (launch) {
        auto judged = removeLaunchItem(launch->plistPath, true);
        const auto* items = std::get_if<std::vector<ItemResult>>(&judged.payload);
        if (items == nullptr || items->empty()) return logLimited(*refusalLog_, judged);
        approval = Approvals::removal(items->size(), items->front().path);
    } else {
        approval = Approvals::forTask(asked);
    }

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
        writeLog(LogLevel::warning, "SorvaneHelper",
                 "uid " + std::to_string(caller.uid) + " pid " + std::to_string(caller.pid) + ": " +
                     std::string(toRaw(asked.kind())) + " not done: " + AuditLog::escaped(waiting.error()));
        return HelperCoding::encode(HelperResponse::failure(HelperFailure::notAllowed(waiting.error())));
    }
    const auto response =
        remove ? HelperResponse::items(removeItems(remove->paths, false, &*plan)) : dispatch(asked);
    for (const auto& line : AuditLog::outcomeLines(caller, asked, response))
        writeLog(LogLevel::info, "SorvaneHelper", line);
    return HelperCoding::encode(response);
}

HelperResponse HelperService::dispatch(const HelperRequest& request) const {
    if (const auto* remove = std::get_if<HelperRequest::RemoveItems>(&request.payload))
        return HelperResponse::items(removeItems(remove->paths, remove->dryRun));
    if (const auto* launch = std::get_if<HelperRequest::RemoveLaunchItem>(&request.payload))
        return removeLaunchItem(launch->plistPath, launch->dryRun);
    if (request.kind() == HelperRequest::Kind::readDriveHealth) return readDriveHealth();
    // The daily scripts stand down where the service manager runs the system; its timers do the work.
    if (request.kind() == HelperRequest::Kind::runPeriodicScripts &&
        ::access(underRoot(environment_.systemRoot, "/run/systemd/system").c_str(), F_OK) == 0) {
        auto result = MaintenanceCommands::runHousekeeping(*environment_.runner);
        return HelperResponse::taskFinished(result.exitCode, std::move(result.output));
    }
    if (const auto* command = MaintenanceCommands::find(request.kind())) {
        auto result = MaintenanceCommands::run(*command, *environment_.runner);
        return HelperResponse::taskFinished(result.exitCode, std::move(result.output));
    }
    return HelperResponse::pong(HelperConstants::protocolVersion);
}

std::optional<std::string> HelperService::precheck(std::string_view text) const {
    const auto path = CanonicalPath::parse(text);
    if (!path) return "policy";
    const auto parent = path->parent();
    if (!parent) return "policy";
    const auto name = path->lastComponent();
    if (!name) return "policy";

    const auto roots = parsedRoots(allowedRoots(environment_.systemRoot));
    if (std::ranges::find(roots, *parent) == roots.end()) return "not-allowed";

    // Lower-cased whatever the platform compares: a looser match here only refuses more.
    const std::string lowered = unicode::lowercased(*name);
    for (const auto pattern : protectedPatterns) {
        if (::fnmatch(std::string(pattern).c_str(), lowered.c_str(), 0) == 0) return "protected";
    }
    const auto linuxLogs = CanonicalPath::parse(underRoot(environment_.systemRoot, linuxLogRoot));
    if (linuxLogs && *parent == *linuxLogs && !RotatedLogs::isRotatedName(*name)) return "not-allowed";
    return std::nullopt;
}

HelperResponse HelperService::readDriveHealth() const {
    std::array<std::uint8_t, nvmeHealthLogSize> page{};
    std::array<char, 128> model{};
    const auto result = readNVMeSMARTLog(page.data(), static_cast<std::int32_t>(page.size()), model.data(),
                                         static_cast<std::int32_t>(model.size()), environment_.drive);
    if (result == -2)
        return HelperResponse::failure(HelperFailure::commandFailed("the mount table cannot be read"));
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
    Removal(const HelperService& service, const HelperEnvironment& environment, bool dryRun)
        : service_(service), deleter_(dryRun, HelperService::maxDepth, {}, [] { return false; }),
          dryRun_(dryRun), logFolder_(underRoot(environment.systemRoot, linuxLogRoot)) {
        auto policy = PathPolicy::forHome(HelperService::policyHome);
        const auto rootTexts = HelperService::allowedRoots(environment.systemRoot);
        const auto roots = parsedRoots(rootTexts);
        if (!policy || roots.size() != rootTexts.size()) return;
        policy->allowedRoots = roots;
        validator_.emplace(environment.fileSystem, std::move(*policy));
        if (auto logRoot = CanonicalPath::parse(logFolder_)) logRoot_ = std::move(*logRoot);
    }

    // False when no path can be judged: every one is answered "policy".
    [[nodiscard]] bool usable() const { return validator_.has_value(); }

    // The answer of `path` when it will not be removed; none when it will.
    std::optional<ItemResult> refusal(const std::string& path) {
        if (auto reason = service_.precheck(path)) return refused(path, std::move(*reason));
        if (const auto log = logName(path)) {
            auto judged = RotatedLogs::remove(logFolder_, *log, path, true);
            if (!judged.removed) return judged;
            return std::nullopt;
        }
        if (const auto validated = validator_->validate(path); !validated)
            return refused(path, validated.error().description());
        return std::nullopt;
    }

    ItemResult remove(const std::string& path) {
        if (auto reason = service_.precheck(path)) return refused(path, std::move(*reason));
        // A log is one file, judged by what it is, not by its name: never a folder walked or a link.
        if (const auto log = logName(path))
            return RotatedLogs::remove(logFolder_, *log, path, dryRun_);
        const auto validated = validator_->validate(path);
        if (!validated) return refused(path, validated.error().description());
        return fromReport(path, deleter_.run(*validated));
    }

private:
    std::optional<std::string> logName(const std::string& path) const {
        const auto canonical = CanonicalPath::parse(path);
        if (!logRoot_ || !canonical || canonical->parent() != *logRoot_) return std::nullopt;
        return canonical->lastComponent();
    }

    const HelperService& service_;
    std::optional<PathValidator> validator_;
    SafeDelete deleter_;
    bool dryRun_;
    std::string logFolder_;
    std::optional<CanonicalPath> logRoot_;
};

// Paths naming one file share a key.
std::string sameFileKey(const std::string& path) {
    const auto canonical = CanonicalPath::parse(path);
    return canonical ? canonical->text() : path;
}

} // namespace

HelperService::RemovalPlan HelperService::planRemoval(const std::vector<std::string>& paths) const {
    RemovalPlan plan;
    plan.refused.resize(paths.size());
    Removal removal(*this, environment_, true);
    std::map<std::string, std::size_t> seen;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        const auto [first, fresh] = seen.try_emplace(sameFileKey(paths[i]), i);
        if (!fresh) {
            if (auto copy = plan.refused[first->second]) {
                copy->path = paths[i];
                plan.refused[i] = std::move(copy);
            }
            continue;
        }
        plan.refused[i] = removal.usable() ? removal.refusal(paths[i]) : refused(paths[i], "policy");
        if (!plan.refused[i]) plan.targets.push_back(first->first);
    }
    return plan;
}

std::vector<ItemResult> HelperService::removeItems(const std::vector<std::string>& paths, bool dryRun,
                                                   const RemovalPlan* plan) const {
    std::vector<ItemResult> results;
    results.reserve(paths.size());
    Removal removal(*this, environment_, dryRun);
    std::map<std::string, std::size_t> seen;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        if (plan && plan->refused[i]) {
            results.push_back(*plan->refused[i]);
            continue;
        }
        const auto [first, fresh] = seen.try_emplace(sameFileKey(paths[i]), i);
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
