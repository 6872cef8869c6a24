#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "core/RawEnum.hpp"
#include "scanning/SigningInfo.hpp"

namespace sorvane {

// One launchd job that starts at log-in or at system start; its property list's path is its identity.
struct StartupItem {
    enum class Scope { userAgent, systemAgent, systemDaemon };
    enum class Status { ok, broken, suspicious };

    std::string label;
    std::string plistPath;
    std::optional<std::string> program;
    Scope scope = Scope::userAgent;
    std::optional<SigningInfo> signing; // present only when the program was found
    Status status = Status::ok;
    bool disabled = false;

    [[nodiscard]] const std::string& id() const { return plistPath; }
    // System-wide jobs can only be removed through the privileged helper.
    [[nodiscard]] bool isSystemWide() const { return scope != Scope::userAgent; }

    friend bool operator==(const StartupItem&, const StartupItem&) = default;
};

template <> struct EnumTraits<StartupItem::Scope> {
    static constexpr std::array<std::string_view, 3> names{"userAgent", "systemAgent", "systemDaemon"};
};

} // namespace sorvane
