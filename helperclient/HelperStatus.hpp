#pragma once

#include <string>

namespace sorvane {

// The helper daemon's state as the application sees it; only `enabled` means requests can be sent.
class HelperStatus {
public:
    // `unsupported`: the system runs no service manager the helper can live under, so it cannot be
    // turned on at all; `unavailable`: the state could not be read this time.
    enum class Kind { unavailable, notInstalled, requiresApproval, enabled, unsupported };

    static HelperStatus unavailable(std::string message) { return {Kind::unavailable, std::move(message)}; }
    static HelperStatus unsupported(std::string message) { return {Kind::unsupported, std::move(message)}; }
    static HelperStatus notInstalled() { return {Kind::notInstalled, {}}; }
    static HelperStatus requiresApproval() { return {Kind::requiresApproval, {}}; }
    static HelperStatus enabled() { return {Kind::enabled, {}}; }

    [[nodiscard]] Kind kind() const { return kind_; }
    // The system's own words on why the state cannot be told or the helper cannot run, for the log; empty
    // unless `unavailable` or `unsupported`.
    [[nodiscard]] const std::string& message() const { return message_; }
    [[nodiscard]] bool isEnabled() const { return kind_ == Kind::enabled; }
    // Whether turning the helper on could work at all.
    [[nodiscard]] bool canBeTurnedOn() const { return kind_ != Kind::unsupported; }

    friend bool operator==(const HelperStatus&, const HelperStatus&) = default;

private:
    HelperStatus(Kind kind, std::string message) : kind_(kind), message_(std::move(message)) {}

    Kind kind_;
    std::string message_;
};

} // namespace sorvane
