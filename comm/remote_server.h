#pragma once
// TROServer: the HTTP receiver of the remote service, one per process. Each POST to "/BIN"
// carries the encoded bytes of one command as its body; the response body is the encoded
// reply (empty when there is none). The session token travels in the request header
// "X-Zentra-Session", outside the command bytes. "/SOAP" answers that SOAP messages are
// not served. TLS is used when a certificate and its key are configured. Connections are
// bounded in number, idle time, request time and bytes (remote_server_connection.h); a
// call whose sender hangs up before its answer is abandoned (TRemoteCall::watch).

#include "comm/comm_log.h"

#include "comm/compression_scope.h"

#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace zentra {

class TZentraService;

// The request header that carries the session token.
inline constexpr const char* kSessionTokenHeader = "X-Zentra-Session";
inline constexpr const char* kBinaryMessagePath = "/BIN";
inline constexpr const char* kSoapMessagePath = "/SOAP";

struct TROServerOptions {
    // Address to listen on. Every interface only when an installation asks for it; the
    // default, the demo and the tests stay on this machine.
    QString listenAddress = QStringLiteral("127.0.0.1");
    // The application's port; 0 picks a free one (see TROServer::Port).
    int port = 0;
    // PEM files; both set means HTTPS.
    QString certificateFile;
    QString privateKeyFile;
    // A request that brings more than this, however its body is framed, is refused.
    qint64 maxRequestBytes = 64 * 1024 * 1024;
    // The same for a sender without a current session token: a login, or a stranger.
    qint64 maxLoginRequestBytes = 256 * 1024;
    // Connections open at once, in all and from one network (a /24 of IPv4, a /64 of
    // IPv6); more are closed at once, unless the network gives up an idle kept one for
    // the newcomer. A quarter of them is kept for token holders.
    int maxConnections = 64;
    int maxConnectionsPerAddress = 16;
    // A connection waits this long for its first request, and a kept one at most this
    // long (and at most two seconds) for its next.
    int keepAliveIdleSeconds = 5;
    // A whole request, from its first byte to its last, must arrive within this. A token
    // holder's body may take longer while it keeps coming: each byte that arrives adds its
    // share of a second at this rate, so a large upload over a slow or busy link is bounded
    // by its progress (at most requestTimeoutSeconds + maxRequestBytes / this); a body
    // that trickles more slowly is cut as a whole request would be, and so is one whose
    // bytes stop for requestTimeoutSeconds, whatever time its earlier bytes earned.
    int requestTimeoutSeconds = 20;
    qint64 minBodyBytesPerSecond = 64 * 1024;
    // The clock the waits between requests are measured by (the steady clock when empty):
    // a test holds it still, so that no connection runs out of its wait while the test
    // arranges the others.
    std::function<std::chrono::steady_clock::time_point()> idleClock;
};

// The network peers are counted by: "a.b.c" for an IPv4 address (mapped into IPv6 or
// not), the first 64 bits for an IPv6 one; the address itself when it is neither.
std::string AddressNetwork(const std::string& address);

class TROServer {
public:
    // The service must outlive the server.
    TROServer(TZentraService& service, TCommLog log = {});
    ~TROServer();
    TROServer(const TROServer&) = delete;
    TROServer& operator=(const TROServer&) = delete;

    // Opens the port and starts serving on threads of its own. Raises EOSError when the
    // port cannot be opened or the certificate cannot be loaded, and zentra::Exception when
    // the server is already running.
    void Setup(const TROServerOptions& options);
    // The port actually listened on (the chosen one when options.port was 0); 0 when stopped.
    int Port() const;
    bool IsRunning() const;
    bool UsesTls() const;
    // Connections open now, kept ones included.
    int OpenConnections() const;
    // Stops accepting, waits for the requests in progress, and closes the port. The
    // destructor does the same.
    void Stop();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace zentra
