#pragma once

#include <expected>
#include <memory>
#include <string_view>

#include "core/FileSystem.hpp"
#include "core/PathPlatform.hpp"
#include "core/PathPolicy.hpp"
#include "core/PathRejection.hpp"
#include "core/ValidatedPath.hpp"

namespace sorvane {

// Decides whether a path may be handed to guarded deletion: the policy first, then a walk of status calls
// that refuses links above the path, other mounts and locked files. It changes nothing on disk; its answer
// holds for the moment of the check, and the deletion re-checks identity before it acts.
class PathValidator {
public:
    // `policy.allowedRoots` must be set already. A null file system means the real one.
    PathValidator(std::shared_ptr<const FileSystem> fileSystem, PathPolicy policy,
                  PathPlatform platform = kHostPathPlatform);

    [[nodiscard]] std::expected<ValidatedPath, PathRejection> validate(std::string_view text) const;

    [[nodiscard]] const FileSystem& fileSystem() const { return *fileSystem_; }
    [[nodiscard]] const PathPolicy& policy() const { return policy_; }

private:
    std::shared_ptr<const FileSystem> fileSystem_;
    PathPolicy policy_;
    PathPlatform platform_;
};

} // namespace sorvane
