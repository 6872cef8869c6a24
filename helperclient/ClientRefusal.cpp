/*
 * Judges a process by its /proc folder and returns the first ground for refusal that applies, or
 * none. The files are read as text by one helper and interpreted by small predicates, with no
 * state kept between calls. A file that cannot be read settles nothing, and the next ground is
 * tried.
 */
#include "helperclient/ClientRefusal.hpp"

#include <fstream>
#include <iterator>
#include <sstream>
#include <sys/stat.h>

#include "helperprotocol/LoaderEnvironment.hpp"

namespace sorvane {

namespace {

// Read to the end rather than by size, since files under /proc report a size of zero.
std::optional<std::string> readWhole(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The initial user namespace maps every id to itself, in one range.
bool isInitialUserNamespace(const std::string& uidMap) {
    // "0 0 4294967295" passes; "0 1000 1" does not, because its outside id is 1000. A second range
    // leaves text for `rest` and fails too.
    std::istringstream lines(uidMap);
    unsigned long long inside = 1;
    unsigned long long outside = 1;
    unsigned long long count = 0;
    std::string rest;
    if (!(lines >> inside >> outside >> count)) return false;
    return inside == 0 && outside == 0 && count == 4294967295ULL && !(lines >> rest);
}

// The leading newline in the key ties the match to the start of a line. A value of 0 means no
// tracer, so "TracerPid: 4242" gives true.
bool isTraced(const std::string& status) {
    constexpr std::string_view key = "\nTracerPid:";
    const auto at = status.find(key);
    if (at == std::string::npos) return false;
    std::istringstream field(status.substr(at + key.size()));
    long tracer = 0;
    return field >> tracer && tracer != 0;
}

} // namespace

std::optional<ClientRefusal> ClientRefusal::of(const std::filesystem::path& process) {
    if (const auto uidMap = readWhole(process / "uid_map"); uidMap && !isInitialUserNamespace(*uidMap))
        return ClientRefusal{Reason::otherUserNamespace, {}};
    if (const auto status = readWhole(process / "status"); status && isTraced(*status))
        return ClientRefusal{Reason::traced, {}};
    // The kernel gives a process's /proc files to root once it is not dumpable, and the helper reads that.
    struct stat owner {};
    if (::stat((process / "status").c_str(), &owner) == 0 && owner.st_uid != 0)
        return ClientRefusal{Reason::dumpable, {}};
    // Holds the environment the program was started with, so a variable unset since then still
    // counts.
    if (const auto environ = readWhole(process / "environ")) {
        if (auto variable = LoaderEnvironment::loaderOverrideIn(*environ))
            return ClientRefusal{Reason::loaderVariable, std::move(*variable)};
    }
    return std::nullopt;
}

} // namespace sorvane
