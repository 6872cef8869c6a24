/*
 * Turns a transport error into readable text: fixed wording for a timeout, closure or oversized
 * message, and the C library's message for `system`.
 */
#include "helperprotocol/SocketError.hpp"

#include <cstring>

namespace sorvane {

std::string SocketError::description() const {
    switch (kind) {
    case Kind::timedOut: return "timeout";
    case Kind::closed: return "the connection was closed before the whole message arrived";
    case Kind::tooLarge: return "the message is larger than allowed";
    case Kind::system: return std::strerror(errorNumber);
    }
    return {};
}

} // namespace sorvane
