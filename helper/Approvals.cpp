#include "helper/Approvals.hpp"

#include "helper/AuditLog.hpp"

namespace sorvane::Approvals {

namespace {

// Named as the prompt shows them.
std::optional<std::string_view> taskName(HelperRequest::Kind kind) {
    using Kind = HelperRequest::Kind;
    switch (kind) {
    case Kind::flushDNSCache: return "clear the DNS cache";
    case Kind::reindexSpotlight: return "rebuild the file search index";
    case Kind::runPeriodicScripts: return "run the periodic maintenance";
    case Kind::thinLocalSnapshots: return "thin local snapshots";
    case Kind::purgeMemory: return "free memory";
    case Kind::ping:
    case Kind::removeItems:
    case Kind::removeLaunchItem:
    case Kind::readDriveHealth: break;
    }
    return std::nullopt;
}

Approval removal(std::size_t count, std::string_view first) {
    // The path comes from the client: made one plain line, it stays a value the message shows.
    return {std::string(removeSystemFiles), {{"count", std::to_string(count)}, {"first", AuditLog::escaped(first)}}};
}

} // namespace

std::optional<Approval> forRequest(const HelperRequest& request) {
    if (const auto* remove = std::get_if<HelperRequest::RemoveItems>(&request.payload)) {
        if (remove->dryRun || remove->paths.empty()) return std::nullopt;
        return removal(remove->paths.size(), remove->paths.front());
    }
    if (const auto* launch = std::get_if<HelperRequest::RemoveLaunchItem>(&request.payload)) {
        if (launch->dryRun) return std::nullopt;
        return removal(1, launch->plistPath);
    }
    if (const auto task = taskName(request.kind()))
        return Approval{std::string(runTasks), {{"task", std::string(*task)}}};
    return std::nullopt;
}

} // namespace sorvane::Approvals
