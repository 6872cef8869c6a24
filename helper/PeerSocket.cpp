/*
 * Asks the kernel, over a netlink diagnostics socket, which socket is connected to a given Unix
 * socket. unixPeerInode takes its own socket's inode from fstat, sends one query for it, then
 * walks the messages of the reply and their attributes until it meets the peer's inode. Failures
 * come back as text that names the step or carries the kernel's error.
 */
#include "helper/PeerSocket.hpp"

#include <cerrno>
#include <cstring>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <linux/sock_diag.h>
#include <linux/unix_diag.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include "helperprotocol/UniqueFd.hpp"

namespace sorvane {

namespace {

// The diagnostics' "match any cookie".
constexpr unsigned noCookie = ~0U;

// Reads errno, so it must be called right after the failing call, before anything else can change
// it.
std::string failure(const char* step) {
    return std::string("socket diagnostics: ") + step + ": " + std::strerror(errno);
}

} // namespace

std::expected<ino_t, std::string> unixPeerInode(int fd) {
    struct stat own {};
    if (::fstat(fd, &own) != 0) return std::unexpected(failure("fstat"));

    UniqueFd diag(::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG));
    if (!diag) return std::unexpected(failure("socket"));
    struct {
        nlmsghdr header;
        unix_diag_req request;
    } query{};
    query.header.nlmsg_len = sizeof query;
    query.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    query.header.nlmsg_flags = NLM_F_REQUEST;
    query.request.sdiag_family = AF_UNIX;
    // One bit per socket state; all bits set matches the socket in whatever state it is.
    query.request.udiag_states = ~0U;
    // The query's inode field has 32 bits, so the wider ino_t is narrowed here.
    query.request.udiag_ino = static_cast<__u32>(own.st_ino);
    query.request.udiag_show = UDIAG_SHOW_PEER;
    query.request.udiag_cookie[0] = noCookie;
    query.request.udiag_cookie[1] = noCookie;
    sockaddr_nl kernel{};
    // nl_pid stays zero from the initialiser, and zero addresses the kernel itself.
    kernel.nl_family = AF_NETLINK;
    if (::sendto(diag.get(), &query, sizeof query, 0, reinterpret_cast<const sockaddr*>(&kernel), sizeof kernel) < 0)
        return std::unexpected(failure("send"));

    // Aligned because the headers are read in place through casts.
    alignas(nlmsghdr) char buffer[8192];
    const ssize_t received = ::recv(diag.get(), buffer, sizeof buffer, 0);
    if (received < 0) return std::unexpected(failure("receive"));
    auto length = static_cast<unsigned>(received);
    for (auto* header = reinterpret_cast<nlmsghdr*>(buffer); NLMSG_OK(header, length);
         header = NLMSG_NEXT(header, length)) {
        // The kernel sends errors as negative errno values, so -2 is negated to give the text for
        // ENOENT.
        if (header->nlmsg_type == NLMSG_ERROR) {
            const auto* error = static_cast<const nlmsgerr*>(NLMSG_DATA(header));
            return std::unexpected(std::string("socket diagnostics: ") + std::strerror(-error->error));
        }
        if (header->nlmsg_type != SOCK_DIAG_BY_FAMILY) continue;
        const auto* message = static_cast<const unix_diag_msg*>(NLMSG_DATA(header));
        if (message->udiag_ino != own.st_ino) continue;
        // What remains of the message after its fixed part is attributes; RTA_NEXT reduces this
        // count as it advances, and RTA_OK ends the walk when no whole attribute is left.
        auto attributesLength = static_cast<int>(header->nlmsg_len - NLMSG_LENGTH(sizeof *message));
        for (auto* attribute = reinterpret_cast<rtattr*>(const_cast<unix_diag_msg*>(message) + 1);
             RTA_OK(attribute, attributesLength); attribute = RTA_NEXT(attribute, attributesLength)) {
            if (attribute->rta_type == UNIX_DIAG_PEER && RTA_PAYLOAD(attribute) >= sizeof(__u32)) {
                __u32 peer = 0;
                std::memcpy(&peer, RTA_DATA(attribute), sizeof peer);
                return static_cast<ino_t>(peer);
            }
        }
    }
    // Reached when no matching message carried a peer attribute, as with a socket that is not
    // connected.
    return std::unexpected(std::string("socket diagnostics: the connection has no peer"));
}

} // namespace sorvane
