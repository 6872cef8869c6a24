#pragma once

#include <expected>
#include <functional>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

#include "helperprotocol/HelperFailure.hpp"

namespace sorvane {

// The process behind a connection, named so that a later process reusing its pid is not taken for it.
struct Caller {
    pid_t pid = 0;
    uid_t uid = 0;
    // Clock ticks after boot, as /proc/PID/stat gives it.
    unsigned long long startTime = 0;
};

// What an administrator is asked to approve: the action, and what the request will do in the words the
// action's message fills in (its "$(key)" places).
struct Approval {
    std::string action;
    std::vector<std::pair<std::string, std::string>> details;
    friend bool operator==(const Approval&, const Approval&) = default;
};

using Refusal = HelperFailure::NotAuthorized;

// Decides whether a caller may have the helper change the system.
class Authorizing {
public:
    virtual ~Authorizing() = default;
    // Nothing when allowed, else why not. May wait for an administrator.
    [[nodiscard]] virtual std::expected<void, Refusal> authorize(const Caller& caller,
                                                                 const Approval& approval) const = 0;
};

// What the service needs of the connection a request came on, while it handles the request.
class ClientLink {
public:
    using Ask = std::function<std::expected<void, Refusal>()>;

    virtual ~ClientLink() = default;
    // Runs `ask`, which waits for an administrator, so that the wait holds up no one else; tells the
    // client it waits when `notify`.
    virtual std::expected<void, Refusal> awaitApproval(const Ask& ask, bool notify) = 0;
    // Nothing when the client still waits for the reply and is still the admitted process; else why not.
    [[nodiscard]] virtual std::expected<void, std::string> stillWaiting() = 0;
};

// A request handed over within the process: no one else to serve, no connection to lose.
class InProcessLink final : public ClientLink {
public:
    std::expected<void, Refusal> awaitApproval(const Ask& ask, bool) override { return ask(); }
    std::expected<void, std::string> stillWaiting() override { return {}; }
};

} // namespace sorvane
