#pragma once

#include <chrono>
#include <condition_variable>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

#include "helper/Activity.hpp"
#include "helper/AuditLog.hpp"
#include "helper/ClientCheck.hpp"
#include "helper/HelperEndpoint.hpp"
#include "helper/HelperService.hpp"
#include "helperprotocol/LocalListener.hpp"

namespace sorvane {

// The helper's serving loop: takes connections, admits only the application, serves one request on
// each in a thread of its own, and returns once it has been idle long enough with nothing under way
// (an approval still awaited counts as under way).
class HelperDaemon {
public:
    struct Settings {
        std::chrono::milliseconds idleLimit{std::chrono::seconds(60)};
        std::chrono::milliseconds idleCheckInterval{std::chrono::seconds(15)};
        // For the request to arrive whole once the connection is taken: a client sends it at once, so a
        // silent connection is dropped quickly. Frames arrive before a serving place is taken, so a slow one
        // holds up no one else meanwhile.
        std::chrono::milliseconds requestTimeout{std::chrono::seconds(3)};
        // For sending the reply; the work before it is not limited here.
        std::chrono::milliseconds replyTimeout{std::chrono::seconds(30)};
        // Requests served at once; further ones wait for a place.
        int maxConnections = 8;
        // Requests of one user that may wait their turn while another of that user's is served; more are
        // answered at once as already pending.
        int maxWaitingPerUser = 4;
        // Connections one user may hold open at once, whatever they are doing; more are answered at once.
        int maxConnectionsPerUser = 16;
        // Connections held open at once; further ones wait in the listener's queue. Above any one user's
        // share, so that no user alone can fill it.
        int maxOpenConnections = 64;
    };

    HelperDaemon(LocalListener listener, HelperService service, ClientCheck check, Settings settings);
    HelperDaemon(const HelperDaemon&) = delete;
    HelperDaemon& operator=(const HelperDaemon&) = delete;
    ~HelperDaemon();

    // Serves until idle; the exit status to end with.
    int run();

private:
    struct Worker {
        std::jthread thread;
        bool done = false;
    };

    class Link;
    class InTurn;

    void serve(FramedSocket connection, const PeerCredentials& peer, unsigned long long acceptedAt);
    void reapFinished();
    // Takes an accepted connection on for its user, or answers it at once when the user holds too many.
    bool takeConnection(FramedSocket& connection, const PeerCredentials& peer);
    void endConnection(uid_t uid);
    // Logs why a client is turned away, as often as the log takes such lines; false.
    bool refuse(std::optional<pid_t> pid, const std::string& reason);
    // The requests of one user are served one at a time, each in a serving place taken with its turn, so
    // no user can take every place. False, with nothing taken, when too many of the user's requests wait
    // already and `mayRefuse`.
    bool takeTurn(uid_t uid, bool mayRefuse);
    // Gives the turn and its place up. A request that waits for an administrator does so meanwhile, so a
    // wait of minutes never holds up anyone else; it takes both again before it acts.
    void endTurn(uid_t uid);
    // At most one approval per user is awaited at a time; false when one already is.
    bool beginApproval(uid_t uid);
    void endApproval(uid_t uid);

    LocalListener listener_;
    HelperService service_;
    ClientCheck check_;
    Settings settings_;
    Activity activity_;
    AuditLog::RateLimited refusals_{20, std::chrono::seconds(60)};

    std::mutex workersMutex_;
    std::condition_variable slotFreed_;
    std::list<Worker> workers_;
    int busy_ = 0;
    int open_ = 0;
    std::set<uid_t> awaitingApproval_;
    struct UserTurn {
        bool serving = false;
        int waiting = 0;
    };
    std::map<uid_t, UserTurn> users_;
    std::map<uid_t, int> connections_;
};

} // namespace sorvane
