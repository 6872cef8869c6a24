/*
 * Builds the lines that record what a client asked of the helper and what came of it, and carries
 * them to a journal, to standard error or to the process's own log. The line builders put the
 * caller's uid and pid first and pass paths and reasons through `escaped`; the destinations then
 * cap the length. One process-wide pointer, set by `useForProcessLog`, sends `writeLog` lines to a
 * chosen destination as well. `RateLimited` stands apart: it writes nothing itself, but decides
 * whether a line may go out and counts those that may not.
 */
#include "helper/AuditLog.hpp"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <syslog.h>
#include <sys/uio.h>
#include <systemd/sd-journal.h>
#include <unistd.h>

#include "helper/Approvals.hpp"

namespace sorvane::AuditLog {

namespace {

constexpr std::string_view identifier = "SorvaneHelper";
constexpr const char* journalSocket = "/run/systemd/journal/socket";

int priorityOf(LogLevel level) {
    switch (level) {
    case LogLevel::debug: return LOG_DEBUG;
    case LogLevel::info: return LOG_INFO;
    case LogLevel::warning: return LOG_WARNING;
    case LogLevel::error: return LOG_ERR;
    }
    // Reached only by a value outside the enumerators, which is then logged as an error rather
    // than passed over as minor.
    return LOG_ERR;
}

// Every line passes here: what it is made of is bounded already, this keeps it so whatever comes.
std::string_view bounded(std::string_view line, std::string& storage) {
    if (line.size() <= maxLineBytes) return line;
    // The 32 bytes kept free are the most the suffix can need: 3 for the ellipsis in UTF-8, 2 for
    // the blank and parenthesis, 20 for the digits of a 64-bit size, 7 for the ending. A line of
    // 20000 bytes is cut at 16352 and gains 17, so 16369 in all. The view returned points into
    // `line` or `storage`, so both must outlive it.
    std::size_t cut = maxLineBytes - 32;
    // Never in the middle of a character.
    while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xc0) == 0x80) --cut;
    storage = std::string(line.substr(0, cut)) + "\u2026 (" + std::to_string(line.size()) + " bytes)";
    return storage;
}

class SystemJournal final : public Journal {
public:
    std::expected<void, std::string> write(LogLevel level, std::string_view line) override {
        std::string storage;
        // The four texts stay in named strings because the iovecs below only point at them; they
        // must live until the send returns.
        const std::string message = "MESSAGE=" + std::string(bounded(line, storage));
        const std::string priority = "PRIORITY=" + std::to_string(priorityOf(level));
        const std::string name = "SYSLOG_IDENTIFIER=" + std::string(identifier);
        // LOG_DAEMON is stored shifted left by three bits to leave room for the priority, while
        // the journal's field wants the bare number: 24 becomes 3.
        const std::string facility = "SYSLOG_FACILITY=" + std::to_string(LOG_DAEMON >> 3);
        const auto field = [](const std::string& text) {
            return iovec{const_cast<char*>(text.data()), text.size()};
        };
        const iovec fields[] = {field(message), field(priority), field(name), field(facility)};
        // The API takes a journal that is not running for a line written; a missing socket is no journal.
        struct stat socket {};
        if (::stat(journalSocket, &socket) != 0 || !S_ISSOCK(socket.st_mode))
            return std::unexpected(std::string("no journal runs here: ") + journalSocket);
        const int result = ::sd_journal_sendv(fields, static_cast<int>(std::size(fields)));
        // sd_journal_sendv returns the error as a negative errno value and does not set `errno`,
        // hence the sign change.
        if (result < 0) return std::unexpected(std::string("the journal took no line: ") + std::strerror(-result));
        return {};
    }
};

class StandardError final : public Journal {
public:
    std::expected<void, std::string> write(LogLevel, std::string_view line) override {
        std::string storage;
        // One write per line, so lines of threads writing at once never mix.
        const std::string text = std::string(identifier) + ": " + std::string(bounded(line, storage)) + "\n";
        // Held over the whole loop: a write may take only part of the text, and another thread's
        // line must not land between the parts.
        std::lock_guard lock(mutex_);
        std::size_t done = 0;
        while (done < text.size()) {
            const ssize_t n = ::write(STDERR_FILENO, text.data() + done, text.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return std::unexpected(std::string("standard error took no line: ") + std::strerror(errno));
            done += static_cast<std::size_t>(n);
        }
        return {};
    }

private:
    std::mutex mutex_;
};

class ProcessLog final : public Journal {
public:
    std::expected<void, std::string> write(LogLevel level, std::string_view line) override {
        std::string storage;
        writeLog(level, identifier, bounded(line, storage));
        return {};
    }
};

// Set once at start-up, before any thread that logs.
std::shared_ptr<Journal> processJournal;

void journalSink(LogLevel level, std::string_view, std::string_view message) {
    // The sink returns nothing, so a failed write is dropped here; code that must know whether its
    // line went out has to call `write` on the journal itself.
    if (processJournal) (void)processJournal->write(level, message);
}

std::string requestName(const HelperRequest& request) {
    return std::string(toRaw(request.kind()));
}

bool isDryRun(const HelperRequest& request) {
    if (const auto* remove = std::get_if<HelperRequest::RemoveItems>(&request.payload)) return remove->dryRun;
    if (const auto* launch = std::get_if<HelperRequest::RemoveLaunchItem>(&request.payload)) return launch->dryRun;
    return false;
}

} // namespace

// Succeeds even where no journal runs: the socket is looked for on each write, so its absence
// shows as that write's error, and a journal started later is used from the next line on.
std::shared_ptr<Journal> systemJournal() {
    return std::make_shared<SystemJournal>();
}

std::shared_ptr<Journal> standardError() {
    return std::make_shared<StandardError>();
}

std::shared_ptr<Journal> processLog() {
    return std::make_shared<ProcessLog>();
}

void useForProcessLog(std::shared_ptr<Journal> journal) {
    // The pointer is stored before the sink is installed, so `journalSink` finds its journal from
    // the first line. A null journal takes the sink away again.
    processJournal = std::move(journal);
    setLogSink(processJournal ? &journalSink : nullptr);
}

std::string escaped(std::string_view text) {
    return Approvals::shownPath(text, shownNameLength);
}

std::string who(const Caller& caller) {
    return "uid " + std::to_string(caller.uid) + " pid " + std::to_string(caller.pid) + ": ";
}

std::vector<std::string> outcomeLines(const Caller& caller, const HelperRequest& request,
                                      const HelperResponse& response) {
    const std::string name = requestName(request);
    std::vector<std::string> lines;
    if (const auto* failure = std::get_if<HelperFailure>(&response.payload)) {
        // Stays empty for a failure of another kind, and the line then ends at "refused" with no
        // reason given.
        std::string why;
        if (const auto* refused = std::get_if<HelperFailure::NotAllowed>(&failure->payload))
            why = refused->text;
        else if (const auto* unapproved = std::get_if<HelperFailure::NotAuthorized>(&failure->payload))
            why = "not approved: " + unapproved->text;
        lines.push_back(who(caller) + name + " refused" + (why.empty() ? "" : ": " + escaped(why)));
    } else if (const auto* task = std::get_if<HelperResponse::TaskFinished>(&response.payload)) {
        lines.push_back(who(caller) + "ran " + name + ", exit code " + std::to_string(task->exitCode));
    } else if (const auto* items = std::get_if<std::vector<ItemResult>>(&response.payload)) {
        // The files of a real removal get their lines from `aboutToRemove` and `removalOutcome`;
        // listing them here too would record each one twice. An empty result therefore means
        // nothing more to log, not an error.
        if (request.kind() == HelperRequest::Kind::removeItems && !isDryRun(request)) return lines;
        const bool dryRun = isDryRun(request);
        for (const auto& item : *items) {
            std::string line = who(caller) + name + (dryRun ? " (dry run) " : " ");
            line += item.removed ? "removed " : "kept ";
            line += escaped(item.path) + " (" + std::to_string(item.freedBytes) + " bytes";
            if (item.reason) line += ", " + escaped(*item.reason);
            lines.push_back(line + ")");
        }
    }
    return lines;
}

std::string summaryLine(const Caller& caller, const HelperRequest& request, const HelperResponse& response) {
    const auto* items = std::get_if<std::vector<ItemResult>>(&response.payload);
    if (items == nullptr) {
        const auto lines = outcomeLines(caller, request, response);
        return lines.empty() ? std::string() : lines.front();
    }
    const bool dryRun = isDryRun(request);
    std::size_t passing = 0;
    std::int64_t bytes = 0;
    // In a dry run `removed` means that the item would go. With three items, two of them passing
    // at 100 and 50 bytes, the line ends "of 3 paths: 2 would be removed (150 bytes), 1 kept".
    for (const auto& item : *items) {
        if (!item.removed) continue;
        ++passing;
        bytes += item.freedBytes;
    }
    std::string line = who(caller) + requestName(request) + (dryRun ? " (dry run) of " : " of ") +
                       std::to_string(items->size()) + " paths: ";
    if (dryRun)
        return line + std::to_string(passing) + " would be removed (" + std::to_string(bytes) + " bytes), " +
               std::to_string(items->size() - passing) + " kept";
    return line + "none may be removed, so no one was asked";
}

// `target` is escaped here, but `request` and `what` go in as they are, so callers must pass only
// wording of their own in those two.
std::string aboutToRemove(const Caller& caller, std::string_view request, std::string_view target,
                          std::string_view what) {
    return who(caller) + std::string(request) + " about to remove " + std::string(what) +
           (what.empty() ? "" : " ") + escaped(target);
}

std::string removalOutcome(const Caller& caller, std::string_view request, std::string_view target,
                           std::string_view what, const ItemResult& result) {
    std::string line = who(caller) + std::string(request) + (result.removed ? " removed " : " kept ") +
                       std::string(what) + (what.empty() ? "" : " ") + escaped(target) + " (" +
                       std::to_string(result.freedBytes) + " bytes";
    if (result.reason) line += ", " + escaped(*result.reason);
    return line + ")";
}

std::optional<std::string> RateLimited::admit(std::string line, Clock::time_point now) {
    std::lock_guard lock(mutex_);
    // A fixed window, opened by the first line to come after the last one ran out. `held_` is not
    // reset with it, so the count of a past window is carried into this one.
    if (now - windowStart_ >= window_) {
        windowStart_ = now;
        written_ = 0;
    }
    if (written_ >= burst_) {
        ++held_;
        return std::nullopt;
    }
    ++written_;
    // With a burst of 3, five quick lines give three written and two held; the first line of the
    // next window then starts "2 similar lines not logged; ". The count is cleared once it is
    // said, so no held line is told twice.
    if (held_ > 0) {
        line = std::to_string(held_) + " similar lines not logged; " + line;
        held_ = 0;
    }
    return line;
}

std::optional<std::string> RateLimited::flush() {
    std::lock_guard lock(mutex_);
    // Leaves the window and `written_` alone: the closing count uses up none of the burst.
    if (held_ == 0) return std::nullopt;
    auto line = std::to_string(held_) + " similar lines not logged";
    held_ = 0;
    return line;
}

} // namespace sorvane::AuditLog
