#include "comm/remote_server.h"

#include "comm/port_not_opened.h"
#include "comm/remote_server_connection.h"
#include "comm/remote_service.h"
#include "comm/server_tls.h"
#include "platform/base/exception.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>

#include <malloc.h>
#include <sys/socket.h>
#include <thread>

namespace zentra {

namespace {

const char* const kTextType = "text/plain; charset=utf-8";
constexpr int kMappedBlockBytes = 256 * 1024;
const char* const kBinaryType = "application/octet-stream";

void answerText(httplib::Response& res, int status, const QString& text)
{
    res.status = status;
    res.set_content(text.toStdString(), kTextType);
}

}  // namespace

struct TROServer::Impl {
    Impl(TZentraService& s, TCommLog l) : service(s), log(std::move(l)) {}

    TZentraService& service;
    TCommLog log;
    std::unique_ptr<TGuardedHttpServer> server;
    std::thread listener;
    int port = 0;
    bool tls = false;

    void route(const TROServerOptions& options);
};

void TROServer::Impl::route(const TROServerOptions& options)
{
    const qint64 maxBytes = options.maxRequestBytes;
    const qint64 maxLoginBytes = qMin(options.maxRequestBytes, options.maxLoginRequestBytes);
    server->Post(kBinaryMessagePath, [this, maxBytes, maxLoginBytes](const httplib::Request& req,
                                                                     httplib::Response& res,
                                                                     const httplib::ContentReader& reader) {
        TRemoteCall call;
        call.sessionToken = QString::fromLatin1(req.get_header_value(kSessionTokenHeader));
        call.peerAddress = QString::fromStdString(req.remote_addr);
        call.peerPort = req.remote_port;
        call.watch = CurrentRequestWatch();
        // A sender without a current session token can only be logging in: its body is
        // held to the login's size as it is read, never read whole first.
        const bool known = service.KnowsToken(call.sessionToken);
        if (!AdmitRequest(known)) {
            CloseConnectionAfterThisRequest();
            answerText(res, 503, QStringLiteral("The server is busy; try again shortly"));
            return;
        }
        const qint64 limit = known ? maxBytes : maxLoginBytes;
        const std::string stated = req.get_header_value("Content-Length");
        if (!stated.empty() && std::strtoll(stated.c_str(), nullptr, 10) > limit) {
            CloseConnectionAfterThisRequest();  // the body is never read
            answerText(res, 413, QStringLiteral("Request body exceeds %1 bytes").arg(limit));
            return;
        }
        std::string body;
        bool tooLarge = false;
        const bool read = reader([&](const char* data, size_t length) {
            if (qint64(body.size() + length) > limit) {
                tooLarge = true;
                return false;
            }
            body.append(data, length);
            return true;
        });
        if (tooLarge || res.status == 413) {
            CloseConnectionAfterThisRequest();  // the rest of the body is never read
            answerText(res, 413, QStringLiteral("Request body exceeds %1 bytes").arg(limit));
            return;
        }
        if (!read) {
            CloseConnectionAfterThisRequest();
            answerText(res, 400, QStringLiteral("The request body could not be read"));
            return;
        }
        // The body outlives the call; no copy of a large message is needed.
        const QByteArray comm = QByteArray::fromRawData(body.data(), qsizetype(body.size()));
        const TZentraService::Answer answer = service.Send(comm, call);
        if (!answer.refusal.isEmpty()) {
            answerText(res, 400, answer.refusal);
            return;
        }
        res.status = 200;
        // Written from the reply command itself, in runs, not from a copy in the response
        // (the library reads a provider of no bytes as a reply of unknown length).
        const TCommandMessage reply = answer.reply;
        if (reply.IsEmpty()) {
            res.set_content(std::string(), kBinaryType);
            return;
        }
        res.set_content_provider(
            size_t(reply.Size()), kBinaryType, [reply](size_t offset, size_t, httplib::DataSink& sink) {
                reply.WriteFrom(qsizetype(offset),
                                [&sink](const char* data, qsizetype size) { return sink.write(data, size_t(size)); });
                return true;
            });
    });
    server->Post(kSoapMessagePath, [](const httplib::Request&, httplib::Response& res) {
        answerText(res, 501, QStringLiteral("SOAP messages are not served; post the command bytes to /BIN"));
    });
    server->set_error_handler([maxBytes](const httplib::Request& req, httplib::Response& res) {
        if (!res.body.empty())
            return;
        if (res.status == 413)
            answerText(res, 413, QStringLiteral("Request body exceeds %1 bytes").arg(maxBytes));
        else if (res.status == 404)
            answerText(res, 404, QStringLiteral("Nothing is served at %1").arg(QString::fromStdString(req.path)));
        else
            answerText(res, res.status, QStringLiteral("HTTP %1").arg(res.status));
    });
    server->set_exception_handler([this](const httplib::Request&, httplib::Response& res, std::exception_ptr ep) {
        try {
            if (ep)
                std::rethrow_exception(ep);
        } catch (const std::exception& e) {
            log.exception(e, QStringLiteral("Remote service request"));
        } catch (...) {
            log.trace(QStringLiteral("Remote service request: an exception that is no std::exception"));
        }
        answerText(res, 500, QStringLiteral("Remote service failure"));
    });
}

TROServer::TROServer(TZentraService& service, TCommLog log) : d(std::make_unique<Impl>(service, std::move(log))) {}

TROServer::~TROServer()
{
    Stop();
}

void TROServer::Setup(const TROServerOptions& options)
{
    if (d->server)
        throw Exception(QStringLiteral("The remote service is already running on port %1").arg(d->port));

    // A peer that closes its end while a reply is written must not end the process.
    std::signal(SIGPIPE, SIG_IGN);
    // Requests of megabytes pass through the server's many request threads. The allocator
    // by default raises the size above which it maps a block of its own to the largest
    // block freed, and every thread's heap then keeps that much after a large request:
    // blocks above a fixed size are mapped, and given back the moment they are freed.
    mallopt(M_MMAP_THRESHOLD, kMappedBlockBytes);

    const bool tls = !options.certificateFile.isEmpty() || !options.privateKeyFile.isEmpty();
    SSL_CTX* tlsContext = nullptr;
    if (tls) {
        QString error;
        tlsContext = NewServerTlsContext(options.certificateFile, options.privateKeyFile, error);
        if (!tlsContext)
            throw EOSError(
                QStringLiteral("Cannot load the certificate \"%1\" or its key \"%2\" for the remote service: %3")
                    .arg(options.certificateFile, options.privateKeyFile, error));
    }
    TConnectionBounds bounds;
    bounds.maxConnections = qMax(1, options.maxConnections);
    bounds.maxConnectionsPerAddress = qMax(1, options.maxConnectionsPerAddress);
    bounds.keepAliveIdleSeconds = qMax(1, options.keepAliveIdleSeconds);
    bounds.requestTimeoutSeconds = qMax(1, options.requestTimeoutSeconds);
    bounds.minBodyBytesPerSecond = qMax<qint64>(1, options.minBodyBytesPerSecond);
    bounds.maxRequestBytes = qMax<qint64>(0, options.maxRequestBytes);
    bounds.idleClock = options.idleClock;
    auto server = std::make_unique<TGuardedHttpServer>(bounds, tlsContext);

    // Only SO_REUSEADDR: with SO_REUSEPORT a second instance could bind the same port and
    // take a share of this one's requests.
    server->set_socket_options([](socket_t sock) {
        int on = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    });
    server->set_payload_max_length(size_t(bounds.maxRequestBytes));
    d->server = std::move(server);
    d->tls = tls;
    d->route(options);

    const std::string address = options.listenAddress.toStdString();
    int port = options.port;
    if (port == 0)
        port = d->server->bind_to_any_port(address);
    else if (!d->server->bind_to_port(address, port))
        port = -1;
    if (port <= 0) {
        d->server.reset();
        throw EPortNotOpened(QStringLiteral("Cannot open port %1 on %2 for the remote service")
                                 .arg(options.port)
                                 .arg(options.listenAddress));
    }
    d->port = port;
    d->server->WidenBacklog();

    httplib::Server* raw = d->server.get();
    d->listener = std::thread([raw] { raw->listen_after_bind(); });
    // Stop() can only end a server whose accept loop has begun; the port is already
    // listening, so requests that arrive meanwhile wait in its backlog.
    for (int i = 0; i < 2000 && !raw->is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

int TROServer::Port() const
{
    return d->server ? d->port : 0;
}

bool TROServer::IsRunning() const
{
    return d->server && d->server->is_running();
}

bool TROServer::UsesTls() const
{
    return d->server && d->tls;
}

int TROServer::OpenConnections() const
{
    return d->server ? d->server->OpenConnections() : 0;
}

void TROServer::Stop()
{
    if (!d->server)
        return;
    // The accept loop may still be starting; stop() only acts on a running server.
    for (int i = 0; i < 2000 && !d->server->is_running() && d->listener.joinable(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    d->server->BeginStop();
    d->server->stop();
    if (d->listener.joinable())
        d->listener.join();
    d->server.reset();
    d->port = 0;
}

}  // namespace zentra
