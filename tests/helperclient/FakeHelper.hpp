#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "helperprotocol/HelperConstants.hpp"
#include "helperprotocol/LocalListener.hpp"

namespace sorvane::testing {

// A stand-in for the helper program on a temporary socket: a thread accepts connections and gives
// each to `serve` on a thread of its own, until the fake is destroyed.
class FakeHelper {
public:
    using Serve = std::function<void(FramedSocket&, std::stop_token)>;

    FakeHelper(const std::string& path, Serve serve) : serve_(std::move(serve)) {
        auto listener = LocalListener::bind(path, 0600);
        if (!listener) throw std::runtime_error("bind: " + listener.error().description());
        listener_.emplace(std::move(*listener));
        acceptor_ = std::jthread([this](std::stop_token stop) { acceptUntil(stop); });
    }
    ~FakeHelper() {
        acceptor_.request_stop();
        acceptor_.join();
        std::lock_guard lock(mutex_);
        for (auto& worker : workers_) worker.request_stop();
    }
    FakeHelper(const FakeHelper&) = delete;
    FakeHelper& operator=(const FakeHelper&) = delete;

    [[nodiscard]] int connections() const { return connections_; }

private:
    void acceptUntil(const std::stop_token& stop) {
        while (!stop.stop_requested()) {
            auto connection = listener_->accept(FramedSocket::Clock::now() + std::chrono::milliseconds(20));
            if (!connection) continue;
            ++connections_;
            std::lock_guard lock(mutex_);
            workers_.emplace_back([this, socket = std::move(*connection)](
                                      std::stop_token workerStop) mutable { serve_(socket, workerStop); });
        }
    }

    Serve serve_;
    std::optional<LocalListener> listener_;
    std::atomic<int> connections_{0};
    std::mutex mutex_;
    std::vector<std::jthread> workers_;
    std::jthread acceptor_;
};

// The request one connection brought, or nothing when the client closed without sending one.
inline std::optional<std::string> receiveRequest(FramedSocket& socket) {
    auto request = socket.readFrame(HelperConstants::maxRequestBytes,
                                    FramedSocket::Clock::now() + std::chrono::seconds(10));
    if (!request) return std::nullopt;
    return std::move(*request);
}

} // namespace sorvane::testing
