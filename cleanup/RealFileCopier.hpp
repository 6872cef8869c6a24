#pragma once

#include <cstddef>

#include "cleanup/FileCopier.hpp"

namespace sorvane {

// Creates the target exclusively, so a file that appears after the free-name check is never written over;
// copies in the kernel (sharing extents where the file system can), keeps mode and times, and flushes the
// copy to disk before it answers success, since the caller trashes the source on that answer.
class RealFileCopier final : public FileCopier {
public:
    RealFileCopier() = default;
    // Bytes per step between two cancel tests; tests use a small one.
    explicit RealFileCopier(std::size_t chunkSize) : chunkSize_(chunkSize == 0 ? 1 : chunkSize) {}

    [[nodiscard]] std::expected<void, Error> copy(const std::string& source, const std::string& destination,
                                                  const std::function<bool()>& isCancelled) const override;

private:
    std::size_t chunkSize_ = std::size_t{64} << 20;
};

} // namespace sorvane
