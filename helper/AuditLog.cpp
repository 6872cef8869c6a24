#include "helper/AuditLog.hpp"

#include <cstdio>

namespace sorvane::AuditLog {

std::string escaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    const auto hex = [&out](unsigned char byte) {
        char buffer[5];
        std::snprintf(buffer, sizeof buffer, "\\x%02x", byte);
        out += buffer;
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte == '\\') {
            out += "\\\\";
        } else if (byte < 0x20 || byte == 0x7f) {
            hex(byte);
        } else if (byte == 0xc2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(text[i + 1]) <= 0x9f) {
            // U+0080 to U+009F: some terminals take these for control sequences.
            hex(byte);
            hex(static_cast<unsigned char>(text[++i]));
        } else {
            out.push_back(static_cast<char>(byte));
        }
    }
    return out;
}

std::vector<std::string> outcomeLines(const Caller& caller, const HelperRequest& request,
                                      const HelperResponse& response) {
    const std::string who = "uid " + std::to_string(caller.uid) + " pid " + std::to_string(caller.pid) + ": ";
    const std::string name(toRaw(request.kind()));
    std::vector<std::string> lines;
    if (const auto* failure = std::get_if<HelperFailure>(&response.payload)) {
        std::string why;
        if (const auto* refused = std::get_if<HelperFailure::NotAllowed>(&failure->payload))
            why = refused->text;
        else if (const auto* unapproved = std::get_if<HelperFailure::NotAuthorized>(&failure->payload))
            why = "not approved: " + unapproved->text;
        lines.push_back(who + name + " refused" + (why.empty() ? "" : ": " + escaped(why)));
    } else if (const auto* task = std::get_if<HelperResponse::TaskFinished>(&response.payload)) {
        lines.push_back(who + "ran " + name + ", exit code " + std::to_string(task->exitCode));
    } else if (const auto* items = std::get_if<std::vector<ItemResult>>(&response.payload)) {
        const bool dryRun = [&] {
            if (const auto* remove = std::get_if<HelperRequest::RemoveItems>(&request.payload))
                return remove->dryRun;
            if (const auto* launch = std::get_if<HelperRequest::RemoveLaunchItem>(&request.payload))
                return launch->dryRun;
            return false;
        }();
        for (const auto& item : *items) {
            std::string line = who + name + (dryRun ? " (dry run) " : " ");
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
    bool dryRun = false;
    if (const auto* remove = std::get_if<HelperRequest::RemoveItems>(&request.payload))
        dryRun = remove->dryRun;
    if (const auto* launch = std::get_if<HelperRequest::RemoveLaunchItem>(&request.payload))
        dryRun = launch->dryRun;
    std::size_t passing = 0;
    std::int64_t bytes = 0;
    for (const auto& item : *items) {
        if (!item.removed) continue;
        ++passing;
        bytes += item.freedBytes;
    }
    std::string line = "uid " + std::to_string(caller.uid) + " pid " + std::to_string(caller.pid) + ": " +
                       std::string(toRaw(request.kind())) + (dryRun ? " (dry run) of " : " of ") +
                       std::to_string(items->size()) + " paths: ";
    if (dryRun)
        return line + std::to_string(passing) + " would be removed (" + std::to_string(bytes) + " bytes), " +
               std::to_string(items->size() - passing) + " kept";
    return line + "none may be removed, so no one was asked";
}

std::optional<std::string> RateLimited::admit(std::string line, Clock::time_point now) {
    std::lock_guard lock(mutex_);
    if (now - windowStart_ >= window_) {
        windowStart_ = now;
        written_ = 0;
    }
    if (written_ >= burst_) {
        ++held_;
        return std::nullopt;
    }
    ++written_;
    if (held_ > 0) {
        line = std::to_string(held_) + " similar lines not logged; " + line;
        held_ = 0;
    }
    return line;
}

} // namespace sorvane::AuditLog
