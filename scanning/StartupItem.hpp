#pragma once

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/RawEnum.hpp"
#include "scanning/SigningInfo.hpp"

namespace sorvane {

// One job that starts at log-in or at system start: a launchd property list, an autostart entry or a systemd
// unit. Its file's path is its identity (named `plistPath` whatever the file's format).
struct StartupItem {
    enum class Scope { userAgent, systemAgent, systemDaemon };
    enum class Status { ok, broken, suspicious };
    // How the job is started, which decides how a running one is stopped.
    enum class Source {
        launchd,
        autostart,  // started once by the desktop at log-in; nothing keeps running to stop
        systemdUnit // the label is the unit's name
    };

    std::string label;
    std::string plistPath;
    std::optional<std::string> program;
    Scope scope = Scope::userAgent;
    std::optional<SigningInfo> signing; // present only when the program was found
    Status status = Status::ok;
    bool disabled = false;
    Source source = Source::launchd;
    // The entry's own name (an autostart entry's "Name=", a unit's "Description="); launchd jobs have none.
    std::optional<std::string> name{};
    // Its translations by locale ("zh_CN"), from "Name[…]=".
    std::map<std::string, std::string> translatedNames{};
    // The "*.wants", "*.requires" and "*.upholds" links to the unit's file that enable a systemd unit;
    // removing the item removes them.
    std::vector<std::string> links{};
    // Whether the file goes with the item: a unit file a package installed stays, only its links go.
    bool removesFile = true;

    [[nodiscard]] const std::string& id() const { return plistPath; }
    // System-wide jobs can only be removed through the privileged helper.
    [[nodiscard]] bool isSystemWide() const { return scope != Scope::userAgent; }
    // What removing the item takes away: its links first, then its own file.
    [[nodiscard]] std::vector<std::string> removedPaths() const {
        std::vector<std::string> paths = links;
        if (removesFile) paths.push_back(plistPath);
        return paths;
    }

    friend bool operator==(const StartupItem&, const StartupItem&) = default;
};

template <> struct EnumTraits<StartupItem::Scope> {
    static constexpr std::array<std::string_view, 3> names{"userAgent", "systemAgent", "systemDaemon"};
};

} // namespace sorvane
