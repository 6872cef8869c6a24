#pragma once

#include "helper/Activity.hpp"
#include "helper/Authorizing.hpp"
#include "helper/HelperService.hpp"
#include "helperprotocol/SorvaneHelperXPC.hpp"

namespace sorvane {

// What an admitted connection talks to: stamps the request's start, then answers it for its caller.
class HelperEndpoint final : public SorvaneHelperXPC {
public:
    HelperEndpoint(const HelperService& service, Activity& activity, Caller caller, ClientLink& link)
        : service_(service), activity_(activity), caller_(caller), link_(link) {}

    void handle(std::string request, const Reply& reply) override {
        activity_.stamp();
        handled_ = true;
        reply(service_.handle(request, caller_, link_));
    }

    // Whether a request reached it.
    [[nodiscard]] bool handled() const { return handled_; }

private:
    const HelperService& service_;
    Activity& activity_;
    Caller caller_;
    ClientLink& link_;
    bool handled_ = false;
};

} // namespace sorvane
