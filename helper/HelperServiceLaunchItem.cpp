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
#include "helper/HelperService.hpp"
#include "core/LaunchLabel.hpp"
#include "helperprotocol/UniqueFd.hpp"
#include "scanning/PropertyList.hpp"

namespace sorvane {

namespace {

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

    std::vector<CanonicalPath> folders;
    for (const auto& text : launchFolders(environment_.systemRoot)) {
        if (auto folder = CanonicalPath::parse(text)) folders.push_back(std::move(*folder));
    }
    if (std::ranges::find(folders, *parent) == folders.end()) return refuse();

    const auto name = path->lastComponent();
    if (!name || !unicode::lowercased(*name).ends_with(".plist")) return refuse();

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

    std::optional<std::string> program = plist->stringAt("Program");
    if (!program) {
        if (const auto arguments = plist->stringsAt("ProgramArguments"); arguments && !arguments->empty())
            program = arguments->front();
    }
    if (program && environment_.fileSystem->stat(*program))
        return HelperResponse::failure(HelperFailure::notAllowed(plistPath + ": its program still exists"));

    auto policy = PathPolicy::forHome(policyHome);
    if (!policy) return refuse();
    policy->allowedRoots = folders;
    const PathValidator validator(environment_.fileSystem, std::move(*policy));
    const auto validated = validator.validate(canonical);
    if (!validated) return refuse();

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

} // namespace sorvane
