#pragma once

#include "helper/Activity.hpp"
#include "helper/HelperService.hpp"
#include "helperprotocol/SorvaneHelperXPC.hpp"

namespace sorvane {

// The one object every admitted connection talks to: stamps the request's start, then answers it.
class HelperEndpoint final : public SorvaneHelperXPC {
public:
    HelperEndpoint(const HelperService& service, Activity& activity)
        : service_(service), activity_(activity) {}

    void handle(std::string request, const Reply& reply) override {
        activity_.stamp();
        reply(service_.handle(request));
    }

private:
    const HelperService& service_;
    Activity& activity_;
};

} // namespace sorvane
