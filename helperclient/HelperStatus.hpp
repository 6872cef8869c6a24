#pragma once

#include <string>

namespace sorvane {

// The helper daemon's state as the application sees it; only `enabled` means requests can be sent.
class HelperStatus {
public:
    enum class Kind { unavailable, notInstalled, requiresApproval, enabled };

    static HelperStatus unavailable(std::string message) { return {Kind::unavailable, std::move(message)}; }
    static HelperStatus notInstalled() { return {Kind::notInstalled, {}}; }
    static HelperStatus requiresApproval() { return {Kind::requiresApproval, {}}; }
    static HelperStatus enabled() { return {Kind::enabled, {}}; }

    [[nodiscard]] Kind kind() const { return kind_; }
    // Why the state cannot be told; empty unless `unavailable`.
    [[nodiscard]] const std::string& message() const { return message_; }
    [[nodiscard]] bool isEnabled() const { return kind_ == Kind::enabled; }

    friend bool operator==(const HelperStatus&, const HelperStatus&) = default;

private:
    HelperStatus(Kind kind, std::string message) : kind_(kind), message_(std::move(message)) {}

    Kind kind_;
    std::string message_;
};

} // namespace sorvane
