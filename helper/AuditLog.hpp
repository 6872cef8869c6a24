#pragma once

#include <chrono>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/Log.hpp"
#include "helper/Authorizing.hpp"
#include "helperprotocol/HelperRequest.hpp"
#include "helperprotocol/HelperResponse.hpp"

namespace sorvane::AuditLog {

// Where the helper's lines go. A line is written whole or said not written: the helper acts on no file
// whose line did not go out, so nothing is removed without a record.
class Journal {
public:
    virtual ~Journal() = default;
    [[nodiscard]] virtual std::expected<void, std::string> write(LogLevel level, std::string_view line) = 0;
};

// The system journal, through its own API, under the name "SorvaneHelper" and the daemon facility.
std::shared_ptr<Journal> systemJournal();
// Standard error, a line per write: the helper in test mode, read by its tests.
std::shared_ptr<Journal> standardError();
// The process's log sink, which says nothing of failures: for a service built without a journal.
std::shared_ptr<Journal> processLog();

// Makes `journal` the one behind `writeLog` too, so every line of the helper takes one way.
void useForProcessLog(std::shared_ptr<Journal> journal);

// The widest a name is shown in a line, in the prompt's measure: every path the helper acts on (a root
// and one name) is shown whole, a longer spelling from a client loses its middle.
inline constexpr std::size_t shownNameLength = 2048;
// No line is longer, whatever it is made of.
inline constexpr std::size_t maxLineBytes = 16 * 1024;

// Text from a client or the disk made safe for one line, escaped as the prompt escapes it: control,
// format, direction and invisible characters and bytes that are not UTF-8 as escapes, the backslash
// doubled, the middle of what is too long left out.
std::string escaped(std::string_view text);

// "uid U pid P: ", the start of every line about a client's request.
std::string who(const Caller& caller);

// The lines that record what a request done as root changed, each naming the client. Removals are
// recorded file by file as they go (see `FileRecord`), so for them this gives only refusals.
std::vector<std::string> outcomeLines(const Caller& caller, const HelperRequest& request,
                                      const HelperResponse& response);

// One line for a request no one approved and that changed nothing (a dry run, a removal with nothing it
// may remove, a refusal): for removals the number of paths, of those that would go and the bytes they
// would free, never a line per path.
std::string summaryLine(const Caller& caller, const HelperRequest& request, const HelperResponse& response);

// The two lines of one file of an approved removal, by the path the helper acts on.
std::string aboutToRemove(const Caller& caller, std::string_view request, std::string_view target,
                          std::string_view what);
std::string removalOutcome(const Caller& caller, std::string_view request, std::string_view target,
                           std::string_view what, const ItemResult& result);

// Writes at most `burst` lines per `window`; the lines held back are counted and said in the next line
// written, or by `flush` when no next line comes, so a client that is refused in a loop cannot fill the
// log and yet no refusal goes unsaid.
class RateLimited {
public:
    using Clock = std::chrono::steady_clock;

    RateLimited(int burst, std::chrono::seconds window) : burst_(burst), window_(window) {}

    // The line to write now (with the count held back before it), or nothing.
    [[nodiscard]] std::optional<std::string> admit(std::string line, Clock::time_point now = Clock::now());
    // The line that says how many were held back since the last line written; none when none were.
    [[nodiscard]] std::optional<std::string> flush();

private:
    std::mutex mutex_;
    int burst_;
    std::chrono::seconds window_;
    Clock::time_point windowStart_{};
    int written_ = 0;
    long long held_ = 0;
};

} // namespace sorvane::AuditLog
