#include "helper/HelperDaemon.hpp"

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>

#include "core/Log.hpp"
#include "helper/PeerSocket.hpp"
#include "helperprotocol/HelperCoding.hpp"
#include "helperprotocol/HelperNotice.hpp"

namespace sorvane {

HelperDaemon::HelperDaemon(LocalListener listener, HelperService service, ClientCheck check,
                           Settings settings)
    : listener_(std::move(listener)), service_(std::move(service)), check_(std::move(check)),
      settings_(settings) {}

HelperDaemon::~HelperDaemon() {
    std::list<Worker> remaining;
    {
        std::lock_guard lock(workersMutex_);
        remaining.swap(workers_);
    }
    remaining.clear(); // joins
}

void HelperDaemon::reapFinished() {
    std::list<Worker> finished;
    {
        std::lock_guard lock(workersMutex_);
        for (auto it = workers_.begin(); it != workers_.end();) {
            if (it->done) {
                auto next = std::next(it);
                finished.splice(finished.end(), workers_, it);
                it = next;
            } else {
                ++it;
            }
        }
    }
}

bool HelperDaemon::takeConnection(FramedSocket& connection, const PeerCredentials& peer) {
    {
        std::unique_lock lock(workersMutex_);
        auto& held = connections_[peer.uid];
        if (held < settings_.maxConnectionsPerUser) {
            ++held;
            ++open_;
            return true;
        }
    }
    // A reply this small fits in the new connection's buffer, so this never waits on the client.
    (void)connection.writeFrame(
        HelperCoding::encode(HelperResponse::failure(HelperFailure::notAuthorized(
            "this user holds " + std::to_string(settings_.maxConnectionsPerUser) + " connections open already",
            Refusal::Reason::busy))),
        FramedSocket::Clock::now());
    return refuse(peer.pid, "uid " + std::to_string(peer.uid) + " holds " +
                                std::to_string(settings_.maxConnectionsPerUser) + " connections open already");
}

void HelperDaemon::endConnection(uid_t uid) {
    std::lock_guard lock(workersMutex_);
    const auto held = connections_.find(uid);
    if (--held->second == 0) connections_.erase(held);
    --open_;
    slotFreed_.notify_all();
}

bool HelperDaemon::takeTurn(uid_t uid, bool mayRefuse) {
    std::unique_lock lock(workersMutex_);
    auto& user = users_[uid];
    if (user.serving) {
        if (mayRefuse && user.waiting >= settings_.maxWaitingPerUser) return false;
        ++user.waiting;
        slotFreed_.wait(lock, [&] { return !user.serving; });
        --user.waiting;
    }
    user.serving = true;
    slotFreed_.wait(lock, [&] { return busy_ < settings_.maxConnections; });
    ++busy_;
    return true;
}

void HelperDaemon::endTurn(uid_t uid) {
    std::lock_guard lock(workersMutex_);
    const auto user = users_.find(uid);
    user->second.serving = false;
    if (user->second.waiting == 0) users_.erase(user);
    --busy_;
    slotFreed_.notify_all();
}

bool HelperDaemon::beginApproval(uid_t uid) {
    std::lock_guard lock(workersMutex_);
    return awaitingApproval_.insert(uid).second;
}

void HelperDaemon::endApproval(uid_t uid) {
    std::lock_guard lock(workersMutex_);
    awaitingApproval_.erase(uid);
}

// The connection as the service sees it while it handles the request.
class HelperDaemon::Link final : public ClientLink {
public:
    Link(HelperDaemon& daemon, FramedSocket& connection, uid_t uid,
         std::function<bool(const std::set<pid_t>&)> stillAdmitted)
        : daemon_(daemon), connection_(connection), uid_(uid), stillAdmitted_(std::move(stillAdmitted)) {}

    std::expected<void, Refusal> awaitApproval(const Ask& ask, bool notify) override {
        if (!daemon_.beginApproval(uid_))
            return std::unexpected(Refusal{"an approval for this user is already awaited",
                                           Refusal::Reason::alreadyPending});
        if (notify) tell(HelperNotice::waitingForApproval);
        daemon_.endTurn(uid_);
        auto approved = ask();
        daemon_.takeTurn(uid_, false);
        daemon_.endApproval(uid_);
        if (approved && notify) tell(HelperNotice::approved);
        return approved;
    }

    std::expected<void, std::string> stillWaiting() override {
        pollfd watched{connection_.fd(), POLLRDHUP, 0};
        if (::poll(&watched, 1, 0) < 0) return std::unexpected(std::string("poll: ") + std::strerror(errno));
        if ((watched.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0) {
            clientGone_ = true;
            return std::unexpected(std::string("the client closed the connection"));
        }
        if (!stillAdmitted_({})) return std::unexpected(std::string("the client is no longer the admitted process"));
        return {};
    }

    // Whether the client was found gone and that was said already.
    [[nodiscard]] bool clientGone() const { return clientGone_; }

private:
    void tell(HelperNotice notice) {
        (void)connection_.writeFrame(HelperNotices::encode(notice),
                                     FramedSocket::Clock::now() + daemon_.settings_.replyTimeout);
    }

    HelperDaemon& daemon_;
    FramedSocket& connection_;
    uid_t uid_;
    std::function<bool(const std::set<pid_t>&)> stillAdmitted_;
    bool clientGone_ = false;
};

// Serves a request that has arrived in its user's turn and a serving place: a connection that sends
// nothing holds up no one. Too many of the user's requests waiting already are told one is pending.
class HelperDaemon::InTurn final : public SorvaneHelperXPC {
public:
    InTurn(HelperDaemon& daemon, uid_t uid, SorvaneHelperXPC& endpoint)
        : daemon_(daemon), uid_(uid), endpoint_(endpoint) {}

    void handle(std::string request, const Reply& reply) override {
        if (!daemon_.takeTurn(uid_, true)) {
            reply(HelperCoding::encode(HelperResponse::failure(HelperFailure::notAuthorized(
                "another request of this user is being served", Refusal::Reason::busy))));
            return;
        }
        endpoint_.handle(std::move(request), reply);
        daemon_.endTurn(uid_);
    }

private:
    HelperDaemon& daemon_;
    uid_t uid_;
    SorvaneHelperXPC& endpoint_;
};

int HelperDaemon::run() {
    using Clock = LocalListener::Clock;
    // The kernel records the writer of every write on a connection from now on (and of every write before
    // a connection is taken): who wrote a request is then known without asking who holds the connection.
    const int on = 1;
    if (::setsockopt(listener_.fd(), SOL_SOCKET, SO_PASSCRED, &on, sizeof on) != 0)
        writeLog(LogLevel::warning, "SorvaneHelper", std::string("SO_PASSCRED: ") + std::strerror(errno));
    auto nextCheck = Clock::now() + settings_.idleCheckInterval;
    while (true) {
        reapFinished();
        {
            std::unique_lock lock(workersMutex_);
            slotFreed_.wait(lock, [&] { return open_ < settings_.maxOpenConnections; });
        }
        auto connection = listener_.accept(nextCheck);
        if (!connection) {
            if (connection.error().kind != SocketError::Kind::timedOut) {
                writeLog(LogLevel::warning, "SorvaneHelper", "accept: " + connection.error().description());
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
            if (Clock::now() >= nextCheck) {
                if (activity_.idleLongerThan(settings_.idleLimit)) break;
                nextCheck += settings_.idleCheckInterval;
            }
            continue;
        }
        const auto acceptedAt = ClientCheck::bootTicks();
        (void)::setsockopt(connection->fd(), SOL_SOCKET, SO_PASSCRED, &on, sizeof on);
        // Who is asking is known at once and costs nothing to judge: a stranger takes no thread, and a user
        // holding too many connections is answered here.
        const auto peer = connection->peer();
        if (!peer) {
            refuse(std::nullopt, peer.error().description());
            continue;
        }
        if (const auto allowed = check_.credentials(*peer); !allowed) {
            refuse(peer->pid, allowed.error());
            continue;
        }
        if (!takeConnection(*connection, *peer)) continue;
        activity_.begin();

        std::lock_guard lock(workersMutex_);
        auto& worker = workers_.emplace_back();
        worker.thread = std::jthread([this, &worker, acceptedAt, peer = *peer,
                                      socket = std::move(*connection)]() mutable {
            serve(std::move(socket), peer, acceptedAt);
            activity_.finish();
            endConnection(peer.uid);
            std::lock_guard done(workersMutex_);
            worker.done = true;
        });
    }
    // Lines held back are said before the helper ends, not with a next line that never comes.
    service_.flushHeldLines();
    if (auto line = refusals_.flush()) writeLog(LogLevel::info, "SorvaneHelper", *line);
    return 0;
}

bool HelperDaemon::refuse(std::optional<pid_t> pid, const std::string& reason) {
    const std::string who = pid ? "refused client pid " + std::to_string(*pid) : "refused a client";
    if (auto line = refusals_.admit(who + ": " + AuditLog::escaped(reason)))
        writeLog(LogLevel::warning, "SorvaneHelper", *line);
    return false;
}

void HelperDaemon::serve(FramedSocket connection, const PeerCredentials& peer, unsigned long long acceptedAt) {
    const auto started = check_.admit(peer.pid, acceptedAt);
    if (!started) {
        refuse(peer.pid, started.error());
        return;
    }
    // What the process was when it connected says little about who wrote the request: the writer of every
    // byte must be that process, judged again once the request is in, holding the connection only as a
    // program that started before it was made cannot. Nothing here looks beyond the client itself.
    const auto admitRequest = [&](const std::set<pid_t>& writers) {
        const auto again = check_.admit(peer.pid, acceptedAt);
        if (!again) return refuse(peer.pid, again.error());
        if (*again != *started) return refuse(peer.pid, "another process took the pid");
        if (const auto written = ClientCheck::writtenBy(peer.pid, writers); !written)
            return refuse(peer.pid, written.error());
        const auto peerSocket = unixPeerInode(connection.fd());
        if (!peerSocket) return refuse(peer.pid, peerSocket.error());
        if (const auto held = check_.holdsConnection(peer.pid, *peerSocket); !held)
            return refuse(peer.pid, held.error());
        return true;
    };
    Link link(*this, connection, peer.uid, admitRequest);
    HelperEndpoint endpoint(service_, activity_, Caller{peer.pid, peer.uid, *started}, link);
    InTurn inTurn(*this, peer.uid, endpoint);
    const ServeOptions options{settings_.requestTimeout, settings_.replyTimeout, admitRequest};
    const auto served = serveRequest(connection, inTurn, options);
    if (served) return;
    // A client found gone before anything was done has been logged as such; a reply it did not stay for
    // was lost on the way out, not on the way in.
    if (link.clientGone()) return;
    const std::string what = AuditLog::who(Caller{peer.pid, peer.uid, *started}) +
                             (!endpoint.handled() ? "request not served: " + served.error().description()
                             : served.error().kind == SocketError::Kind::closed
                                 ? std::string("reply not delivered: the client closed the connection")
                                 : "reply not delivered: " + served.error().description());
    if (auto line = refusals_.admit(what)) writeLog(LogLevel::info, "SorvaneHelper", *line);
}

} // namespace sorvane
