/*
 * Decides whether a caller may perform an action by asking polkit over a bus connection opened for
 * that one decision. authorize calls check twice at most: first with no interaction allowed, then,
 * if polkit answers that authentication could help, with the prompt allowed. Each round builds the
 * message, waits for the reply and reduces it to an Answer, from which authorize picks the reason
 * for a refusal. Bus or reply errors count as a refusal with the reason unavailable, so no failure
 * ends in approval.
 */
#include "helper/PolkitAuthority.hpp"

#include <cstring>
#include <memory>
#include <systemd/sd-bus.h>

namespace sorvane {

namespace {

// The bit in CheckAuthorization's flags that lets polkit prompt through an authentication agent;
// without it the call just reports what would be needed.
constexpr std::uint32_t allowUserInteraction = 1;
using Reason = Refusal::Reason;

// Flushes and closes the connection before dropping the reference, on whichever path authorize
// returns.
struct BusClose {
    void operator()(sd_bus* bus) const { sd_bus_flush_close_unref(bus); }
};
struct MessageUnref {
    void operator()(sd_bus_message* message) const { sd_bus_message_unref(message); }
};
using Bus = std::unique_ptr<sd_bus, BusClose>;
using Message = std::unique_ptr<sd_bus_message, MessageUnref>;

// sd-bus returns errors as negative errno values, hence the sign change; `result` must be negative
// here.
Refusal unavailable(const char* step, int result) {
    return {std::string("polkit: ") + step + ": " + std::strerror(-result), Reason::unavailable};
}

// `challenge` means that polkit would authorize the caller after a successful authentication. It
// is not an approval.
struct Answer {
    bool authorized = false;
    bool challenge = false;
    bool dismissed = false;
};

// One CheckAuthorization call. The subject carries the start time beside the process ID, because
// the kernel reuses IDs and the pair tells the caller from a later process with the same number.
std::expected<Answer, Refusal> check(sd_bus* bus, const Caller& caller, const Approval& approval,
                                     std::uint32_t flags, std::chrono::seconds timeout) {
    sd_bus_message* rawCall = nullptr;
    int result = sd_bus_message_new_method_call(bus, &rawCall, "org.freedesktop.PolicyKit1",
                                                "/org/freedesktop/PolicyKit1/Authority",
                                                "org.freedesktop.PolicyKit1.Authority", "CheckAuthorization");
    if (result < 0) return std::unexpected(unavailable("call", result));
    Message call(rawCall);
    // The subject as polkit's own clients name a process; this polkit takes no process descriptor.
    result = sd_bus_message_append(call.get(), "(sa{sv})s", "unix-process", 3, "pid", "u",
                                   static_cast<std::uint32_t>(caller.pid), "start-time", "t",
                                   static_cast<std::uint64_t>(caller.startTime), "uid", "i",
                                   static_cast<std::int32_t>(caller.uid), approval.action.c_str());
    // From here each step runs only if the ones before it succeeded, so the first error is kept
    // and reported once after the last step.
    if (result >= 0) result = sd_bus_message_open_container(call.get(), 'a', "{ss}");
    for (const auto& [key, value] : approval.details) {
        if (result >= 0) result = sd_bus_message_append(call.get(), "{ss}", key.c_str(), value.c_str());
    }
    if (result >= 0) result = sd_bus_message_close_container(call.get());
    // The empty string is the cancellation ID: this call cannot be cancelled by name.
    if (result >= 0) result = sd_bus_message_append(call.get(), "us", flags, "");
    if (result < 0) return std::unexpected(unavailable("call", result));

    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* rawReply = nullptr;
    // sd_bus_call takes microseconds, so a timeout of 25 seconds is passed as 25,000,000.
    result = sd_bus_call(bus, call.get(), static_cast<std::uint64_t>(timeout.count()) * 1'000'000ULL, &error,
                         &rawReply);
    if (result < 0) {
        std::string text =
            "polkit: " + std::string(error.message != nullptr ? error.message : std::strerror(-result));
        // Frees the error's message, so the text had to be copied first.
        sd_bus_error_free(&error);
        return std::unexpected(Refusal{std::move(text), Reason::unavailable});
    }
    Message reply(rawReply);
    // sd-bus writes a "b" value as an int; reading into a bool would write past it.
    int authorized = 0;
    int challenge = 0;
    if ((result = sd_bus_message_enter_container(reply.get(), 'r', "bba{ss}")) < 0 ||
        (result = sd_bus_message_read(reply.get(), "bb", &authorized, &challenge)) < 0 ||
        (result = sd_bus_message_enter_container(reply.get(), 'a', "{ss}")) < 0)
        return std::unexpected(unavailable("reply", result));
    Answer answer{authorized != 0, challenge != 0, false};
    const char* key = nullptr;
    const char* value = nullptr;
    // Gives 0 at the end of the array and a negative value on error, which is checked after the
    // loop. Both strings belong to `reply` and are valid as long as it lives.
    while ((result = sd_bus_message_read(reply.get(), "{ss}", &key, &value)) > 0) {
        if (std::strcmp(key, "polkit.dismissed") == 0 && std::strcmp(value, "true") == 0) answer.dismissed = true;
    }
    if (result < 0) return std::unexpected(unavailable("reply", result));
    return answer;
}

} // namespace

std::expected<void, Refusal> PolkitAuthority::authorize(const Caller& caller, const Approval& approval) const {
    sd_bus* rawBus = nullptr;
    int result = sd_bus_new(&rawBus);
    if (result < 0) return std::unexpected(unavailable("bus", result));
    Bus bus(rawBus);
    // Address and client mode must be set before the start; client mode makes sd-bus introduce
    // itself to the bus, without which the bus would not pass on its calls.
    if ((result = sd_bus_set_address(bus.get(), busAddress_.c_str())) < 0 ||
        (result = sd_bus_set_bus_client(bus.get(), 1)) < 0 || (result = sd_bus_start(bus.get())) < 0)
        return std::unexpected(unavailable("connect to the system bus", result));

    const auto quiet = check(bus.get(), caller, approval, 0, timeout_);
    if (!quiet) return std::unexpected(quiet.error());
    if (quiet->authorized) return {};
    // Neither authorized nor open to authentication: a password could not change the answer, so
    // nobody is prompted.
    if (!quiet->challenge) return std::unexpected(Refusal{"the system's policy refuses it", Reason::policy});

    // The timeout applies to each call separately, so both rounds together can take up to twice as
    // long.
    const auto asked = check(bus.get(), caller, approval, allowUserInteraction, timeout_);
    if (!asked) return std::unexpected(asked.error());
    if (asked->authorized) return {};
    if (asked->dismissed)
        return std::unexpected(Refusal{"the administrator's approval was dismissed", Reason::dismissed});
    // Still a challenge although prompting was allowed: polkit found no agent to ask. Dismissal is
    // tested first, so a closed prompt is not reported as a missing agent.
    if (asked->challenge)
        return std::unexpected(Refusal{"an administrator's approval is needed and no agent could ask for it",
                                       Reason::noAgent});
    return std::unexpected(
        Refusal{"no administrator's password was accepted", Reason::authenticationFailed});
}

} // namespace sorvane
