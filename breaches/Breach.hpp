#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace sorvane {

// One breach the lookup service lists for an address. The date is the service's text, kept as sent.
struct Breach {
    std::string name; // the record's identity
    std::string title;
    std::string domain;
    std::string date;
    std::vector<std::string> dataClasses;
    std::int64_t count = 0;

    [[nodiscard]] const std::string& id() const { return name; }

    // Some exposed data class names passwords, in any letter case ("Passwords", "Password hints").
    [[nodiscard]] bool exposesPasswords() const;

    friend bool operator==(const Breach&, const Breach&) = default;
};

// Exactly the six keys with exactly their types; other members are ignored. Throws
// nlohmann::json::exception on anything else.
void from_json(const nlohmann::json& json, Breach& breach);
void to_json(nlohmann::json& json, const Breach& breach);

// The breaches of one address, newest first by their date texts (stable: equal dates keep the service's
// order).
struct BreachReport {
    std::string email;
    std::vector<Breach> breaches;

    BreachReport() = default;
    BreachReport(std::string email, std::vector<Breach> breaches);

    [[nodiscard]] std::vector<Breach> passwordBreaches() const;

    friend bool operator==(const BreachReport&, const BreachReport&) = default;
};

// Why a check gave no report.
enum class BreachError {
    invalidEmail, // the address is not one, by our test or the service's
    rateLimited,  // the service still refused after every retry
    unavailable,  // anything else: no connection, a failing service, an unreadable reply, cancellation
    timedOut,     // no answer came within the check's total deadline
};

} // namespace sorvane
