/*
 * Starts the helper process and wires its parts together. The options decide the log, the way the
 * listening socket is obtained and how the runner and the client check are built; the service and
 * the check then move into the daemon, whose run() gives the exit status. The order matters: the
 * log is chosen before the first writeLog, and signals are ignored before the socket opens. Logs
 * left aside are put back before the daemon runs.
 */
#include <csignal>
#include <cstdlib>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "core/Log.hpp"
#include "helper/AuditLog.hpp"
#include "helper/ClientCheck.hpp"
#include "helper/HelperDaemon.hpp"
#include "helper/HelperOptions.hpp"
#include "helper/PolkitAuthority.hpp"
#include "helper/PrefixedRunner.hpp"
#include "helper/ProcessRunner.hpp"
#include "helper/RotatedLogs.hpp"
#include "helperprotocol/HelperConstants.hpp"
#include "helperprotocol/LocalListener.hpp"

namespace {

using namespace sorvane;

// An unset variable gives nullopt and one set to nothing gives an empty view, so the two stay
// apart. The view points into the environment itself and holds only until that variable changes.
std::optional<std::string_view> environmentText(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return std::string_view(value);
}

// A socket path in the options wins, and a handed-over socket is then not looked for. Errors come
// back as text ready for the log.
std::expected<LocalListener, std::string> openListener(const HelperOptions& options) {
    if (options.socketPath) {
        auto bound = LocalListener::bind(*options.socketPath, 0660);
        if (!bound) return std::unexpected(*options.socketPath + ": " + bound.error().description());
        return std::move(*bound);
    }
    const auto fd =
        LocalListener::activationFd(environmentText("LISTEN_PID"), environmentText("LISTEN_FDS"), ::getpid());
    if (!fd) return std::unexpected(std::string("no listening socket was handed over"));
    // UniqueFd owns the descriptor from here on, so a failed adoption does not leave it to the
    // caller.
    auto adopted = LocalListener::adopt(UniqueFd(*fd));
    if (!adopted) return std::unexpected("the handed-over socket: " + adopted.error().description());
    return std::move(*adopted);
}

} // namespace

int main(int argc, char** argv) {
    // The program's own name is left out. The views point into argv, which lives as long as main.
    std::vector<std::string_view> arguments(argv + 1, argv + argc);
    const auto options = HelperOptions::parse(arguments, ::geteuid());

    if (!options) {
        (void)AuditLog::standardError()->write(LogLevel::error, options.error());
        // Status 2 stands for bad options; a start that fails later returns 1.
        return 2;
    }
    // In test mode the log goes to standard error, where the test reads it.
    const auto journal = options->testMode ? AuditLog::standardError() : AuditLog::systemJournal();
    AuditLog::useForProcessLog(journal);
    if (options->signingTeam.empty()) {
        writeLog(LogLevel::error, "SorvaneHelper", "no signing team; refusing to run");
        return 1;
    }
    // Writing to a client that has gone then fails with an error instead of ending the process.
    std::signal(SIGPIPE, SIG_IGN);
    // The break of a rotated log's read lease, announced before the helper has stopped listening for it.
    std::signal(SIGIO, SIG_IGN);
    ::umask(022);

    // Opened before the set-aside logs are touched, so a start that gets no socket leaves them
    // alone.
    auto listener = openListener(*options);
    if (!listener) {
        writeLog(LogLevel::error, "SorvaneHelper", listener.error());
        return 1;
    }

    // A helper that ended between setting a log aside and removing it left it there: each goes back.
    for (const auto& line : RotatedLogs::restoreSetAside(HelperService::logFolder(options->systemRoot)))
        writeLog(LogLevel::warning, "SorvaneHelper", AuditLog::escaped(line));

    std::shared_ptr<CommandRunner> runner = std::make_shared<ProcessRunner>();
    // The wrapper keeps its own reference to the plain runner, so that one lives on when `runner`
    // is replaced.
    if (!options->toolsRoot.empty()) runner = std::make_shared<PrefixedRunner>(options->toolsRoot, runner);
    HelperService service(HelperEnvironment{options->systemRoot, std::make_shared<RealFileSystem>(), runner,
                                            HelperService::driveSources(options->systemRoot),
                                            std::make_shared<PolkitAuthority>(options->polkitBus)},
                          journal);

    ClientCheck::Settings check{options->allowedClients, {0}, options->adminGroupId(), "/proc"};
    if (!check.adminGroup)
        writeLog(LogLevel::warning, "SorvaneHelper",
                 "no group \"" + options->adminGroup + "\" on this system; only root may connect");
    // Must be settled before `check` is moved into the daemon below.
    if (options->testMode) check.trustedOwners.push_back(::geteuid());
    check.refuseDumpable = !options->admitDumpableClients;

    HelperDaemon::Settings settings;
    settings.idleLimit = options->idleLimit;
    settings.idleCheckInterval = options->idleCheckInterval;
    HelperDaemon daemon(std::move(*listener), std::move(service), ClientCheck(std::move(check)), settings);
    return daemon.run();
}
