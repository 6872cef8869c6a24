#pragma once

#include <string>
#include <variant>

#include "core/FileSystemError.hpp"

namespace sorvane {

// A value that the JSON encoder refused (a text that is not valid UTF-8).
struct EncodingError {
    std::string message;
    friend bool operator==(const EncodingError&, const EncodingError&) = default;
};

// Why a write to one of the program's own data files did not happen.
using StoreError = std::variant<FileSystemError, EncodingError>;

} // namespace sorvane
