#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json_fwd.hpp>

#include "core/RawEnum.hpp"

namespace sorvane {

// A failure the helper reports inside its response; the client hands it on as an error value.
struct HelperFailure {
    enum class Kind { versionMismatch, malformedRequest, notAllowed, commandFailed, notAuthorized };

    struct VersionMismatch {
        std::int64_t helper = 0; // the helper's version
        std::int64_t client = 0; // the version the envelope carried
        friend bool operator==(const VersionMismatch&, const VersionMismatch&) = default;
    };
    struct MalformedRequest {
        friend bool operator==(const MalformedRequest&, const MalformedRequest&) = default;
    };
    struct NotAllowed {
        std::string text;
        friend bool operator==(const NotAllowed&, const NotAllowed&) = default;
    };
    // A failing maintenance command comes back as a finished task; this is for a drive health log that
    // cannot be read, with the reason.
    struct CommandFailed {
        std::string text;
        friend bool operator==(const CommandFailed&, const CommandFailed&) = default;
    };

    // No administrator approved a request that changes the system, so nothing was done; the reason says
    // why for the window's words, the text says it for the log.
    struct NotAuthorized {
        enum class Reason {
            policy,               // the system's policy refuses it
            authenticationFailed, // asked, and no administrator's password was accepted
            dismissed,            // the prompt was closed
            noAgent,              // no agent could ask anyone
            alreadyPending,       // an approval for the same user is still awaited
            unavailable,          // the authority could not be asked
            busy                  // this user's earlier requests still hold what one user may hold
        };
        std::string text;
        Reason reason = Reason::policy;
        friend bool operator==(const NotAuthorized&, const NotAuthorized&) = default;
    };

    // New cases go at the end: the case names travel, and the order gives `Kind`.
    using Payload = std::variant<VersionMismatch, MalformedRequest, NotAllowed, CommandFailed, NotAuthorized>;

    Payload payload{MalformedRequest{}};

    static HelperFailure versionMismatch(std::int64_t helper, std::int64_t client) {
        return {VersionMismatch{helper, client}};
    }
    static HelperFailure malformedRequest() { return {MalformedRequest{}}; }
    static HelperFailure notAllowed(std::string text) { return {NotAllowed{std::move(text)}}; }
    static HelperFailure commandFailed(std::string text) { return {CommandFailed{std::move(text)}}; }
    static HelperFailure notAuthorized(std::string text,
                                       NotAuthorized::Reason reason = NotAuthorized::Reason::policy) {
        return {NotAuthorized{std::move(text), reason}};
    }
    static HelperFailure notAuthorized(NotAuthorized refusal) { return {std::move(refusal)}; }

    [[nodiscard]] Kind kind() const { return static_cast<Kind>(payload.index()); }

    friend bool operator==(const HelperFailure&, const HelperFailure&) = default;
};

template <> struct EnumTraits<HelperFailure::Kind> {
    static constexpr std::string_view typeName = "HelperFailure";
    static constexpr std::array<std::string_view, 5> names{"versionMismatch", "malformedRequest",
                                                           "notAllowed", "commandFailed", "notAuthorized"};
};
static_assert(EnumTraits<HelperFailure::Kind>::names.size() == std::variant_size_v<HelperFailure::Payload>);

template <> struct EnumTraits<HelperFailure::NotAuthorized::Reason> {
    static constexpr std::string_view typeName = "NotAuthorized.Reason";
    static constexpr std::array<std::string_view, 7> names{"policy",  "authenticationFailed", "dismissed",
                                                           "noAgent", "alreadyPending",       "unavailable",
                                                           "busy"};
};

void to_json(nlohmann::json& j, const HelperFailure& failure);
void from_json(const nlohmann::json& j, HelperFailure& failure);

} // namespace sorvane
