#pragma once

#include <chrono>
#include <mutex>
#include <string>
#include <string_view>

#include "helper/Authorizing.hpp"
#include "helperprotocol/HelperRequest.hpp"
#include "helperprotocol/HelperResponse.hpp"

namespace sorvane::AuditLog {

// Text from a client made safe for one log line: control characters, C1 controls and the backslash
// become escapes, so no path can end a line or forge another.
std::string escaped(std::string_view text);

// The lines that record what a request done as root changed, each naming the client.
std::vector<std::string> outcomeLines(const Caller& caller, const HelperRequest& request,
                                      const HelperResponse& response);

// One line for a request no one approved and that changed nothing (a dry run, a removal with nothing it
// may remove, a refusal): for removals the number of paths, of those that would go and the bytes they
// would free, never a line per path.
std::string summaryLine(const Caller& caller, const HelperRequest& request, const HelperResponse& response);

// Writes at most `burst` lines per `window`; the lines held back are counted and said in the next line
// written, so a client that is refused in a loop cannot fill the log.
class RateLimited {
public:
    using Clock = std::chrono::steady_clock;

    RateLimited(int burst, std::chrono::seconds window) : burst_(burst), window_(window) {}

    // The line to write now (with the count held back before it), or nothing.
    [[nodiscard]] std::optional<std::string> admit(std::string line, Clock::time_point now = Clock::now());

private:
    std::mutex mutex_;
    int burst_;
    std::chrono::seconds window_;
    Clock::time_point windowStart_{};
    int written_ = 0;
    long long held_ = 0;
};

} // namespace sorvane::AuditLog
