#pragma once

#include <string>
#include <variant>

#include "helperprotocol/HelperFailure.hpp"

namespace sorvane {

// Why a request to the helper brought no usable response.
struct HelperClientError {
    enum class Kind { connectionFailed, helper, notEnabled, badResponse };

    // The helper could not be reached, or went quiet: "timeout", or the system's description.
    struct ConnectionFailed {
        std::string text;
        friend bool operator==(const ConnectionFailed&, const ConnectionFailed&) = default;
    };
    struct NotEnabled {
        friend bool operator==(const NotEnabled&, const NotEnabled&) = default;
    };
    // The reply was not a response.
    struct BadResponse {
        friend bool operator==(const BadResponse&, const BadResponse&) = default;
    };

    // `HelperFailure`: the helper answered with a failure.
    using Payload = std::variant<ConnectionFailed, HelperFailure, NotEnabled, BadResponse>;

    Payload payload{NotEnabled{}};

    static HelperClientError connectionFailed(std::string text) {
        return {ConnectionFailed{std::move(text)}};
    }
    static HelperClientError helper(HelperFailure failure) { return {std::move(failure)}; }
    static HelperClientError notEnabled() { return {NotEnabled{}}; }
    static HelperClientError badResponse() { return {BadResponse{}}; }

    [[nodiscard]] Kind kind() const { return static_cast<Kind>(payload.index()); }
    // The helper answered that no administrator approved the request, so it did nothing.
    [[nodiscard]] bool isNotAuthorized() const {
        const auto* failure = std::get_if<HelperFailure>(&payload);
        return failure != nullptr && failure->kind() == HelperFailure::Kind::notAuthorized;
    }

    friend bool operator==(const HelperClientError&, const HelperClientError&) = default;
};

} // namespace sorvane
