#include "comm/remote_server_connection.h"

#include "comm/socket_wait.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zentra {

namespace {

using Clock = std::chrono::steady_clock;

// Set by a handler on the connection's own thread, read after the request.
thread_local bool t_closeAfterRequest = false;
// The connection whose request this thread serves, and that request's watch.
thread_local TGuardedHttpServer::Connection* t_connection = nullptr;
thread_local std::shared_ptr<TCallWatch> t_watch;

// Room for the request line, the headers and the chunk framing beside the body.
constexpr qint64 kHeaderAllowance = 64 * 1024;
// A connection is closed after this many requests, so one peer never keeps it for ever.
constexpr int kMaxRequestsPerConnection = 1000;
// Waits are cut into slices this long, so a stopping server is noticed soon.
constexpr int kConnectionSliceMs = 100;
// How long a connection that has sent nothing may wait while the server is more than half
// full.
constexpr int kSilentLimitWhenBusyMs = 1000;
// How long a connection in a place kept for token holders has for its first request.
constexpr int kProbationRequestMs = 2000;
// After an answer the thread waits this long for the connection's next request before the
// connection goes to the waiting room: a client reading page after page sends its next
// request at once, and is then served without a hand-over.
constexpr int kLingerMs = 20;

std::string addressOf(const sockaddr_storage& addr)
{
    char text[INET6_ADDRSTRLEN] = {};
    if (addr.ss_family == AF_INET)
        ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(addr).sin_addr, text, sizeof text);
    else if (addr.ss_family == AF_INET6)
        ::inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6&>(addr).sin6_addr, text, sizeof text);
    return text;
}

int portOf(const sockaddr_storage& addr)
{
    if (addr.ss_family == AF_INET)
        return ntohs(reinterpret_cast<const sockaddr_in&>(addr).sin_port);
    if (addr.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6&>(addr).sin6_port);
    return 0;
}

void endpointOf(int fd, bool peer, std::string& ip, int& port)
{
    sockaddr_storage addr{};
    socklen_t length = sizeof addr;
    const int rc = peer ? ::getpeername(fd, reinterpret_cast<sockaddr*>(&addr), &length)
                        : ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &length);
    if (rc != 0) {
        ip.clear();
        port = 0;
        return;
    }
    ip = addressOf(addr);
    port = portOf(addr);
}

// One connection's bytes, plain or TLS, on a non-blocking socket. Every wait ends at the
// current request's deadline; every read counts against its byte budget. A paced request
// earns time by its bytes: its deadline moves on as they arrive.
class BoundedStream : public httplib::Stream {
public:
    BoundedStream(int fd, SSL* ssl, const std::atomic<bool>& stopping, int writeTimeoutMs)
        : m_fd(fd), m_ssl(ssl), m_stopping(stopping), m_writeTimeoutMs(writeTimeoutMs)
    {}

    void beginRequest(Clock::time_point deadline, qint64 budget)
    {
        m_deadline = deadline;
        m_budget = budget;
        m_bytesPerSecond = 0;
    }
    // Whether the request ran out of time or bytes: the connection then ends, whatever
    // the library answered.
    bool overrun() const { return m_overrun; }

    void setTls(SSL* ssl) { m_ssl = ssl; }
    // The rest of the request has `allowance` from now, and each byte read from here on adds
    // 1 / `bytesPerSecond` of a second; but a body whose bytes stop for a whole `allowance`
    // is cut, whatever time its earlier bytes earned.
    void paceFrom(Clock::duration allowance, qint64 bytesPerSecond)
    {
        m_deadline = std::max(m_deadline, Clock::now() + allowance);
        m_bytesPerSecond = bytesPerSecond;
        m_stallAllowance = allowance;
    }

    // Whether a request starts within `idleMs`: bytes already read, or bytes arriving.
    bool waitForRequest(int idleMs)
    {
        if (hasBuffered())
            return true;
        const Clock::time_point deadline = m_deadline;
        m_deadline = Clock::now() + std::chrono::milliseconds(idleMs);
        const bool arrived = waitFor(POLLIN, m_deadline);
        m_deadline = deadline;
        m_overrun = false;  // no request was cut short
        return arrived;
    }

    bool handshake() { return waiter().acceptTls(m_ssl, m_deadline); }

    // Bytes to read now, or arriving before the request's deadline.
    bool is_readable() const override { return hasBuffered() || waitFor(POLLIN, readDeadline()); }

    bool is_writable() const override
    {
        pollfd p{m_fd, POLLOUT, 0};
        return ::poll(&p, 1, m_writeTimeoutMs) > 0 && !(p.revents & (POLLERR | POLLHUP));
    }

    ssize_t read(char* ptr, size_t size) override
    {
        if (buffered() == 0) {
            const ssize_t filled = fill();
            if (filled <= 0)
                return filled;
        }
        const size_t n = std::min(size, size_t(buffered()));
        std::memcpy(ptr, m_buffer + m_pos, n);
        m_pos += n;
        return ssize_t(n);
    }

    ssize_t write(const char* ptr, size_t size) override
    {
        const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(m_writeTimeoutMs);
        for (;;) {
            if (m_ssl) {
                const int n = SSL_write(m_ssl, ptr, int(std::min<size_t>(size, 1 << 30)));
                if (n > 0)
                    return n;
                if (!waitForTls(SSL_get_error(m_ssl, n), deadline))
                    return -1;
            } else {
                const ssize_t n = ::send(m_fd, ptr, size, MSG_NOSIGNAL);
                if (n >= 0)
                    return n;
                if (errno == EINTR)
                    continue;
                if ((errno != EAGAIN && errno != EWOULDBLOCK) || !waitFor(POLLOUT, deadline))
                    return -1;
            }
        }
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override { endpointOf(m_fd, true, ip, port); }
    void get_local_ip_and_port(std::string& ip, int& port) const override { endpointOf(m_fd, false, ip, port); }
    socket_t socket() const override { return m_fd; }

    bool hasBuffered() const { return buffered() > 0 || (m_ssl && SSL_pending(m_ssl) > 0); }

private:
    qsizetype buffered() const { return m_end - m_pos; }

    ssize_t fill()
    {
        m_pos = m_end = 0;
        if (m_budget <= 0) {
            m_overrun = true;  // the request brings more than it may
            return -1;
        }
        const size_t room = size_t(std::min<qint64>(m_budget, sizeof m_buffer));
        for (;;) {
            ssize_t n = 0;
            if (m_ssl) {
                const int rc = SSL_read(m_ssl, m_buffer, int(room));
                if (rc <= 0) {
                    const int error = SSL_get_error(m_ssl, rc);
                    if (error == SSL_ERROR_ZERO_RETURN)
                        return 0;
                    if (!waitForTls(error, readDeadline()))
                        return -1;
                    continue;
                }
                n = rc;
            } else {
                n = ::recv(m_fd, m_buffer, room, 0);
                if (n < 0) {
                    if (errno == EINTR)
                        continue;
                    if ((errno != EAGAIN && errno != EWOULDBLOCK) || !waitFor(POLLIN, readDeadline()))
                        return -1;
                    continue;
                }
                if (n == 0)
                    return 0;
            }
            m_end = n;
            m_budget -= n;
            if (m_bytesPerSecond > 0)
                m_deadline += std::chrono::microseconds(qint64(n) * 1000000 / m_bytesPerSecond);
            return n;
        }
    }

    SocketWaiter waiter() const { return {m_fd, m_stopping, kConnectionSliceMs}; }

    // Where a wait for the request's next bytes ends: its deadline, and for a paced body
    // no later than its allowance from now.
    Clock::time_point readDeadline() const
    {
        return m_bytesPerSecond > 0 ? std::min(m_deadline, Clock::now() + m_stallAllowance) : m_deadline;
    }

    bool waitForTls(int error, Clock::time_point deadline) const
    {
        return settle(waiter().waitForTls(error, deadline));
    }

    bool waitFor(short events, Clock::time_point deadline) const { return settle(waiter().wait(events, deadline)); }

    // A wait that ran out of time ends the request: it took longer than it may.
    bool settle(SocketWait result) const
    {
        if (result == SocketWait::TimedOut)
            m_overrun = true;
        return result == SocketWait::Ready;
    }

    int m_fd;
    SSL* m_ssl;
    const std::atomic<bool>& m_stopping;
    int m_writeTimeoutMs;
    Clock::time_point m_deadline = Clock::now();
    Clock::duration m_stallAllowance{};
    qint64 m_budget = 0;
    qint64 m_bytesPerSecond = 0;  // 0: not paced
    char m_buffer[16 * 1024];
    qsizetype m_pos = 0;
    qsizetype m_end = 0;
    mutable bool m_overrun = false;
};

// How many of `limit` connections may be kept: a quarter (at least one) stays for others.
int KeptPlaces(int limit)
{
    return std::max(0, limit - std::max(1, limit / 4));
}

// How many of `limit` places are kept for connections that show a current token.
int TrustedPlaces(int limit)
{
    return limit / 4;
}

// Runs the library's accept loop's hand-over at once, on the accepting thread: admitting a
// connection only counts it and puts it in the waiting room.
class AcceptAtOnce : public httplib::TaskQueue {
public:
    void enqueue(std::function<void()> fn) override { fn(); }
    void shutdown() override {}
};

}  // namespace

struct TGuardedHttpServer::Connection {
    Connection(TGuardedHttpServer& owner, int socket, const std::atomic<bool>& stopping, int writeTimeoutMs)
        : server(&owner), fd(socket), stream(socket, nullptr, stopping, writeTimeoutMs)
    {}

    TGuardedHttpServer* server;
    int fd;
    SSL* ssl = nullptr;
    BoundedStream stream;
    std::string address;
    std::string network;
    Standing standing = Standing::Anonymous;
    bool handshaken = false;
    bool kept = false;
    // Its place is given back (it was closed, or cut to make room).
    bool released = false;
    int served = 0;
    // In the order of admission: the lower, the older.
    std::uint64_t admitted = 0;
    Clock::time_point waitingSince = Clock::now();
    Clock::duration requestTime{};
};

void CloseConnectionAfterThisRequest()
{
    t_closeAfterRequest = true;
}

std::string AddressNetwork(const std::string& address)
{
    in_addr v4{};
    if (::inet_pton(AF_INET, address.c_str(), &v4) == 1)
        return address.substr(0, address.rfind('.'));
    in6_addr v6{};
    if (::inet_pton(AF_INET6, address.c_str(), &v6) != 1)
        return address;
    if (IN6_IS_ADDR_V4MAPPED(&v6)) {
        char text[INET_ADDRSTRLEN] = {};
        ::inet_ntop(AF_INET, &v6.s6_addr[12], text, sizeof text);
        return AddressNetwork(text);
    }
    static const char digits[] = "0123456789abcdef";
    std::string network;
    for (int i = 0; i < 8; ++i) {
        network += digits[v6.s6_addr[i] >> 4];
        network += digits[v6.s6_addr[i] & 15];
        if (i % 2 == 1)
            network += ':';
    }
    return network + ":/64";
}

TGuardedHttpServer::TGuardedHttpServer(const TConnectionBounds& bounds, SSL_CTX* tls) : m_bounds(bounds), m_tls(tls)
{
    new_task_queue = [] { return new AcceptAtOnce; };
    m_wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    // Every admitted connection can be served at once, as many as there are places.
    m_workers = std::make_unique<TServingThreads>(size_t(std::max(1, m_bounds.maxConnections)));
    m_watcher = std::thread([this] { watchWaitingRoom(); });
}

TGuardedHttpServer::~TGuardedHttpServer()
{
    BeginStop();
    if (m_watcher.joinable())
        m_watcher.join();
    m_workers->Shutdown();  // the requests in service end at their next wait
    std::vector<std::unique_ptr<Connection>> waiting;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        waiting.swap(m_waiting);
    }
    for (auto& connection : waiting)
        close(std::move(connection));
    if (m_wakeFd >= 0)
        ::close(m_wakeFd);
    if (m_tls)
        SSL_CTX_free(m_tls);
}

void TGuardedHttpServer::WidenBacklog()
{
    const socket_t sock = svr_sock_;
    if (sock != INVALID_SOCKET)
        ::listen(sock, SOMAXCONN);
}

void TGuardedHttpServer::BeginStop()
{
    m_stopping = true;
    wake();
}

int TGuardedHttpServer::OpenConnections() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_open;
}

bool TGuardedHttpServer::admit(Connection& connection)
{
    std::lock_guard<std::mutex> guard(m_lock);
    const auto mine = m_perNetwork.find(connection.network);
    if (mine != m_perNetwork.end() && mine->second >= m_bounds.maxConnectionsPerAddress
        && !cutIdleKept(connection.network))
        return false;
    // A full server makes room by cutting a connection on probation that has had its
    // chance to show a token.
    if (m_open >= m_bounds.maxConnections && !cutOnProbation())
        return false;
    ++m_perNetwork[connection.network];
    ++m_open;
    connection.admitted = m_nextSerial++;
    // Peers without a token share the places not kept for token holders; beyond them a
    // connection is admitted on probation into a kept place.
    if (m_anonymous < m_bounds.maxConnections - TrustedPlaces(m_bounds.maxConnections)) {
        connection.standing = Standing::Anonymous;
        ++m_anonymous;
    } else {
        connection.standing = Standing::OnProbation;
        m_probation.push_back(&connection);
    }
    return true;
}

bool TGuardedHttpServer::cutOnProbation()
{
    // The oldest of the network that holds the most of these places: a peer that fills
    // them with connections that show no token only ever cuts its own, and a client's
    // single connection, about to show its token, keeps its place.
    std::map<std::string, int> held;
    for (const Connection* connection : m_probation)
        ++held[connection->network];
    Connection* cut = nullptr;
    int most = 0;
    for (Connection* connection : m_probation) {  // oldest first
        const int count = held[connection->network];
        if (count > most) {
            most = count;
            cut = connection;
        }
    }
    if (!cut)
        return false;
    // Its owner (the waiting room or a worker) sees the connection end and closes it; its
    // place is free at once. The socket is still open: its owner closes it only after
    // taking it out of the registry under this lock.
    ::shutdown(cut->fd, SHUT_RDWR);
    releaseUnlocked(*cut);
    return true;
}

bool TGuardedHttpServer::cutIdleKept(const std::string& network)
{
    // Idle: in the waiting room, no byte of a next request arrived; one serving a request
    // is never cut. A client whose earlier calls left connections kept still gets a new
    // one, at the cost of its own that has lived longest.
    Connection* cut = nullptr;
    for (const auto& waiting : m_waiting) {
        Connection& connection = *waiting;
        if (connection.released || !connection.kept || connection.network != network || connection.stream.hasBuffered())
            continue;
        pollfd arrived{connection.fd, POLLIN, 0};
        if (::poll(&arrived, 1, 0) != 0)
            continue;
        if (!cut || connection.admitted < cut->admitted)
            cut = &connection;
    }
    if (!cut)
        return false;
    // As for a connection cut on probation: the waiting room sees it end and closes it.
    ::shutdown(cut->fd, SHUT_RDWR);
    releaseUnlocked(*cut);
    return true;
}

Clock::time_point TGuardedHttpServer::idleNow() const
{
    return m_bounds.idleClock ? m_bounds.idleClock() : Clock::now();
}

void TGuardedHttpServer::trust(Connection& connection)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (connection.released)
        return;  // cut meanwhile
    if (connection.standing == Standing::Anonymous)
        --m_anonymous;
    else if (connection.standing == Standing::OnProbation)
        std::erase(m_probation, &connection);
    connection.standing = Standing::Trusted;
}

void TGuardedHttpServer::release(Connection& connection)
{
    std::lock_guard<std::mutex> guard(m_lock);
    releaseUnlocked(connection);
}

void TGuardedHttpServer::releaseUnlocked(Connection& connection)
{
    if (connection.released)
        return;
    connection.released = true;
    --m_open;
    if (--m_perNetwork[connection.network] <= 0)
        m_perNetwork.erase(connection.network);
    if (connection.standing == Standing::Anonymous)
        --m_anonymous;
    else if (connection.standing == Standing::OnProbation)
        std::erase(m_probation, &connection);
    if (connection.kept) {
        --m_kept;
        if (--m_keptPerNetwork[connection.network] <= 0)
            m_keptPerNetwork.erase(connection.network);
    }
}

bool TGuardedHttpServer::keep(Connection& connection)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (connection.kept)
        return true;
    if (connection.released)
        return false;
    int& mine = m_keptPerNetwork[connection.network];
    if (m_kept >= KeptPlaces(m_bounds.maxConnections) || mine >= KeptPlaces(m_bounds.maxConnectionsPerAddress)) {
        if (mine == 0)
            m_keptPerNetwork.erase(connection.network);
        return false;
    }
    ++mine;
    ++m_kept;
    connection.kept = true;
    return true;
}

bool AdmitRequest(bool showsCurrentToken)
{
    TGuardedHttpServer::Connection* connection = t_connection;
    if (!connection)
        return true;
    return TGuardedHttpServer::AdmitOnThisThread(*connection, showsCurrentToken);
}

std::shared_ptr<TCallWatch> CurrentRequestWatch()
{
    return t_watch;
}

void TGuardedHttpServer::wake()
{
    if (m_wakeFd < 0)
        return;
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(m_wakeFd, &one, sizeof one);
}

bool TGuardedHttpServer::process_and_close_socket(socket_t sock)
{
    const int writeTimeoutMs = std::max(1, m_bounds.requestTimeoutSeconds) * 1000;
    auto connection = std::make_unique<Connection>(*this, sock, m_stopping, writeTimeoutMs);
    int port = 0;
    endpointOf(sock, true, connection->address, port);
    connection->network = AddressNetwork(connection->address);
    connection->requestTime = std::chrono::seconds(std::max(1, m_bounds.requestTimeoutSeconds));
    if (m_stopping.load() || !admit(*connection)) {
        // No room: the peer learns it from the closed connection, at no cost to others.
        ::close(sock);
        return true;
    }
    ::fcntl(sock, F_SETFL, ::fcntl(sock, F_GETFL) | O_NONBLOCK);
    const int on = 1;
    ::setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);  // headers and body are separate writes
    if (m_tls) {
        connection->ssl = SSL_new(m_tls);
        if (!connection->ssl) {
            close(std::move(connection));
            return true;
        }
        SSL_set_fd(connection->ssl, sock);
        connection->stream.setTls(connection->ssl);
    }
    park(std::move(connection));
    return true;
}

void TGuardedHttpServer::park(std::unique_ptr<Connection> connection)
{
    connection->waitingSince = idleNow();
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_waiting.push_back(std::move(connection));
    }
    wake();
}

void TGuardedHttpServer::close(std::unique_ptr<Connection> connection)
{
    release(*connection);  // first: nobody reaches the socket once it is closed
    if (connection->ssl) {
        if (connection->handshaken)
            SSL_shutdown(connection->ssl);  // best effort: the socket does not wait
        SSL_free(connection->ssl);
    }
    ::shutdown(connection->fd, SHUT_RDWR);
    ::close(connection->fd);
}

void TGuardedHttpServer::watchWaitingRoom()
{
    const int idleMs = std::max(1, m_bounds.keepAliveIdleSeconds) * 1000;
    std::vector<pollfd> polled;
    std::vector<Connection*> waiting;
    std::vector<Watched> serving;
    while (!m_stopping.load()) {
        polled.clear();
        polled.push_back({m_wakeFd, POLLIN, 0});
        {
            std::lock_guard<std::mutex> guard(m_lock);
            waiting.clear();
            for (const auto& connection : m_waiting) {
                waiting.push_back(connection.get());
                polled.push_back({connection->fd, POLLIN, 0});
            }
            serving = m_serving;
            for (const Watched& watched : serving)
                polled.push_back({watched.fd, POLLRDHUP, 0});
        }
        if (::poll(polled.data(), nfds_t(polled.size()), kConnectionSliceMs) < 0 && errno != EINTR)
            break;
        if (polled[0].revents) {
            std::uint64_t count = 0;
            [[maybe_unused]] const ssize_t read = ::read(m_wakeFd, &count, sizeof count);
        }
        const Clock::time_point now = idleNow();
        std::vector<std::unique_ptr<Connection>> ready, expired;
        std::vector<std::shared_ptr<TCallWatch>> abandoned;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            const bool busy = m_open * 2 > m_bounds.maxConnections;
            // A full server wants the places of its idle kept connections at once; a full
            // network takes them one at a time, as its new connections arrive (admit).
            const bool full = m_open >= m_bounds.maxConnections;
            // Only this thread takes connections out of the room; others only add to it, so
            // the ones polled are still where they were.
            for (size_t i = 0; i < waiting.size(); ++i) {
                Connection& connection = *waiting[i];
                const short events = polled[1 + i].revents;
                int limitMs = idleMs;
                if (connection.served == 0)
                    limitMs = busy ? std::min(idleMs, kSilentLimitWhenBusyMs) : idleMs;
                else
                    limitMs = full ? 0 : std::min(idleMs, kKeptIdleLimitMs);
                const bool due = now - connection.waitingSince >= std::chrono::milliseconds(limitMs);
                if (!events && !due)
                    continue;
                auto found = std::find_if(m_waiting.begin(), m_waiting.end(),
                                          [&](const auto& held) { return held.get() == &connection; });
                (events ? ready : expired).push_back(std::move(*found));
                m_waiting.erase(found);
            }
            for (size_t i = 0; i < serving.size(); ++i) {
                if (!(polled[1 + waiting.size() + i].revents & (POLLRDHUP | POLLHUP | POLLERR)))
                    continue;
                const auto found = std::find_if(m_serving.begin(), m_serving.end(), [&](const Watched& watched) {
                    return watched.serial == serving[i].serial;
                });
                if (found == m_serving.end())
                    continue;  // answered meanwhile
                abandoned.push_back(found->watch);
                m_serving.erase(found);
            }
        }
        for (auto& connection : expired)
            close(std::move(connection));
        for (auto& connection : ready) {
            Connection* raw = connection.release();
            m_workers->Enqueue([this, raw] { serve(raw); });
        }
        for (const auto& watch : abandoned)
            watch->Abandon();
    }
}

void TGuardedHttpServer::serve(Connection* raw)
{
    std::unique_ptr<Connection> owned(raw);
    Connection& connection = *owned;
    BoundedStream& stream = connection.stream;
    if (m_stopping.load()) {
        close(std::move(owned));
        return;
    }
    bool open = true;
    if (connection.ssl && !connection.handshaken) {
        connection.handshaken = true;
        stream.beginRequest(Clock::now() + connection.requestTime, kHeaderAllowance);
        open = stream.handshake();
    }
    while (open && !m_stopping.load() && connection.served < kMaxRequestsPerConnection) {
        if (!stream.waitForRequest(kLingerMs)) {
            if (m_stopping.load())
                break;
            park(std::move(owned));  // no thread waits for its next request
            return;
        }
        const Clock::duration time =
            connection.standing == Standing::OnProbation
                ? std::min(connection.requestTime, Clock::duration(std::chrono::milliseconds(kProbationRequestMs)))
                : connection.requestTime;
        stream.beginRequest(Clock::now() + time, m_bounds.maxRequestBytes + kHeaderAllowance);
        bool closedByPeer = false;
        const bool kept = keep(connection);
        // Without a kept place the answer says "Connection: close" and the connection ends.
        const bool last = connection.served + 1 >= kMaxRequestsPerConnection || m_stopping.load() || !kept;
        t_closeAfterRequest = false;
        t_connection = &connection;
        t_watch = std::make_shared<TCallWatch>();
        std::uint64_t serial = 0;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            serial = m_nextSerial++;
            m_serving.push_back({connection.fd, serial, t_watch});
        }
        const bool processed = process_request(stream, last, closedByPeer, nullptr);
        {
            std::lock_guard<std::mutex> guard(m_lock);
            std::erase_if(m_serving, [serial](const Watched& watched) { return watched.serial == serial; });
        }
        t_watch.reset();
        t_connection = nullptr;
        ++connection.served;
        if (!processed || closedByPeer || t_closeAfterRequest || stream.overrun() || last)
            break;
    }
    close(std::move(owned));
}

bool TGuardedHttpServer::AdmitOnThisThread(Connection& connection, bool showsCurrentToken)
{
    TGuardedHttpServer* server = connection.server;
    if (showsCurrentToken) {
        if (connection.standing != Standing::Trusted)
            server->trust(connection);
        // A token holder has the whole request time for its body, and more while the body
        // keeps coming: a large upload on a slow or busy link is bounded by its progress.
        connection.stream.paceFrom(connection.requestTime, server->m_bounds.minBodyBytesPerSecond);
        return true;
    }
    return connection.standing != Standing::OnProbation;
}

}  // namespace zentra
