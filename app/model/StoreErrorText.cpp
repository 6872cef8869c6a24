/*
 * Turns a store error into text by visiting the variant: a file-system error gives its path and
 * reason, as in "/a/b: not found", an encoding error its message.
 */
#include "app/model/StoreErrorText.hpp"

#include <cstring>

namespace sorvane {
namespace {

std::string reason(const FileSystemError& error) {
    switch (error.kind) {
    case FileSystemError::Kind::notFound: return "not found";
    case FileSystemError::Kind::permissionDenied: return "permission denied";
    case FileSystemError::Kind::notADirectory: return "not a directory";
    case FileSystemError::Kind::other: return std::strerror(error.errorNumber);
    }
    // Reached only when the kind holds a value outside the enumerators listed.
    return "error";
}

struct Describe {
    std::string operator()(const FileSystemError& error) const { return error.path + ": " + reason(error); }
    std::string operator()(const EncodingError& error) const { return "not encodable: " + error.message; }
};

} // namespace

std::string describeStoreError(const StoreError& error) {
    return std::visit(Describe{}, error);
}

} // namespace sorvane
