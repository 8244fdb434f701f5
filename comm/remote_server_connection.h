#pragma once
// The connections of the remote service's HTTP server, handled by us rather than by the
// HTTP library, so that no peer can hold the server: a connection is admitted only while
// its network and the server have room for it, and must deliver each whole request —
// however slowly it trickles, however its body is framed — within the request time and
// the byte budget; only the body of a connection that showed a current session token may
// take longer, while it keeps coming at the minimum pace. TLS, when configured, is done
// here too, under the same bounds. The library parses and routes each request read
// through these bounds. Private to the comm library: it includes the HTTP library's
// header.
//
// A connection costs a thread only while a request is on it. Between requests, and before
// its first byte, it waits in a waiting room that one thread watches for all: connections
// that only connect cost the server a socket each, and are closed after their idle time,
// or after a second when the server is more than half full. Peers are counted by their
// network (/24 for IPv4, /64 for IPv6), since one machine easily has a row of addresses.
//
// A quarter of the places are kept for connections that show a current session token.
// Peers without one, logins among them, share the other places; beyond them a new
// connection is on probation in a kept place: its first request must arrive within two
// seconds and carry such a token, or it is refused. A full server makes room for a new
// connection by cutting one on probation, of the network that holds the most of them, so
// peers that fill those places with connections that never show a token cut their own.
//
// A connection stays open after its answer (is "kept") only while few enough others are
// kept: at most three quarters of the connections, in all and from one network, so kept
// connections idling between a client's requests never take the places that new peers
// need. Beyond that the answer says "Connection: close". A kept connection waits for its
// next request a short time only, and gives up its wait at once when the server is full.
// A network at its bound makes room for a new connection by closing its own oldest idle
// kept one: never another network's, never one that is serving a request.
//
// While a request is executed its socket is watched too: a peer that hangs up before its
// answer abandons the call (TCallWatch), so the work nobody waits for is stopped.

#include <httplib.h>

#include <openssl/ssl.h>

#include "comm/remote_server.h"
#include "comm/remote_service.h"
#include "comm/serving_threads.h"

#include <QString>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zentra {

struct TConnectionBounds {
    int maxConnections = 64;
    // Of one network (AddressNetwork).
    int maxConnectionsPerAddress = 16;
    int keepAliveIdleSeconds = 5;
    int requestTimeoutSeconds = 30;
    // A token holder's body: each byte arriving adds 1 / this of a second to its time.
    qint64 minBodyBytesPerSecond = 64 * 1024;
    // What one request may bring, headers and framing included.
    qint64 maxRequestBytes = 64 * 1024 * 1024;
    // The clock of the waits between requests (steady_clock::now when empty).
    std::function<std::chrono::steady_clock::time_point()> idleClock;
};

// Called while a request is handled: its connection closes once the answer is written
// (a body refused halfway leaves bytes that are no request).
void CloseConnectionAfterThisRequest();
// Called while a request is handled, once its session token is checked: whether it may be
// served. A connection that shows a current token keeps its place; one in a place kept for
// such connections is refused without it.
bool AdmitRequest(bool showsCurrentToken);
// The watch of the request handled on this thread; none outside one.
std::shared_ptr<TCallWatch> CurrentRequestWatch();

class TGuardedHttpServer : public httplib::Server {
public:
    // Takes `tls` (null: clear text).
    TGuardedHttpServer(const TConnectionBounds& bounds, SSL_CTX* tls);
    ~TGuardedHttpServer() override;

    // Lets the kernel queue as many connections as it allows, where the library asks for
    // few; call once the port is bound.
    void WidenBacklog();
    // Connections end at their next wait, so that stopping does not wait for idle peers.
    void BeginStop();
    int OpenConnections() const;

    struct Connection;
    // AdmitRequest for the connection served on this thread.
    static bool AdmitOnThisThread(Connection& connection, bool showsCurrentToken);

private:
    enum class Standing { Anonymous, OnProbation, Trusted };

    bool process_and_close_socket(socket_t sock) override;
    bool admit(Connection& connection);
    void release(Connection& connection);
    void releaseUnlocked(Connection& connection);
    bool cutOnProbation();
    // Closes the oldest idle kept connection of `network` to give its place to a new one
    // of the same network; false when it has none.
    bool cutIdleKept(const std::string& network);
    std::chrono::steady_clock::time_point idleNow() const;
    // Takes one of the kept places of the server and of the connection's network; false
    // when none is free.
    bool keep(Connection& connection);
    // The connection showed a current token.
    void trust(Connection& connection);

    // A thread of the pool serves the connection's requests while they come; then it
    // waits in the waiting room again, or ends.
    void serve(Connection* connection);
    void park(std::unique_ptr<Connection> connection);
    void close(std::unique_ptr<Connection> connection);
    void watchWaitingRoom();
    void wake();

    TConnectionBounds m_bounds;
    SSL_CTX* m_tls;
    std::atomic<bool> m_stopping{false};
    mutable std::mutex m_lock;
    int m_open = 0;
    std::map<std::string, int> m_perNetwork;
    int m_anonymous = 0;
    std::vector<Connection*> m_probation;  // oldest first
    int m_kept = 0;
    std::map<std::string, int> m_keptPerNetwork;
    // The waiting room, and the sockets of the requests in service, watched for a hang-up.
    std::vector<std::unique_ptr<Connection>> m_waiting;
    struct Watched {
        int fd;
        std::uint64_t serial;
        std::shared_ptr<TCallWatch> watch;
    };
    std::vector<Watched> m_serving;
    std::uint64_t m_nextSerial = 1;
    int m_wakeFd = -1;
    std::thread m_watcher;
    std::unique_ptr<TServingThreads> m_workers;
};

// How long a kept connection waits for its next request: short, since the client closes an
// idle connection itself well before this.
inline constexpr int kKeptIdleLimitMs = 2000;

}  // namespace zentra
