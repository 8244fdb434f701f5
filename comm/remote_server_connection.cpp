#include "comm/remote_server_connection.h"

#include <openssl/err.h>

#include <QStringList>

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
#include <sys/socket.h>
#include <unistd.h>

namespace zentra {

namespace {

using Clock = std::chrono::steady_clock;

// Set by a handler on the connection's own thread, read after the request.
thread_local bool t_closeAfterRequest = false;

// Room for the request line, the headers and the chunk framing beside the body.
constexpr qint64 kHeaderAllowance = 64 * 1024;
// A connection is closed after this many requests, so one peer never keeps it for ever.
constexpr int kMaxRequestsPerConnection = 1000;
// Waits are cut into slices this long, so a stopping server is noticed soon.
constexpr int kSliceMs = 100;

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
// current request's deadline; every read counts against its byte budget.
class BoundedStream : public httplib::Stream {
public:
    BoundedStream(int fd, SSL* ssl, const std::atomic<bool>& stopping, int writeTimeoutMs)
        : m_fd(fd), m_ssl(ssl), m_stopping(stopping), m_writeTimeoutMs(writeTimeoutMs)
    {}

    void beginRequest(Clock::time_point deadline, qint64 budget)
    {
        m_deadline = deadline;
        m_budget = budget;
    }
    // Whether the request ran out of time or bytes: the connection then ends, whatever
    // the library answered.
    bool overrun() const { return m_overrun; }

    // Whether a request starts within `idleMs`: bytes already read, or bytes arriving.
    // `giveUp`, when given, is asked at every slice of the wait and ends it when true.
    bool waitForRequest(int idleMs, const std::function<bool()>& giveUp = {})
    {
        if (hasBuffered())
            return true;
        m_giveUp = &giveUp;
        const bool arrived = waitFor(POLLIN, Clock::now() + std::chrono::milliseconds(idleMs));
        m_giveUp = nullptr;
        return arrived;
    }

    bool handshake()
    {
        for (;;) {
            const int rc = SSL_accept(m_ssl);
            if (rc == 1)
                return true;
            if (!waitForTls(SSL_get_error(m_ssl, rc), m_deadline))
                return false;
        }
    }

    // Bytes to read now, or arriving before the request's deadline.
    bool is_readable() const override { return hasBuffered() || waitFor(POLLIN, m_deadline); }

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

private:
    qsizetype buffered() const { return m_end - m_pos; }
    bool hasBuffered() const { return buffered() > 0 || (m_ssl && SSL_pending(m_ssl) > 0); }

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
                    if (!waitForTls(error, m_deadline))
                        return -1;
                    continue;
                }
                n = rc;
            } else {
                n = ::recv(m_fd, m_buffer, room, 0);
                if (n < 0) {
                    if (errno == EINTR)
                        continue;
                    if ((errno != EAGAIN && errno != EWOULDBLOCK) || !waitFor(POLLIN, m_deadline))
                        return -1;
                    continue;
                }
                if (n == 0)
                    return 0;
            }
            m_end = n;
            m_budget -= n;
            return n;
        }
    }

    bool waitForTls(int error, Clock::time_point deadline) const
    {
        if (error == SSL_ERROR_WANT_READ)
            return waitFor(POLLIN, deadline);
        if (error == SSL_ERROR_WANT_WRITE)
            return waitFor(POLLOUT, deadline);
        return false;
    }

    bool waitFor(short events, Clock::time_point deadline) const
    {
        for (;;) {
            if (m_stopping.load())
                return false;
            if (m_giveUp && *m_giveUp && (*m_giveUp)()) {
                // A request that has already arrived is served rather than cut off unread.
                pollfd p{m_fd, events, 0};
                return ::poll(&p, 1, 0) > 0 && !(p.revents & (POLLERR | POLLHUP | POLLNVAL));
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) {
                m_overrun = true;
                return false;
            }
            pollfd p{m_fd, events, 0};
            const int rc = ::poll(&p, 1, int(std::min<qint64>(left, kSliceMs)));
            if (rc > 0)
                return !(p.revents & POLLNVAL);  // an error or a hang-up is then read as such
            if (rc < 0 && errno != EINTR)
                return false;
        }
    }

    int m_fd;
    SSL* m_ssl;
    const std::atomic<bool>& m_stopping;
    int m_writeTimeoutMs;
    Clock::time_point m_deadline = Clock::now();
    qint64 m_budget = 0;
    char m_buffer[16 * 1024];
    qsizetype m_pos = 0;
    qsizetype m_end = 0;
    mutable bool m_overrun = false;
    const std::function<bool()>* m_giveUp = nullptr;
};

QString tlsErrors()
{
    QStringList texts;
    while (const unsigned long code = ERR_get_error()) {
        char text[256];
        ERR_error_string_n(code, text, sizeof text);
        texts << QString::fromLatin1(text);
    }
    return texts.join(QStringLiteral("; "));
}

// How many of `limit` connections may be kept: a quarter (at least one) stays for others.
int KeptPlaces(int limit)
{
    return std::max(0, limit - std::max(1, limit / 4));
}

}  // namespace

void CloseConnectionAfterThisRequest()
{
    t_closeAfterRequest = true;
}

SSL_CTX* NewServerTlsContext(const QString& certificateFile, const QString& privateKeyFile, QString& error)
{
    ERR_clear_error();
    SSL_CTX* context = SSL_CTX_new(TLS_server_method());
    if (!context) {
        error = tlsErrors();
        return nullptr;
    }
    SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
    SSL_CTX_set_options(context, SSL_OP_NO_RENEGOTIATION | SSL_OP_NO_COMPRESSION);
    SSL_CTX_set_mode(context, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    const QByteArray cert = certificateFile.toLocal8Bit();
    const QByteArray key = privateKeyFile.toLocal8Bit();
    if (SSL_CTX_use_certificate_chain_file(context, cert.constData()) != 1
        || SSL_CTX_use_PrivateKey_file(context, key.constData(), SSL_FILETYPE_PEM) != 1
        || SSL_CTX_check_private_key(context) != 1) {
        error = tlsErrors();
        SSL_CTX_free(context);
        return nullptr;
    }
    return context;
}

TGuardedHttpServer::TGuardedHttpServer(const TConnectionBounds& bounds, SSL_CTX* tls) : m_bounds(bounds), m_tls(tls) {}

TGuardedHttpServer::~TGuardedHttpServer()
{
    if (m_tls)
        SSL_CTX_free(m_tls);
}

void TGuardedHttpServer::WidenBacklog()
{
    const socket_t sock = svr_sock_;
    if (sock != INVALID_SOCKET)
        ::listen(sock, SOMAXCONN);
}

int TGuardedHttpServer::OpenConnections() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_open;
}

bool TGuardedHttpServer::admit(const std::string& address)
{
    std::lock_guard<std::mutex> guard(m_lock);
    int& mine = m_perAddress[address];
    if (m_open >= m_bounds.maxConnections || mine >= m_bounds.maxConnectionsPerAddress) {
        if (mine == 0)
            m_perAddress.erase(address);
        return false;
    }
    ++mine;
    ++m_open;
    return true;
}

bool TGuardedHttpServer::keep(const std::string& address)
{
    std::lock_guard<std::mutex> guard(m_lock);
    int& mine = m_keptPerAddress[address];
    if (m_kept >= KeptPlaces(m_bounds.maxConnections) || mine >= KeptPlaces(m_bounds.maxConnectionsPerAddress)) {
        if (mine == 0)
            m_keptPerAddress.erase(address);
        return false;
    }
    ++mine;
    ++m_kept;
    return true;
}

void TGuardedHttpServer::unkeep(const std::string& address)
{
    std::lock_guard<std::mutex> guard(m_lock);
    --m_kept;
    if (--m_keptPerAddress[address] <= 0)
        m_keptPerAddress.erase(address);
}

bool TGuardedHttpServer::crowded(const std::string& address) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_open >= m_bounds.maxConnections)
        return true;
    const auto mine = m_perAddress.find(address);
    return mine != m_perAddress.end() && mine->second >= m_bounds.maxConnectionsPerAddress;
}

void TGuardedHttpServer::release(const std::string& address)
{
    std::lock_guard<std::mutex> guard(m_lock);
    --m_open;
    if (--m_perAddress[address] <= 0)
        m_perAddress.erase(address);
}

bool TGuardedHttpServer::process_and_close_socket(socket_t sock)
{
    std::string address;
    int port = 0;
    endpointOf(sock, true, address, port);
    if (!admit(address)) {
        // No room: the peer learns it from the closed connection, at no cost to others.
        ::close(sock);
        return true;
    }
    ::fcntl(sock, F_SETFL, ::fcntl(sock, F_GETFL) | O_NONBLOCK);
    const int on = 1;
    ::setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);  // headers and body are separate writes
    SSL* ssl = nullptr;
    if (m_tls) {
        ssl = SSL_new(m_tls);
        if (ssl)
            SSL_set_fd(ssl, sock);
    }
    const int idleMs = std::max(1, m_bounds.keepAliveIdleSeconds) * 1000;
    const auto requestTime = std::chrono::seconds(std::max(1, m_bounds.requestTimeoutSeconds));
    BoundedStream stream(sock, ssl, m_stopping, int(std::chrono::milliseconds(requestTime).count()));
    bool open = !m_tls || ssl;
    if (open && ssl) {
        open = stream.waitForRequest(idleMs);
        stream.beginRequest(Clock::now() + requestTime, kHeaderAllowance);
        open = open && stream.handshake();
    }
    bool kept = false;
    const std::function<bool()> makeRoom = [this, &address] { return crowded(address); };
    for (int served = 0; open && served < kMaxRequestsPerConnection; ++served) {
        const bool waiting = kept ? stream.waitForRequest(std::min(idleMs, kKeptIdleLimitMs), makeRoom)
                                  : stream.waitForRequest(idleMs);
        if (m_stopping.load() || !waiting)
            break;
        stream.beginRequest(Clock::now() + requestTime, m_bounds.maxRequestBytes + kHeaderAllowance);
        bool closedByPeer = false;
        kept = kept || keep(address);
        // Without a kept place the answer says "Connection: close" and the connection ends.
        const bool last = served + 1 >= kMaxRequestsPerConnection || m_stopping.load() || !kept;
        t_closeAfterRequest = false;
        if (!process_request(stream, last, closedByPeer, nullptr) || closedByPeer || t_closeAfterRequest
            || stream.overrun() || last)
            break;
    }
    if (kept)
        unkeep(address);
    if (ssl) {
        if (open)
            SSL_shutdown(ssl);  // best effort: the socket does not wait
        SSL_free(ssl);
    }
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
    release(address);
    return true;
}

}  // namespace zentra
