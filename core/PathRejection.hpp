#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/CanonicalPath.hpp"
#include "core/FileSystemError.hpp"
#include "core/RawEnum.hpp"

namespace sorvane {

// Why a path may not be handed to guarded deletion.
struct PathRejection {
    enum class Kind {
        invalid,             // parseError: the text is not a canonical absolute path
        denied,              // path: what the policy reported
        symlinkComponent,    // path: the folder above that is a symbolic link
        unreadable,          // fileSystemError: a status call failed other than by absence
        outsideAllowedRoots, // no allowed root holds the path
        isAllowedRoot,       // the path is an allowed root itself
        notFound,            // the path, its root or a folder above is missing
        sipProtected,        // the system-restricted flag (never set on Linux)
        immutable,           // immutable or append-only
        crossDevice,         // another file system or mount than the root's
    };

    Kind kind = Kind::notFound;
    std::optional<CanonicalPath::ParseError> parseError;
    std::optional<CanonicalPath> path;
    std::optional<FileSystemError> fileSystemError;

    PathRejection() = default;
    explicit PathRejection(Kind kind) : kind(kind) {}

    static PathRejection invalid(CanonicalPath::ParseError error) {
        PathRejection rejection(Kind::invalid);
        rejection.parseError = error;
        return rejection;
    }
    static PathRejection denied(CanonicalPath reported) {
        PathRejection rejection(Kind::denied);
        rejection.path = std::move(reported);
        return rejection;
    }
    static PathRejection symlinkComponent(CanonicalPath folder) {
        PathRejection rejection(Kind::symlinkComponent);
        rejection.path = std::move(folder);
        return rejection;
    }
    static PathRejection unreadable(FileSystemError error) {
        PathRejection rejection(Kind::unreadable);
        rejection.fileSystemError = std::move(error);
        return rejection;
    }

    // The reason text the helper sends and the application records, e.g. "notFound", "denied(/etc)",
    // "unreadable(SorvaneCore.FileSystemError.permissionDenied(\"/x\"))". Always well-formed UTF-8.
    [[nodiscard]] std::string description() const;

    friend bool operator==(const PathRejection&, const PathRejection&) = default;
};

template <> struct EnumTraits<PathRejection::Kind> {
    static constexpr std::array<std::string_view, 10> names{
        "invalid",       "denied",   "symlinkComponent", "unreadable", "outsideAllowedRoots",
        "isAllowedRoot", "notFound", "sipProtected",     "immutable",  "crossDevice",
    };
};

} // namespace sorvane
