#include "comm/http_daemon.h"

#include "comm/port_not_opened.h"
#include "comm/server_tls.h"
#include "comm/socket_wait.h"
#include "platform/base/exception.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <list>
#include <mutex>
#include <thread>

namespace zentra {

namespace {

using Clock = std::chrono::steady_clock;

// Every wait is cut into slices this long, so that a stop is noticed soon.
constexpr int kSliceMs = 200;

// A served connection as the listener sees it, to find the place a newcomer may take.
struct TConnectionPlace {
    int socket = -1;
    std::string peer;
    bool idle = true;  // waiting for the first byte of a request (or of its handshake)
    Clock::time_point idleSince = Clock::now();
    bool dropped = false;  // its place was given to a newcomer; it ends at its next wait
};

// The connections that hold a place, of one peer or of all.
int liveCount(const std::list<TConnectionPlace>& places, const std::string* peer)
{
    int count = 0;
    for (const TConnectionPlace& place : places)
        count += !place.dropped && (!peer || place.peer == *peer);
    return count;
}

// A connection's bytes, plain or TLS, with the daemon's time-outs: the first-byte time
// until a request starts, then the request time for all of it. While it waits for a
// request to start, its place is marked idle, so that a newcomer may take it.
class SocketSource : public THttpByteSource {
public:
    // `beginIdle` marks the place idle and says whether the daemon is busy; `endIdle`
    // marks it working.
    SocketSource(int socket, SSL* ssl, const THttpDaemonOptions& options, const std::atomic<bool>& stopping,
                 std::function<bool()> beginIdle, std::function<void()> endIdle)
        : m_socket(socket), m_ssl(ssl), m_options(options), m_stopping(stopping), m_beginIdle(std::move(beginIdle)),
          m_endIdle(std::move(endIdle))
    {}

    // The TLS handshake of the connection, within the time a first byte is waited for.
    bool Handshake()
    {
        const bool busy = m_beginIdle();
        m_deadline = Clock::now() + std::chrono::milliseconds(std::min(m_options.requestTimeoutMs, firstByteMs(busy)));
        return waiter().acceptTls(m_ssl, m_deadline);
    }

    void BeginRequest()
    {
        m_started = !m_buffer.empty();
        if (m_started) {
            m_deadline = Clock::now() + std::chrono::milliseconds(m_options.requestTimeoutMs);
            return;
        }
        m_deadline = Clock::now() + std::chrono::milliseconds(firstByteMs(m_beginIdle()));
    }

    bool ReadLine(std::string& line, int maxBytes) override
    {
        for (;;) {
            const std::size_t end = m_buffer.find('\n');
            if (end != std::string::npos) {
                if (end > std::size_t(maxBytes) + 1)
                    return false;
                line.assign(m_buffer, 0, end);
                if (!line.empty() && line.back() == '\r')
                    line.pop_back();
                m_buffer.erase(0, end + 1);
                return true;
            }
            if (m_buffer.size() > std::size_t(maxBytes) + 1 || !fill())
                return false;
        }
    }

    bool ReadBytes(std::string& bytes, std::int64_t count) override
    {
        while (std::int64_t(m_buffer.size()) < count)
            if (!fill())
                return false;
        bytes.assign(m_buffer, 0, std::size_t(count));
        m_buffer.erase(0, std::size_t(count));
        return true;
    }

    bool Send(const std::string& bytes)
    {
        std::size_t sent = 0;
        const auto deadline = Clock::now() + std::chrono::milliseconds(m_options.requestTimeoutMs);
        while (sent < bytes.size()) {
            const std::size_t left = std::min<std::size_t>(bytes.size() - sent, 1 << 30);
            if (m_ssl) {
                const int n = SSL_write(m_ssl, bytes.data() + sent, int(left));
                if (n > 0)
                    sent += std::size_t(n);
                else if (!waitForTls(SSL_get_error(m_ssl, n), deadline))
                    return false;
                continue;
            }
            const ssize_t n = ::send(m_socket, bytes.data() + sent, left, MSG_NOSIGNAL);
            if (n > 0)
                sent += std::size_t(n);
            else if (n == 0 || (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)
                     || !waitFor(POLLOUT, deadline))
                return false;
        }
        return true;
    }

private:
    int firstByteMs(bool busy) const { return busy ? m_options.busyFirstByteTimeoutMs : m_options.idleTimeoutMs; }

    SocketWaiter waiter() const { return {m_socket, m_stopping, kSliceMs}; }
    bool waitFor(short events, Clock::time_point deadline) const
    {
        return waiter().wait(events, deadline) == SocketWait::Ready;
    }
    bool waitForTls(int error, Clock::time_point deadline) const
    {
        return waiter().waitForTls(error, deadline) == SocketWait::Ready;
    }

    bool fill()
    {
        char chunk[16 * 1024];
        for (;;) {
            ssize_t n = 0;
            if (m_ssl) {
                const int rc = SSL_read(m_ssl, chunk, int(sizeof chunk));
                if (rc <= 0) {
                    if (!waitForTls(SSL_get_error(m_ssl, rc), m_deadline))
                        return false;
                    continue;
                }
                n = rc;
            } else {
                n = ::recv(m_socket, chunk, sizeof chunk, 0);
                if (n == 0)
                    return false;
                if (n < 0) {
                    if ((errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) || !waitFor(POLLIN, m_deadline))
                        return false;
                    continue;
                }
            }
            m_buffer.append(chunk, std::size_t(n));
            if (!m_started) {
                m_started = true;
                m_endIdle();
                m_deadline = Clock::now() + std::chrono::milliseconds(m_options.requestTimeoutMs);
            }
            return true;
        }
    }

    int m_socket;
    SSL* m_ssl;
    const THttpDaemonOptions& m_options;
    const std::atomic<bool>& m_stopping;
    std::function<bool()> m_beginIdle;
    std::function<void()> m_endIdle;
    std::string m_buffer;
    bool m_started = false;
    Clock::time_point m_deadline;
};

}  // namespace

struct THttpDaemon::Impl : std::enable_shared_from_this<THttpDaemon::Impl> {
    using Place = std::list<TConnectionPlace>::iterator;

    THttpDaemonOptions options;
    THttpHandler handler;
    SSL_CTX* tls = nullptr;
    int listener = -1;
    int port = 0;
    std::atomic<bool> stopping{false};
    std::thread listenerThread;
    mutable std::mutex lock;
    std::condition_variable allClosed;
    std::list<TConnectionPlace> places;  // one per connection thread, dropped ones too

    ~Impl()
    {
        if (tls)
            SSL_CTX_free(tls);
    }

    void listen();
    bool admit(int socket, const std::string& peer, Place& place);
    bool busy() const;
    void serve(Place place);
};

bool THttpDaemon::Impl::busy() const
{
    std::lock_guard guard(lock);
    return 2 * liveCount(places, nullptr) > options.maxConnections;
}

bool THttpDaemon::Impl::admit(int socket, const std::string& peer, Place& place)
{
    std::lock_guard guard(lock);
    if (stopping)
        return false;
    // The newcomer takes the place of the connection idle longest, when one must go.
    const auto giveWay = [this](const std::string* from) {
        Place oldest = places.end();
        for (Place it = places.begin(); it != places.end(); ++it)
            if (!it->dropped && it->idle && (!from || it->peer == *from)
                && (oldest == places.end() || it->idleSince < oldest->idleSince))
                oldest = it;
        if (oldest == places.end())
            return false;
        oldest->dropped = true;
        ::shutdown(oldest->socket, SHUT_RDWR);  // its wait ends now; its thread closes it
        return true;
    };
    if (liveCount(places, &peer) >= options.maxConnectionsPerAddress && !giveWay(&peer))
        return false;
    if (liveCount(places, nullptr) >= options.maxConnections && !giveWay(nullptr))
        return false;
    place = places.insert(places.end(), TConnectionPlace{socket, peer});
    return true;
}

void THttpDaemon::Impl::serve(Place place)
{
    const int socket = place->socket;
    const auto beginIdle = [this, place] {
        {
            std::lock_guard guard(lock);
            place->idle = true;
            place->idleSince = Clock::now();
        }
        return busy();
    };
    const auto endIdle = [this, place] {
        std::lock_guard guard(lock);
        place->idle = false;
    };
    SSL* ssl = nullptr;
    if (tls) {
        ssl = SSL_new(tls);
        if (ssl)
            SSL_set_fd(ssl, socket);
    }
    SocketSource source(socket, ssl, options, stopping, beginIdle, endIdle);
    if (!tls || (ssl && source.Handshake())) {
        THttpRequest request;
        for (;;) {
            source.BeginRequest();
            if (ReadHttpRequest(source, options.limits, request) != THttpReadResult::Request)
                break;
            THttpReply reply;
            try {
                reply = handler(request, place->peer);
            } catch (...) {
                break;  // no reply, as for a request that could not be read
            }
            const std::string head = FormatReplyHead(request, reply.status, reply.headers, reply.body.size(),
                                                     QDateTime::currentDateTimeUtc());
            if (!source.Send(head) || !source.Send(reply.body) || request.close)
                break;
        }
    }
    if (ssl)
        SSL_free(ssl);  // no close notify: the socket does not wait for the peer
    std::lock_guard guard(lock);
    places.erase(place);  // before the socket goes, so that no newcomer shuts a reused number
    ::close(socket);
    if (places.empty())
        allClosed.notify_all();
}

void THttpDaemon::Impl::listen()
{
    while (!stopping) {
        pollfd p{listener, POLLIN, 0};
        if (::poll(&p, 1, kSliceMs) <= 0)
            continue;
        sockaddr_in address{};
        socklen_t length = sizeof address;
        const int socket =
            ::accept4(listener, reinterpret_cast<sockaddr*>(&address), &length, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (socket < 0)
            continue;
        char text[INET_ADDRSTRLEN] = {};
        ::inet_ntop(AF_INET, &address.sin_addr, text, sizeof text);
        Place place;
        if (!admit(socket, text, place)) {
            ::close(socket);
            continue;
        }
        const int one = 1;
        ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        // The thread keeps the daemon's state alive until it has said it is done.
        std::thread([impl = shared_from_this(), place] { impl->serve(place); }).detach();
    }
}

THttpDaemon::THttpDaemon() : d(std::make_shared<Impl>()) {}

THttpDaemon::~THttpDaemon()
{
    Stop();
}

void THttpDaemon::Start(const THttpDaemonOptions& options, THttpHandler handler)
{
    if (IsRunning())
        throw Exception(QStringLiteral("The HTTP daemon already runs"));
    SSL_CTX* tls = nullptr;
    if (options.Tls()) {
        QString error;
        tls = NewServerTlsContext(options.certificateFile, options.privateKeyFile, error);
        if (!tls)
            throw EOSError(QStringLiteral("The web pages cannot serve HTTPS: %1").arg(error));
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(quint16(options.port));
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int one = 1;
    ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    const bool parsed = ::inet_pton(AF_INET, options.listenAddress.toLatin1().constData(), &address.sin_addr) == 1;
    if (!parsed || listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || ::listen(listener, SOMAXCONN) != 0) {
        const int error = errno;
        if (listener >= 0)
            ::close(listener);
        if (tls)
            SSL_CTX_free(tls);
        if (!parsed)
            throw EOSError(
                QStringLiteral("The HTTP daemon cannot listen on %1: not an IPv4 address").arg(options.listenAddress));
        throw EPortNotOpened(QStringLiteral("Cannot open port %1 on %2 for the web pages: %3")
                                 .arg(options.port)
                                 .arg(options.listenAddress, QString::fromLocal8Bit(strerror(error))));
    }
    socklen_t length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);

    d = std::make_shared<Impl>();
    d->options = options;
    d->handler = std::move(handler);
    d->tls = tls;
    d->listener = listener;
    d->port = ntohs(address.sin_port);
    d->listenerThread = std::thread([impl = d] { impl->listen(); });
}

int THttpDaemon::Port() const
{
    return IsRunning() ? d->port : 0;
}

bool THttpDaemon::IsRunning() const
{
    return d->listener >= 0;
}

int THttpDaemon::OpenConnections() const
{
    std::lock_guard guard(d->lock);
    return liveCount(d->places, nullptr);
}

void THttpDaemon::Stop()
{
    if (!IsRunning())
        return;
    d->stopping = true;
    {
        // The listener's wait and the idle connections' waits end now, not at the end of
        // their slice: a program stopping its daemon as it exits would otherwise wait for
        // them. A connection busy with a request finishes its reply first.
        std::lock_guard guard(d->lock);
        ::shutdown(d->listener, SHUT_RDWR);
        for (const TConnectionPlace& place : d->places)
            if (place.idle)
                ::shutdown(place.socket, SHUT_RDWR);
    }
    if (d->listenerThread.joinable())
        d->listenerThread.join();
    ::close(d->listener);
    d->listener = -1;
    std::unique_lock guard(d->lock);
    d->allClosed.wait(guard, [this] { return d->places.empty(); });
}

}  // namespace zentra
