#pragma once

#include <cstdint>

#include <nlohmann/json_fwd.hpp>

#include "helperprotocol/HelperRequest.hpp"

namespace sorvane {

// What the client sends: the protocol version and one request.
struct HelperEnvelope {
    std::int64_t version = 0;
    HelperRequest request;
    // The client reads notices before the reply (see HelperNotice); a client that does not say so gets
    // the one reply only.
    bool notices = false;
};

void to_json(nlohmann::json& j, const HelperEnvelope& envelope);
void from_json(const nlohmann::json& j, HelperEnvelope& envelope);

} // namespace sorvane
