#pragma once

#include <expected>
#include <functional>
#include <string>

namespace sorvane {

// Copies one file to a path that must not exist yet.
class FileCopier {
public:
    struct Error {
        // Stopped by the cancel test between two chunks.
        bool cancelled = false;
        int errorNumber = 0;
        friend bool operator==(const Error&, const Error&) = default;
    };

    virtual ~FileCopier() = default;

    // Polls `isCancelled` while it copies. On failure or cancellation nothing is left at `destination`.
    [[nodiscard]] virtual std::expected<void, Error> copy(const std::string& source,
                                                          const std::string& destination,
                                                          const std::function<bool()>& isCancelled) const = 0;
};

} // namespace sorvane
