#pragma once

#include <string>

namespace sorvane {

// Why a step of the local socket transport did not complete.
struct SocketError {
    enum class Kind {
        timedOut, // the deadline passed first
        closed,   // the peer closed before a whole message had passed
        tooLarge, // a message longer than the receiver's cap
        system,   // a system call failed with `errorNumber`
    };

    Kind kind = Kind::system;
    int errorNumber = 0;

    static SocketError timedOut() { return {Kind::timedOut, 0}; }
    static SocketError closed() { return {Kind::closed, 0}; }
    static SocketError tooLarge() { return {Kind::tooLarge, 0}; }
    static SocketError fromErrno(int errorNumber) { return {Kind::system, errorNumber}; }

    // "timeout" for a passed deadline, the system's message for a failed call.
    [[nodiscard]] std::string description() const;

    friend bool operator==(const SocketError&, const SocketError&) = default;
};

} // namespace sorvane
