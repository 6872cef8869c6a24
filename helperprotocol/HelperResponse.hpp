/*
 * Models the reply as a variant whose alternatives line up with Kind and with the names in
 * EnumTraits, so the index yields the kind and the kind yields the name on the wire. The factories
 * fill the variant; readers ask kind() or test for an alternative.
 */
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "core/RawEnum.hpp"
#include "helperprotocol/DriveHealth.hpp"
#include "helperprotocol/HelperFailure.hpp"
#include "helperprotocol/ItemResult.hpp"

namespace sorvane {

// The helper's one reply to one request. Refusals and failed commands travel inside it.
struct HelperResponse {
    enum class Kind { pong, items, taskFinished, failure, driveHealth };

    struct Pong {
        std::int64_t version = 0;
        friend bool operator==(const Pong&, const Pong&) = default;
    };
    struct TaskFinished {
        std::int32_t exitCode = 0;
        std::string output;
        friend bool operator==(const TaskFinished&, const TaskFinished&) = default;
    };

    // The two unlabelled payloads are held as they are.
    using Payload = std::variant<Pong, std::vector<ItemResult>, TaskFinished, HelperFailure, DriveHealth>;

    // A default-constructed response is a pong with version 0, not a failure.
    Payload payload{Pong{}};

    static HelperResponse pong(std::int64_t version) { return {Pong{version}}; }
    // The argument's type alone picks the alternative, so another kind carrying the same vector
    // type would need a struct around it.
    static HelperResponse items(std::vector<ItemResult> results) { return {std::move(results)}; }
    static HelperResponse taskFinished(std::int32_t exitCode, std::string output) {
        return {TaskFinished{exitCode, std::move(output)}};
    }
    static HelperResponse failure(HelperFailure failure) { return {std::move(failure)}; }
    static HelperResponse driveHealth(DriveHealth health) { return {std::move(health)}; }

    // Relies on matching order: HelperFailure has index 3, and so has Kind::failure.
    [[nodiscard]] Kind kind() const { return static_cast<Kind>(payload.index()); }

    friend bool operator==(const HelperResponse&, const HelperResponse&) = default;
};

template <> struct EnumTraits<HelperResponse::Kind> {
    static constexpr std::string_view typeName = "HelperResponse";
    static constexpr std::array<std::string_view, 5> names{"pong", "items", "taskFinished", "failure",
                                                           "driveHealth"};
};
// Guards the number of names, not their order, which has to be kept by hand.
static_assert(EnumTraits<HelperResponse::Kind>::names.size() == std::variant_size_v<HelperResponse::Payload>);

void to_json(nlohmann::json& j, const HelperResponse& response);
void from_json(const nlohmann::json& j, HelperResponse& response);

} // namespace sorvane
