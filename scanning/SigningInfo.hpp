#pragma once

#include <optional>
#include <string>

namespace sorvane {

// How far a program can be trusted. On Linux the platform vouches for a file through the package
// database: "signed" means an installed package owns it, "valid" that its content matches the checksum
// the package recorded, and "issued by the platform" that it also cannot be replaced by anyone but the
// system's owner.
struct SigningInfo {
    enum class Trust {
        appleIssued, // packaged, unaltered, and owned by the system and writable by it alone
        untrusted,   // packaged, but no checksum to compare, or replaceable by another user
        unsigned_,   // no installed package owns the file
        invalid,     // cannot be examined, or differs from what its package recorded
    };

    Trust trust = Trust::invalid;
    std::optional<std::string> signer;         // the owning package, as the package manager names it
    std::optional<std::string> teamIdentifier; // packages carry no such thing; kept for the record's shape

    friend bool operator==(const SigningInfo&, const SigningInfo&) = default;
};

} // namespace sorvane
