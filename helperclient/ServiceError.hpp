#pragma once

#include <string>

namespace sorvane {

// A failed question or change at the service manager. The description is the tool's own words, for the
// log; the screens say what the cause means in the person's language.
struct ServiceError {
    enum class Cause {
        failed,
        // The system runs no service manager the helper can live under (not booted with systemd).
        noServiceManager,
    };

    std::string description;
    Cause cause = Cause::failed;

    friend bool operator==(const ServiceError&, const ServiceError&) = default;
};

} // namespace sorvane
