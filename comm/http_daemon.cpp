#include "comm/http_daemon.h"

#include "platform/base/exception.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

namespace zentra {

namespace {

using Clock = std::chrono::steady_clock;

// Every wait is cut into slices this long, so that a stop is noticed soon.
constexpr int kSliceMs = 200;

}  // namespace

struct THttpDaemon::Impl : std::enable_shared_from_this<THttpDaemon::Impl> {
    THttpDaemonOptions options;
    THttpHandler handler;
    int listener = -1;
    int port = 0;
    std::atomic<bool> stopping{false};
    std::thread listenerThread;
    mutable std::mutex lock;
    std::condition_variable allClosed;
    int open = 0;

    void listen();
    void serve(int socket, const std::string& peer);
};

namespace {

// A connection's bytes with the daemon's time-outs: the idle time until the first byte of
// a request, then the request time for all of it.
class SocketSource : public THttpByteSource {
public:
    SocketSource(int socket, const THttpDaemonOptions& options, const std::atomic<bool>& stopping)
        : m_socket(socket), m_options(options), m_stopping(stopping)
    {}

    void BeginRequest()
    {
        m_started = !m_buffer.empty();
        m_deadline = Clock::now() + std::chrono::milliseconds(m_started ? m_options.requestTimeoutMs
                                                                         : m_options.idleTimeoutMs);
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
            if (!waitFor(POLLOUT, deadline))
                return false;
            const ssize_t n = ::send(m_socket, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n < 0 && (errno == EINTR || errno == EAGAIN))
                continue;
            if (n <= 0)
                return false;
            sent += std::size_t(n);
        }
        return true;
    }

private:
    bool waitFor(short events, Clock::time_point deadline)
    {
        for (;;) {
            if (m_stopping)
                return false;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0)
                return false;
            pollfd p{m_socket, events, 0};
            const int ready = ::poll(&p, 1, int(std::min<long long>(left, kSliceMs)));
            if (ready < 0 && errno != EINTR)
                return false;
            if (ready > 0)
                return true;
        }
    }

    bool fill()
    {
        if (!waitFor(POLLIN, m_deadline))
            return false;
        char chunk[16 * 1024];
        const ssize_t n = ::recv(m_socket, chunk, sizeof chunk, 0);
        if (n <= 0)
            return false;
        m_buffer.append(chunk, std::size_t(n));
        if (!m_started) {
            m_started = true;
            m_deadline = Clock::now() + std::chrono::milliseconds(m_options.requestTimeoutMs);
        }
        return true;
    }

    int m_socket;
    const THttpDaemonOptions& m_options;
    const std::atomic<bool>& m_stopping;
    std::string m_buffer;
    bool m_started = false;
    Clock::time_point m_deadline;
};

}  // namespace

void THttpDaemon::Impl::serve(int socket, const std::string& peer)
{
    SocketSource source(socket, options, stopping);
    THttpRequest request;
    for (;;) {
        source.BeginRequest();
        if (ReadHttpRequest(source, options.limits, request) != THttpReadResult::Request)
            break;
        THttpReply reply;
        try {
            reply = handler(request, peer);
        } catch (...) {
            break;  // no reply, as for a request that could not be read
        }
        const std::string head =
            FormatReplyHead(request, reply.status, reply.headers, reply.body.size(), QDateTime::currentDateTimeUtc());
        if (!source.Send(head) || !source.Send(reply.body) || request.close)
            break;
    }
    ::close(socket);
}

void THttpDaemon::Impl::listen()
{
    while (!stopping) {
        pollfd p{listener, POLLIN, 0};
        if (::poll(&p, 1, kSliceMs) <= 0)
            continue;
        sockaddr_in address{};
        socklen_t length = sizeof address;
        const int socket = ::accept(listener, reinterpret_cast<sockaddr*>(&address), &length);
        if (socket < 0)
            continue;
        {
            std::lock_guard guard(lock);
            if (open >= options.maxConnections || stopping) {
                ::close(socket);
                continue;
            }
            ++open;
        }
        const int one = 1;
        ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        char text[INET_ADDRSTRLEN] = {};
        ::inet_ntop(AF_INET, &address.sin_addr, text, sizeof text);
        // The thread keeps the daemon's state alive until it has said it is done.
        std::thread([impl = shared_from_this(), socket, peer = std::string(text)] {
            impl->serve(socket, peer);
            std::lock_guard guard(impl->lock);
            if (--impl->open == 0)
                impl->allClosed.notify_all();
        }).detach();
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
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(quint16(options.port));
    if (::inet_pton(AF_INET, options.listenAddress.toLatin1().constData(), &address.sin_addr) != 1)
        throw EOSError(QStringLiteral("The HTTP daemon cannot listen on %1: not an IPv4 address")
                           .arg(options.listenAddress));
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int one = 1;
    ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener, SOMAXCONN) != 0) {
        const int error = errno;
        if (listener >= 0)
            ::close(listener);
        throw EOSError(QStringLiteral("Cannot open port %1 on %2 for the web pages: %3")
                           .arg(options.port)
                           .arg(options.listenAddress, QString::fromLocal8Bit(strerror(error))));
    }
    socklen_t length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);

    d = std::make_shared<Impl>();
    d->options = options;
    d->handler = std::move(handler);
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
    return d->open;
}

void THttpDaemon::Stop()
{
    if (!IsRunning())
        return;
    d->stopping = true;
    if (d->listenerThread.joinable())
        d->listenerThread.join();
    ::close(d->listener);
    d->listener = -1;
    std::unique_lock guard(d->lock);
    d->allClosed.wait(guard, [this] { return d->open == 0; });
}

}  // namespace zentra
