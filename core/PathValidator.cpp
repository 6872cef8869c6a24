#include "core/PathValidator.hpp"

#include <utility>
#include <vector>

namespace sorvane {

namespace {

PathRejection rejectionFor(const FileSystemError& error) {
    if (error.kind == FileSystemError::Kind::notFound)
        return PathRejection(PathRejection::Kind::notFound);
    return PathRejection::unreadable(error);
}

bool sameMount(const FileStat& a, const FileStat& b) {
    if (a.device != b.device)
        return false;
    // A substitute file system knows no mount ids; the device then decides alone.
    return a.mountId == 0 || b.mountId == 0 || a.mountId == b.mountId;
}

} // namespace

PathValidator::PathValidator(std::shared_ptr<const FileSystem> fileSystem, PathPolicy policy,
                             PathPlatform platform)
    : fileSystem_(fileSystem ? std::move(fileSystem) : std::make_shared<RealFileSystem>()),
      policy_(std::move(policy)), platform_(platform) {}

std::expected<ValidatedPath, PathRejection> PathValidator::validate(std::string_view text) const {
    auto parsed = CanonicalPath::parse(text, platform_);
    if (!parsed)
        return std::unexpected(PathRejection::invalid(parsed.error()));
    const CanonicalPath& path = *parsed;

    if (auto match = policy_.deniedMatch(path))
        return std::unexpected(PathRejection::denied(std::move(*match)));

    const CanonicalPath* root = nullptr;
    for (const auto& candidate : policy_.allowedRoots) {
        if (candidate == path)
            return std::unexpected(PathRejection(PathRejection::Kind::isAllowedRoot));
    }
    for (const auto& candidate : policy_.allowedRoots) {
        if (!path.isStrictlyWithin(candidate))
            continue;
        if (root == nullptr || candidate.components().size() > root->components().size())
            root = &candidate;
    }
    if (root == nullptr)
        return std::unexpected(PathRejection(PathRejection::Kind::outsideAllowedRoots));

    // Every folder above the path, top down, the root folder "/" excepted.
    const auto prefixes = path.prefixes();
    std::vector<FileStat> above(prefixes.size() - 1);
    for (std::size_t depth = 1; depth + 1 < prefixes.size(); ++depth) {
        const auto status = fileSystem_->stat(prefixes[depth].description());
        if (!status)
            return std::unexpected(rejectionFor(status.error()));
        if (status->kind == FileKind::symlink) {
            return std::unexpected(PathRejection::symlinkComponent(prefixes[depth]));
        }
        above[depth] = *status;
    }

    const auto rootStatus = fileSystem_->stat(root->description());
    if (!rootStatus)
        return std::unexpected(rejectionFor(rootStatus.error()));
    const std::size_t rootDepth = root->components().size();
    // Keys compare names in NFC, yet ext4 keeps a composed and a decomposed name apart as two folders: the
    // folder the path runs through must be the root itself, not a folder whose name only compares equal.
    if (rootDepth > 0 &&
        (above[rootDepth].device != rootStatus->device || above[rootDepth].inode != rootStatus->inode)) {
        return std::unexpected(PathRejection(PathRejection::Kind::outsideAllowedRoots));
    }

    const auto status = fileSystem_->stat(path.description());
    if (!status)
        return std::unexpected(rejectionFor(status.error()));

    // A mount on a folder between the root and the path counts as a crossing even when the path's own
    // device matches again (a bind mount of the root's file system).
    for (std::size_t depth = rootDepth + 1; depth + 1 < prefixes.size(); ++depth) {
        if (!sameMount(above[depth], *rootStatus)) {
            return std::unexpected(PathRejection(PathRejection::Kind::crossDevice));
        }
    }
    if (!sameMount(*status, *rootStatus))
        return std::unexpected(PathRejection(PathRejection::Kind::crossDevice));
    if (status->isRestricted())
        return std::unexpected(PathRejection(PathRejection::Kind::sipProtected));
    if (status->isImmutable())
        return std::unexpected(PathRejection(PathRejection::Kind::immutable));

    return ValidatedPath{path, *root, *status, status->device};
}

} // namespace sorvane
