#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

#include "scanning/CodeSignatureInspecting.hpp"
#include "scanning/PackageDatabase.hpp"

namespace sorvane {

// Judges a program by the package database and by who may change the file (see SigningInfo::Trust). The
// database is read on the first question and kept for the inspector's life: a scan reads it once, and not
// at all when it asks nothing. Safe to call from several threads.
class CodeSignatureInspector final : public CodeSignatureInspecting {
public:
    struct Options {
        std::filesystem::path infoFolder;
        std::filesystem::path root;
        std::uint32_t systemOwner; // the one user who may own a file the platform vouches for
    };

    // The machine's own database under "/", with root as the system's owner.
    CodeSignatureInspector();
    explicit CodeSignatureInspector(Options options);

    CodeSignatureInspector(const CodeSignatureInspector&) = delete;
    CodeSignatureInspector& operator=(const CodeSignatureInspector&) = delete;

    // The file that runs is judged, so links are followed.
    [[nodiscard]] SigningInfo inspect(const std::string& path) const override;

private:
    [[nodiscard]] const PackageDatabase& database() const;

    Options options_;
    mutable std::once_flag loaded_;
    mutable std::optional<PackageDatabase> database_;
};

} // namespace sorvane
