#pragma once

#include <string>
#include <utility>

namespace sorvane {

// Why an item did not reach the Trash.
struct TrashError {
    enum class Domain {
        system,  // `code` is the errno of the call that failed
        changed, // the item is no longer the one that was checked (moved, swapped, or a folder above it
                 // became a link); nothing was moved. `code` is the errno that told, or 0
    };

    Domain domain = Domain::system;
    int code = 0;
    std::string description;

    static TrashError system(int errorNumber, std::string description) {
        return {Domain::system, errorNumber, std::move(description)};
    }

    static TrashError changed(int errorNumber, std::string description) {
        return {Domain::changed, errorNumber, std::move(description)};
    }

    // The system refused for lack of rights (EACCES, EPERM).
    [[nodiscard]] bool isPermissionRefusal() const;

    friend bool operator==(const TrashError&, const TrashError&) = default;
};

} // namespace sorvane
