#pragma once

#include <expected>
#include <string>
#include <vector>

namespace sorvane {

// Removes one Debian package through the system's package manager service, which asks an administrator to
// approve.
class PackageRemoving {
public:
    struct Refusal {
        enum class Kind {
            unavailable,   // no package manager service answers
            notInstalled,  // it knows no installed package of that name
            neededBy,      // installed packages depend on it (`dependents`)
            notAuthorized, // the administrator did not approve, or the request was cancelled
            failed,        // the service tried and failed (`detail`, its own words)
        };
        Kind kind = Kind::failed;
        std::vector<std::string> dependents{};
        std::string detail{};

        friend bool operator==(const Refusal&, const Refusal&) = default;
    };

    virtual ~PackageRemoving() = default;

    // Whether the service is there to ask; cheap enough for every listing.
    [[nodiscard]] virtual bool available() const = 0;
    // Removes `package` alone: never a package that depends on it, nor what it leaves unneeded. Blocks
    // while the administrator is asked.
    [[nodiscard]] virtual std::expected<void, Refusal> remove(const std::string& package) const = 0;
};

} // namespace sorvane
