#include "helper/HelperService.hpp"

#include <array>
#include <fnmatch.h>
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
    HelperResponse response;
    const auto envelope = HelperCoding::decode<HelperEnvelope>(request);
    if (!envelope) {
        response = HelperResponse::failure(HelperFailure::malformedRequest());
    } else if (envelope->version != HelperConstants::protocolVersion) {
        response = HelperResponse::failure(
            HelperFailure::versionMismatch(HelperConstants::protocolVersion, envelope->version));
    } else if (!changesSystem(envelope->request.kind())) {
        response = dispatch(envelope->request);
    } else {
        std::expected<void, Refusal> approved;
        if (const auto approval = Approvals::forRequest(envelope->request)) {
            const auto& authority = environment_.authority;
            approved = authority ? link.awaitApproval([&] { return authority->authorize(caller, *approval); },
                                                      envelope->notices)
                                 : std::unexpected(Refusal{"no authority", Refusal::Reason::unavailable});
        }
        const std::string who = "uid " + std::to_string(caller.uid) + " pid " + std::to_string(caller.pid) + ": ";
        if (!approved) {
            response = HelperResponse::failure(HelperFailure::notAuthorized(approved.error()));
            for (const auto& line : AuditLog::outcomeLines(caller, envelope->request, response))
                if (auto admitted = refusalLog_->admit(line)) writeLog(LogLevel::info, "SorvaneHelper", *admitted);
            return HelperCoding::encode(response);
        }
        // Right before acting: a client that gave up, or whose process is no longer the one admitted,
        // gets nothing done, however long ago it was approved.
        if (const auto waiting = link.stillWaiting(); !waiting) {
            writeLog(LogLevel::warning, "SorvaneHelper",
                     who + std::string(toRaw(envelope->request.kind())) + " not done: " +
                         AuditLog::escaped(waiting.error()));
            return HelperCoding::encode(HelperResponse::failure(HelperFailure::notAllowed(waiting.error())));
        }
        response = dispatch(envelope->request);
        for (const auto& line : AuditLog::outcomeLines(caller, envelope->request, response))
            writeLog(LogLevel::info, "SorvaneHelper", line);
    }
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

std::vector<ItemResult> HelperService::removeItems(const std::vector<std::string>& paths, bool dryRun) const {
    std::vector<ItemResult> results;
    results.reserve(paths.size());
    const auto everyPath = [&](const std::string& reason) {
        for (const auto& path : paths) results.push_back(refused(path, reason));
        return results;
    };

    auto policy = PathPolicy::forHome(policyHome);
    if (!policy) return everyPath("policy");
    const auto rootTexts = allowedRoots(environment_.systemRoot);
    const auto roots = parsedRoots(rootTexts);
    if (roots.size() != rootTexts.size()) return everyPath("policy");
    policy->allowedRoots = roots;

    const PathValidator validator(environment_.fileSystem, std::move(*policy));
    const SafeDelete deleter(dryRun, maxDepth, {}, [] { return false; });
    const std::string logFolder = underRoot(environment_.systemRoot, linuxLogRoot);
    const auto logRoot = CanonicalPath::parse(logFolder);
    for (const auto& path : paths) {
        if (auto reason = precheck(path)) {
            results.push_back(refused(path, std::move(*reason)));
            continue;
        }
        // A log is one file, judged by what it is, not by its name: never a folder walked or a link.
        const auto canonical = CanonicalPath::parse(path);
        if (logRoot && canonical->parent() == *logRoot) {
            results.push_back(RotatedLogs::remove(logFolder, *canonical->lastComponent(), path, dryRun));
            continue;
        }
        const auto validated = validator.validate(path);
        if (!validated) {
            results.push_back(refused(path, validated.error().description()));
            continue;
        }
        results.push_back(fromReport(path, deleter.run(*validated)));
    }
    return results;
}

} // namespace sorvane
