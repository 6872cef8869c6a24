#pragma once

#include <string>

namespace sorvane {

// A failed question or change at the service manager, described for the person at the screen.
struct ServiceError {
    std::string description;
    friend bool operator==(const ServiceError&, const ServiceError&) = default;
};

} // namespace sorvane
