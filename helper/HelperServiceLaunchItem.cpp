#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/CanonicalPath.hpp"
#include "core/Log.hpp"
#include "core/PathPolicy.hpp"
#include "core/PathValidator.hpp"
#include "core/SafeDelete.hpp"
#include "core/Unicode.hpp"
#include "core/LaunchLabel.hpp"
#include "helper/HelperService.hpp"
#include "helper/LinuxStartupFile.hpp"
#include "helperprotocol/UniqueFd.hpp"
#include "scanning/PropertyList.hpp"

namespace sorvane {

namespace {

constexpr const char* systemctl = "/usr/bin/systemctl";

// The file's bytes, read without following a link and only while it stays a small regular file.
std::optional<std::string> readSmallFile(const std::string& path, std::size_t cap) {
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
        if (bytes.size() > cap) return std::nullopt;
    }
    return bytes;
}

} // namespace

HelperResponse HelperService::removeLaunchItem(const std::string& plistPath, bool dryRun) const {
    const auto refuse = [&] { return HelperResponse::failure(HelperFailure::notAllowed(plistPath)); };

    const auto path = CanonicalPath::parse(plistPath);
    if (!path) return refuse();
    const auto parent = path->parent();
    if (!parent) return refuse();

    const auto folderTexts = launchFolders(environment_.systemRoot);
    std::vector<CanonicalPath> folders;
    std::optional<LaunchFolder> kind;
    for (std::size_t i = 0; i < folderTexts.size(); ++i) {
        auto folder = CanonicalPath::parse(folderTexts[i]);
        if (!folder) continue;
        if (*folder == *parent) kind = static_cast<LaunchFolder>(i);
        folders.push_back(std::move(*folder));
    }
    if (!kind) return refuse();

    const auto name = path->lastComponent();
    if (!name) return refuse();
    const bool launchd = *kind == LaunchFolder::launchDaemons || *kind == LaunchFolder::launchAgents;
    const bool units = *kind == LaunchFolder::systemUnits || *kind == LaunchFolder::userUnits;
    if (launchd && !unicode::lowercased(*name).ends_with(".plist")) return refuse();
    if (units && !LinuxStartupFile::isValidServiceName(*name)) return refuse();
    if (*kind == LaunchFolder::autostart && !name->ends_with(".desktop")) return refuse();

    const std::string canonical = path->description();
    const auto status = environment_.fileSystem->stat(canonical);
    if (!status || status->kind != FileKind::file) return refuse();

    const auto bytes = readSmallFile(canonical, maxLaunchItemBytes);
    if (!bytes) return refuse();

    std::optional<std::string> label;
    std::optional<std::string> program;
    if (launchd) {
        const auto plist = PropertyList::parse(*bytes);
        if (!plist || !plist->dictionary()) return refuse();
        // The label goes to a service tool as root, so it must be a plain label, not just any text.
        label = plist->stringAt("Label");
        if (!label || label->empty() || label->starts_with("com.apple.") || !isValidLabel(*label))
            return refuse();
        program = plist->stringAt("Program");
        if (!program) {
            if (const auto arguments = plist->stringsAt("ProgramArguments"); arguments && !arguments->empty())
                program = arguments->front();
        }
    } else {
        program = units ? LinuxStartupFile::unitProgram(*bytes) : LinuxStartupFile::desktopProgram(*bytes);
    }
    if (program && programExists(*program, launchd))
        return HelperResponse::failure(HelperFailure::notAllowed(plistPath + ": its program still exists"));

    auto policy = PathPolicy::forHome(policyHome);
    if (!policy) return refuse();
    policy->allowedRoots = folders;
    const PathValidator validator(environment_.fileSystem, std::move(*policy));
    const auto validated = validator.validate(canonical);
    if (!validated) return refuse();

    if (dryRun) return HelperResponse::items({ItemResult{canonical, true, 0, std::nullopt}});

    const std::vector<std::string> unit{"--", *name};
    switch (*kind) {
    case LaunchFolder::launchDaemons:
    case LaunchFolder::launchAgents:
        // This system has no launch service to stop the job in; the description is removed all the
        // same, which is what a failed stop would lead to.
        writeLog(LogLevel::warning, "helper", "no launch service to stop " + *label + "; removing " + canonical);
        break;
    // A failed disable leaves at most a link to a unit that is gone, which the removal makes harmless.
    case LaunchFolder::systemUnits: environment_.runner->run(systemctl, {"disable", "--", *name}); break;
    case LaunchFolder::userUnits: environment_.runner->run(systemctl, {"--global", "disable", "--", *name}); break;
    case LaunchFolder::autostart: break;
    }
    const SafeDelete deleter(false, maxDepth, {}, [] { return false; });
    const auto report = deleter.run(*validated);
    if (*kind == LaunchFolder::systemUnits) environment_.runner->run(systemctl, {"daemon-reload"});
    ItemResult result{canonical, report.isComplete(), report.freedBytes, std::nullopt};
    if (!report.skipped.empty()) result.reason = report.skipped.front().reason.description();
    return HelperResponse::items({std::move(result)});
}

bool HelperService::programExists(const std::string& program, bool asWritten) const {
    if (asWritten || program.find('/') != std::string::npos) return environment_.fileSystem->stat(program).has_value();
    // A bare name is found the way the service manager and the session would find it.
    return std::ranges::any_of(programFolders, [&](std::string_view folder) {
        return environment_.fileSystem->stat(std::string(folder) + "/" + program).has_value();
    });
}

} // namespace sorvane
