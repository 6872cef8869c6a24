/*
 * Recognises a permission refusal by its errno, in the system domain only.
 */
#include "cleanup/TrashError.hpp"

#include <cerrno>

namespace sorvane {

bool TrashError::isPermissionRefusal() const {
    return domain == Domain::system && (code == EACCES || code == EPERM);
}

} // namespace sorvane
