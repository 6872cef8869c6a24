#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/CanonicalPath.hpp"
#include "helper/Approvals.hpp"
#include "helper/AuditLog.hpp"
#include "helper/HelperEnvironment.hpp"
#include "helperprotocol/HelperRequest.hpp"
#include "helperprotocol/HelperResponse.hpp"
#include "helperprotocol/ItemResult.hpp"

namespace sorvane {

// Turns the bytes of one request into the bytes of its one reply. Holds no state between requests,
// so one value serves every connection at once.
class HelperService {
public:
    // What is done is recorded in `journal`, each file of a removal as it goes.
    explicit HelperService(HelperEnvironment environment,
                           std::shared_ptr<AuditLog::Journal> journal = AuditLog::processLog())
        : environment_(std::move(environment)), journal_(std::move(journal)) {}

    // Never fails; empty only when the response cannot be encoded. A request that changes the system
    // is carried out only once the authority approved it for `caller`, and only while `link` says the
    // caller still waits for it; what it did is logged, refusals as often as the log can take them.
    [[nodiscard]] std::string handle(std::string_view request, const Caller& caller, ClientLink& link) const;
    [[nodiscard]] std::string handle(std::string_view request, const Caller& caller) const;
    [[nodiscard]] HelperResponse dispatch(const HelperRequest& request) const;

    // What a removal will do, judged before anyone is asked to approve it.
    struct RemovalPlan {
        // Per path: the answer of a path that will not be removed; none for one that will.
        std::vector<std::optional<ItemResult>> refused;
        // The files and folders that will be removed, canonical, each once, in the order of the request.
        std::vector<Approvals::Target> targets;
    };
    [[nodiscard]] RemovalPlan planRemoval(const std::vector<std::string>& paths) const;

    // One result per path, in order; what one path does never stops the others. Given a plan, only the
    // paths it lets through are acted on. A later path naming a file already named gets the earlier
    // one's answer, with no bytes freed twice. Unless a dry run, each file is recorded as it goes: the
    // path acted on before it is acted on, for `caller` (this process when none), and the outcome after;
    // a file whose first line cannot be written is kept, "notLogged".
    [[nodiscard]] std::vector<ItemResult> removeItems(const std::vector<std::string>& paths, bool dryRun,
                                                      const RemovalPlan* plan = nullptr,
                                                      std::optional<Caller> caller = std::nullopt) const;
    // Says how many lines the rate limits held back since their last line: before the helper ends.
    void flushHeldLines() const;
    // Whether a request may change the system (removals, tasks, memory): those are logged, and need the
    // authority's approval unless they are dry runs.
    static bool changesSystem(HelperRequest::Kind kind);
    // The cheap refusals before validation: "policy", "not-allowed", "protected" or none.
    [[nodiscard]] std::optional<std::string> precheck(std::string_view path) const;
    // `items` with one result, or a `notAllowed` failure.
    [[nodiscard]] HelperResponse removeLaunchItem(const std::string& plistPath, bool dryRun) const;
    // The health log of the drive behind "/", or a `commandFailed` failure saying why there is none.
    [[nodiscard]] HelperResponse readDriveHealth() const;

    // The folders whose direct entries `removeItems` may remove, under `systemRoot`.
    static std::vector<std::string> allowedRoots(std::string_view systemRoot);
    // The log folder whose rotated logs `removeItems` may remove, under `systemRoot`.
    static std::string logFolder(std::string_view systemRoot);
    // The mount table, block devices and device files under `systemRoot`.
    static NVMeSmartSources driveSources(std::string_view systemRoot);
    // The system folders of startup items under `systemRoot`, in the order of `LaunchFolder`.
    static std::vector<std::string> launchFolders(std::string_view systemRoot);
    enum class LaunchFolder { launchDaemons, launchAgents, systemUnits, userUnits, autostart };
    // Where a bare program name of a unit or autostart entry is looked for.
    static constexpr std::string_view programFolders[] = {"/usr/local/sbin", "/usr/local/bin", "/usr/sbin",
                                                          "/usr/bin", "/sbin", "/bin"};

    // Names directly inside an allowed root that are never removed (matched lower-cased).
    static constexpr std::string_view protectedPatterns[] = {
        "com.apple.*", "colorsync", "diagnosticreports",
        // Package-manager, loader and login-record state that lives beside the caches and logs here.
        "apt", "*.bin", "debconf", "dpkg", "ldconfig", "private", "journal", "wtmp", "btmp", "lastlog",
        "faillog", "installer"};
    // Paths one removal request may name: enough for any clean-up, few enough that one request (a dry
    // run needs no approval) cannot keep the helper busy for long.
    static constexpr std::size_t maxPaths = 10'000;
    // Deeper folders are left in place as too deep.
    static constexpr int maxDepth = 128;
    // The home the deny lists are built for: it does not exist, and the helper removes nothing in homes.
    static constexpr std::string_view policyHome = "/var/empty";
    // A launch job description larger than this is no job description.
    static constexpr std::size_t maxLaunchItemBytes = std::size_t{1} << 20;

private:
    // Autostart entries, units and the links that enable units: removed only when broken, by the
    // folder's descriptor, never through a walk.
    [[nodiscard]] HelperResponse removeLinuxStartupItem(const std::string& received,
                                                        const CanonicalPath& path, LaunchFolder kind,
                                                        bool enablingLink, bool dryRun) const;

    // A line written after the fact: when the journal takes it not, standard error (the service's
    // stream) is its last way out.
    void recordDone(const std::string& line) const;

    HelperEnvironment environment_;
    std::shared_ptr<AuditLog::Journal> journal_;
    std::shared_ptr<AuditLog::RateLimited> refusalLog_ =
        std::make_shared<AuditLog::RateLimited>(20, std::chrono::seconds(60));
    // Requests that no one approved and that changed nothing: dry runs, removals with nothing to remove.
    std::shared_ptr<AuditLog::RateLimited> unapprovedLog_ =
        std::make_shared<AuditLog::RateLimited>(20, std::chrono::seconds(60));
};

} // namespace sorvane
