#include "comm/remote_client.h"

#include "comm/remote_server.h"

#include <httplib.h>

#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>

#include <algorithm>
#include <chrono>
#include <poll.h>
#include <string>

namespace zentra {

namespace {

using Clock = std::chrono::steady_clock;

QString placeOf(const TRemoteEndpoint& endpoint)
{
    return QStringLiteral("%1:%2").arg(endpoint.host).arg(endpoint.port);
}

// A token goes into a header line as it is: it must not be able to end that line.
bool isHeaderSafe(const QString& token)
{
    for (QChar c : token)
        if (c.unicode() < 0x21 || c.unicode() > 0x7E)
            return false;
    return true;
}

// The socket of a client's kept connection; the library keeps it to itself.
struct KeptSocket : httplib::ClientImpl {
    static socket_t of(const httplib::ClientImpl& client)
    {
        constexpr auto socketMember = &KeptSocket::socket_;
        return (client.*socketMember).sock;
    }
};

// Whether a kept connection can carry the next call: between calls nothing may arrive on
// it, so anything readable (the server's close, most often) means it cannot.
bool stillOpen(const httplib::ClientImpl& client)
{
    const socket_t sock = KeptSocket::of(client);
    if (sock == INVALID_SOCKET)
        return true;  // none kept: the library connects anew
    pollfd p{sock, POLLIN, 0};
    return ::poll(&p, 1, 0) == 0;
}

}  // namespace

struct TROClient::Impl {
    TRemoteEndpoint endpoint;
    std::unique_ptr<httplib::ClientImpl> http;
    // When the last call ended: the connection is idle since then.
    Clock::time_point lastUse;

    httplib::ClientImpl& clientFor(const TRemoteEndpoint& target);
    bool idle() const { return Clock::now() - lastUse >= std::chrono::milliseconds(kClientIdleCloseMs); }
};

httplib::ClientImpl& TROClient::Impl::clientFor(const TRemoteEndpoint& target)
{
    if (http && endpoint == target && !idle() && stillOpen(*http))
        return *http;
    http.reset();
    const std::string host = target.host.toStdString();
    if (target.useTls) {
        auto tls = std::make_unique<httplib::SSLClient>(host, target.port);
        if (!target.caCertificateFile.isEmpty()) {
            tls->set_ca_cert_path(target.caCertificateFile.toStdString());
            // The file may hold the server's own certificate rather than its issuer's: a
            // certificate found there is trusted as it is (pinned).
            if (SSL_CTX* context = tls->ssl_context())
                X509_STORE_set_flags(SSL_CTX_get_cert_store(context), X509_V_FLAG_PARTIAL_CHAIN);
        }
        tls->enable_server_certificate_verification(true);
        http = std::move(tls);
    } else {
        http = std::make_unique<httplib::ClientImpl>(host, target.port);
    }
    // The connection serves the calls that follow soon; the server may still answer
    // "Connection: close", and the library then opens a new one for the next call.
    http->set_keep_alive(true);
    // Headers and body leave in separate writes; without this the body waits for the
    // peer's delayed acknowledgement.
    http->set_tcp_nodelay(true);
    endpoint = target;
    return *http;
}

TROClient::TROClient(QString number) : m_number(std::move(number)), d(std::make_unique<Impl>()) {}

TROClient::~TROClient() = default;

TRemoteEndpoint TROClient::LastEndpoint() const
{
    return d->endpoint;
}

void TROClient::CloseIfIdle()
{
    if (d->http && d->idle())
        d->http.reset();
}

QByteArray TROClient::Call(const TRemoteEndpoint& endpoint, const QByteArray& request, bool replyWanted,
                           int timeoutSeconds, const QString& sessionToken)
{
    const QString place = placeOf(endpoint);
    if (endpoint.host.isEmpty() || endpoint.port <= 0 || endpoint.port > 65535)
        throw ERemoteServiceError(QStringLiteral("Remote service %1: no valid host and port").arg(place));
    if (!isHeaderSafe(sessionToken))
        throw ERemoteServiceError(
            QStringLiteral("Remote service %1: the session token holds characters a header cannot carry").arg(place));
    const int timeout = timeoutSeconds > 0 ? timeoutSeconds : kDefaultFetchTimeoutSeconds;

    const auto connection = [&]() -> httplib::ClientImpl& {
        httplib::ClientImpl& http = d->clientFor(endpoint);
        http.set_connection_timeout(timeout, 0);
        http.set_read_timeout(timeout, 0);
        http.set_write_timeout(timeout, 0);
        return http;
    };
    httplib::ClientImpl* http = &connection();
    // A kept connection, not one the library opens for this call.
    const bool reused = KeptSocket::of(*http) != INVALID_SOCKET;

    httplib::Request req;
    req.method = "POST";
    req.path = kBinaryMessagePath;
    req.set_header("Content-Type", "application/octet-stream");
    if (!sessionToken.isEmpty())
        req.set_header(kSessionTokenHeader, sessionToken.toStdString());
    // The body is written from the caller's bytes as the connection takes them, never
    // copied: the library copies a request after connecting, and the copy of a large body
    // on a busy machine can outlast the server's wait for a connection's first byte.
    if (!request.isEmpty()) {
        req.set_header("Content-Length", std::to_string(request.size()));
        req.content_length_ = size_t(request.size());
        req.content_provider_ = [&request](size_t offset, size_t length, httplib::DataSink& sink) {
            const size_t size = size_t(request.size());
            if (offset < size)
                sink.write(request.constData() + offset, std::min(length, size - offset));
            return true;
        };
    }

    // The channel's time-outs bound each wait; the deadline bounds the whole answer, so a
    // peer that trickles its reply cannot hold the caller longer than the time-out.
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(timeout);
    // The reply is gathered where the caller receives it: no copy of a large one.
    QByteArray body;
    int status = 0;
    bool late = false;
    bool tooLarge = false;
    req.response_handler = [&](const httplib::Response& res) {
        status = res.status;
        if (res.has_header("Content-Length")
            && res.get_header_value<uint64_t>("Content-Length") > uint64_t(kMaxReplyBytes)) {
            tooLarge = true;
            return false;
        }
        return true;
    };
    req.content_receiver = [&](const char* data, size_t length, uint64_t, uint64_t total) {
        if (Clock::now() > deadline) {
            late = true;
            return false;
        }
        if (body.size() + qint64(length) > kMaxReplyBytes) {
            tooLarge = true;
            return false;
        }
        if (replyWanted || status != 200) {
            if (body.isEmpty() && total > length && total <= uint64_t(kMaxReplyBytes))
                body.reserve(qsizetype(total));  // the stated length, already held to the bound
            body.append(data, qsizetype(length));
        }
        return true;
    };

    httplib::Response res;
    httplib::Error error = httplib::Error::Success;
    bool sent = http->send(req, res, error);
    // The server gives up an idle kept connection when it is full, and may do so just as
    // this call goes out on it: it closes without reading a byte of the request. Nothing
    // has come back then, so the request is sent once more on a connection of its own.
    if (!sent && reused && status == 0 && body.isEmpty() && !late && !tooLarge
        && (error == httplib::Error::Write || error == httplib::Error::Read)
        && Clock::now() < deadline - std::chrono::milliseconds(100)) {
        d->http.reset();
        http = &connection();
        error = httplib::Error::Success;
        res = httplib::Response();
        sent = http->send(req, res, error);
    }
    d->lastUse = Clock::now();
    // Whatever is left on that connection is no answer to the next call; and a server that
    // refused a request may close the connection right after its answer.
    if (!sent || late || tooLarge || status != 200)
        d->http.reset();
    if (late)
        throw ERemoteServiceError(
            QStringLiteral("Remote service %1: no complete answer within %2 s").arg(place).arg(timeout));
    if (tooLarge)
        throw ERemoteServiceError(
            QStringLiteral("Remote service %1: the reply exceeds %2 bytes").arg(place).arg(kMaxReplyBytes));
    if (!sent) {
        switch (error) {
        case httplib::Error::Connection:
            throw ERemoteServiceError(QStringLiteral("Remote service %1: cannot connect").arg(place));
        case httplib::Error::ConnectionTimeout:
            throw ERemoteServiceError(
                QStringLiteral("Remote service %1: no connection within %2 s").arg(place).arg(timeout));
        case httplib::Error::Read:
            if (Clock::now() >= deadline - std::chrono::milliseconds(100))
                throw ERemoteServiceError(
                    QStringLiteral("Remote service %1: no answer within %2 s").arg(place).arg(timeout));
            throw ERemoteServiceError(
                QStringLiteral("Remote service %1: the connection closed before the answer was complete").arg(place));
        case httplib::Error::Write:
            throw ERemoteServiceError(QStringLiteral("Remote service %1: the request could not be sent").arg(place));
        case httplib::Error::SSLConnection:
        case httplib::Error::SSLLoadingCerts:
        case httplib::Error::SSLServerVerification:
            throw ERemoteServiceError(QStringLiteral("Remote service %1: TLS failed (%2)")
                                          .arg(place, QString::fromStdString(httplib::to_string(error))));
        default:
            throw ERemoteServiceError(
                QStringLiteral("Remote service %1: %2").arg(place, QString::fromStdString(httplib::to_string(error))));
        }
    }
    if (status != 200) {
        const QString reason = QString::fromUtf8(body.left(500));
        throw ERemoteServiceError(QStringLiteral("Remote service %1 refused the request: HTTP %2%3")
                                      .arg(place)
                                      .arg(status)
                                      .arg(reason.isEmpty() ? QString() : QStringLiteral(": ") + reason));
    }
    if (!replyWanted)
        return {};
    return body;
}

// --- Pool ---

const QString TROClientPool::kGrowthTrace =
    QStringLiteral("ERROR : GetROClient, no more available TCP/IP port clients! Allocate another one");

TROClientPool::Lease::Lease(Lease&& other) noexcept
    : m_pool(other.m_pool), m_index(other.m_index), m_client(other.m_client)
{
    other.m_pool = nullptr;
    other.m_client = nullptr;
}

TROClientPool::Lease& TROClientPool::Lease::operator=(Lease&& other) noexcept
{
    if (this != &other) {
        Release();
        m_pool = other.m_pool;
        m_index = other.m_index;
        m_client = other.m_client;
        other.m_pool = nullptr;
        other.m_client = nullptr;
    }
    return *this;
}

void TROClientPool::Lease::Release()
{
    if (m_pool)
        m_pool->release(m_index);
    m_pool = nullptr;
    m_client = nullptr;
}

TROClientPool::TROClientPool(int initialCount, TCommLog log) : m_log(std::move(log))
{
    AddClients(initialCount);
}

void TROClientPool::AddClients(int count)
{
    std::lock_guard<std::mutex> guard(m_lock);
    for (int i = 0; i < count; ++i) {
        auto slot = std::make_unique<Slot>();
        slot->client = std::make_unique<TROClient>(QString::number(m_slots.size()));
        m_slots.push_back(std::move(slot));
    }
}

TROClientPool::~TROClientPool() = default;

TROClientPool::Lease TROClientPool::Acquire(const TRemoteEndpoint& endpoint)
{
    bool grew = false;
    Lease lease;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // Idle connections end here, so a quiet client holds none of the server's places.
        for (const auto& slot : m_slots)
            if (!slot->busy)
                slot->client->CloseIfIdle();
        size_t chosen = m_slots.size();
        for (size_t i = 0; i < m_slots.size(); ++i) {
            if (m_slots[i]->busy)
                continue;
            if (chosen == m_slots.size())
                chosen = i;
            if (m_slots[i]->client->LastEndpoint() == endpoint) {
                chosen = i;
                break;
            }
        }
        if (chosen == m_slots.size()) {
            auto slot = std::make_unique<Slot>();
            slot->client = std::make_unique<TROClient>(QString::number(m_slots.size()));
            m_slots.push_back(std::move(slot));
            grew = true;
        }
        m_slots[chosen]->busy = true;
        lease = Lease(this, chosen, m_slots[chosen]->client.get());
    }
    if (grew)
        m_log.trace(kGrowthTrace);
    return lease;
}

void TROClientPool::release(size_t index)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_slots[index]->busy = false;
}

int TROClientPool::Count() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return int(m_slots.size());
}

int TROClientPool::BusyCount() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    int busy = 0;
    for (const auto& slot : m_slots)
        busy += slot->busy ? 1 : 0;
    return busy;
}

}  // namespace zentra
