#pragma once

#include <string>

namespace sorvane {

// A failed status or listing call; the path is the caller's text unchanged.
struct FileSystemError {
    enum class Kind { notFound, permissionDenied, notADirectory, other };

    Kind kind = Kind::other;
    std::string path;
    int errorNumber = 0; // meaningful for `other` only

    static FileSystemError fromErrno(int errorNumber, std::string path);

    friend bool operator==(const FileSystemError& a, const FileSystemError& b) {
        return a.kind == b.kind && a.path == b.path &&
               (a.kind != Kind::other || a.errorNumber == b.errorNumber);
    }
};

} // namespace sorvane
