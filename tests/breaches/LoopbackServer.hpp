/*
 * Plays the far end of an HTTP exchange for the transport tests. The constructor opens a listening
 * socket on a free port and starts a thread that accepts a client, reads one request, records it,
 * answers and closes. Tests take the address from url() and read the recorded requests from their
 * own thread, so that list is guarded by a mutex. The destructor stops the thread and waits for
 * it.
 */
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace sorvane::testing {

// A one-connection-at-a-time HTTP server on 127.0.0.1 that answers every request with the same scripted
// reply (or with nothing, when the reply is empty) and keeps what it was sent.
class LoopbackServer {
public:
    explicit LoopbackServer(std::string reply) : reply_(std::move(reply)) {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        // Zeroing the address leaves the port at 0, which makes the kernel pick a free one;
        // getsockname below reads back which.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listener_, 8);
        socklen_t length = sizeof address;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        // Started last, because serve() uses the listening socket at once.
        thread_ = std::thread([this] { serve(); });
    }
    ~LoopbackServer() {
        // The flag goes first, then the shutdown wakes a blocked accept, and the join keeps the
        // members alive until serve() has returned.
        stopping_ = true;
        ::shutdown(listener_, SHUT_RDWR);
        ::close(listener_);
        thread_.join();
    }
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    [[nodiscard]] std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    [[nodiscard]] std::vector<std::string> requests() const {
        const std::lock_guard lock(mutex_);
        return requests_;
    }

    static std::string reply(int status, const std::string& body) {
        return "HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Type: application/json\r\nContent-Length: " +
               std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    }

private:
    void serve() {
        while (!stopping_) {
            const int client = ::accept(listener_, nullptr, nullptr);
            if (client < 0) return;
            std::string request;
            char buffer[4096];
            // Headers, then as many body bytes as they announce.
            while (true) {
                const auto end = request.find("\r\n\r\n");
                if (end != std::string::npos) {
                    const auto at = request.find("Content-Length: ");
                    // The name, colon and space make 16 characters, and stoul stops at the
                    // carriage return. With a length of 26, the request is whole at end + 4 + 26
                    // bytes.
                    const std::size_t body = at == std::string::npos ? 0 : std::stoul(request.substr(at + 16));
                    if (request.size() >= end + 4 + body) break;
                }
                const auto got = ::recv(client, buffer, sizeof buffer, 0);
                if (got <= 0) break;
                request.append(buffer, static_cast<std::size_t>(got));
            }
            {
                // Recorded before replying, so a client holding its reply can rely on finding the
                // request.
                const std::lock_guard lock(mutex_);
                requests_.push_back(request);
            }
            if (reply_.empty()) {
                // Silent: hold the connection until the client gives up.
                while (::recv(client, buffer, sizeof buffer, 0) > 0) {
                }
            } else {
                std::size_t sent = 0;
                while (sent < reply_.size()) {
                    // A client may hang up mid-reply, as with an oversized one; without
                    // MSG_NOSIGNAL the resulting SIGPIPE would end the test process.
                    const auto wrote = ::send(client, reply_.data() + sent, reply_.size() - sent, MSG_NOSIGNAL);
                    if (wrote <= 0) break;
                    sent += static_cast<std::size_t>(wrote);
                }
            }
            ::close(client);
        }
    }

    std::string reply_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;
    std::vector<std::string> requests_;
    std::thread thread_;
};

} // namespace sorvane::testing
