#include "helper/PolkitAuthority.hpp"

#include <cstring>
#include <memory>
#include <systemd/sd-bus.h>

namespace sorvane {

namespace {

constexpr std::uint32_t allowUserInteraction = 1;

struct BusClose {
    void operator()(sd_bus* bus) const { sd_bus_flush_close_unref(bus); }
};
struct MessageUnref {
    void operator()(sd_bus_message* message) const { sd_bus_message_unref(message); }
};
using Bus = std::unique_ptr<sd_bus, BusClose>;
using Message = std::unique_ptr<sd_bus_message, MessageUnref>;

std::string failed(const char* step, int result) {
    return std::string("polkit: ") + step + ": " + std::strerror(-result);
}

} // namespace

std::expected<void, std::string> PolkitAuthority::authorize(const Caller& caller) const {
    sd_bus* rawBus = nullptr;
    int result = sd_bus_new(&rawBus);
    if (result < 0) return std::unexpected(failed("bus", result));
    Bus bus(rawBus);
    if ((result = sd_bus_set_address(bus.get(), busAddress_.c_str())) < 0 ||
        (result = sd_bus_set_bus_client(bus.get(), 1)) < 0 || (result = sd_bus_start(bus.get())) < 0)
        return std::unexpected(failed("connect to the system bus", result));

    sd_bus_message* rawCall = nullptr;
    result = sd_bus_message_new_method_call(bus.get(), &rawCall, "org.freedesktop.PolicyKit1",
                                            "/org/freedesktop/PolicyKit1/Authority",
                                            "org.freedesktop.PolicyKit1.Authority", "CheckAuthorization");
    if (result < 0) return std::unexpected(failed("call", result));
    Message call(rawCall);
    // The subject as polkit's own clients name a process; this polkit takes no process descriptor.
    const std::string actionId(action);
    result = sd_bus_message_append(
        call.get(), "(sa{sv})sa{ss}us", "unix-process", 3, "pid", "u", static_cast<std::uint32_t>(caller.pid),
        "start-time", "t", static_cast<std::uint64_t>(caller.startTime), "uid", "i",
        static_cast<std::int32_t>(caller.uid), actionId.c_str(), 0, allowUserInteraction, "");
    if (result < 0) return std::unexpected(failed("call", result));

    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* rawReply = nullptr;
    result = sd_bus_call(bus.get(), call.get(), static_cast<std::uint64_t>(timeout_.count()) * 1'000'000ULL,
                         &error, &rawReply);
    if (result < 0) {
        std::string text =
            "polkit: " + std::string(error.message != nullptr ? error.message : std::strerror(-result));
        sd_bus_error_free(&error);
        return std::unexpected(std::move(text));
    }
    Message reply(rawReply);
    int authorized = 0;
    int challenge = 0;
    if ((result = sd_bus_message_enter_container(reply.get(), 'r', "bba{ss}")) < 0 ||
        (result = sd_bus_message_read(reply.get(), "bb", &authorized, &challenge)) < 0 ||
        (result = sd_bus_message_enter_container(reply.get(), 'a', "{ss}")) < 0)
        return std::unexpected(failed("reply", result));
    bool dismissed = false;
    const char* key = nullptr;
    const char* value = nullptr;
    while ((result = sd_bus_message_read(reply.get(), "{ss}", &key, &value)) > 0) {
        if (std::strcmp(key, "polkit.dismissed") == 0 && std::strcmp(value, "true") == 0) dismissed = true;
    }
    if (result < 0) return std::unexpected(failed("reply", result));

    if (authorized != 0) return {};
    if (dismissed) return std::unexpected(std::string("the administrator's approval was dismissed"));
    if (challenge != 0)
        return std::unexpected(
            std::string("an administrator's approval is needed and no agent could ask for it"));
    return std::unexpected(std::string("the system's policy refuses it"));
}

} // namespace sorvane
