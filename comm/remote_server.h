#pragma once
// TROServer: the HTTP receiver of the remote service, one per process. Each POST to "/BIN"
// carries the encoded bytes of one command as its body; the response body is the encoded
// reply (empty when there is none). The session token travels in the request header
// "X-Zentra-Session", outside the command bytes. "/SOAP" answers that SOAP messages are
// not served. TLS is used when a certificate and its key are configured.

#include "comm/comm_log.h"

#include <QString>

#include <memory>

namespace zentra {

class TZentraService;

// The request header that carries the session token.
inline constexpr const char* kSessionTokenHeader = "X-Zentra-Session";
inline constexpr const char* kBinaryMessagePath = "/BIN";
inline constexpr const char* kSoapMessagePath = "/SOAP";

struct TROServerOptions {
    // Address to listen on: every interface by default; tests use "127.0.0.1".
    QString listenAddress = QStringLiteral("0.0.0.0");
    // The application's port; 0 picks a free one (see TROServer::Port).
    int port = 0;
    // PEM files; both set means HTTPS.
    QString certificateFile;
    QString privateKeyFile;
    // A request body beyond this is refused before it is read (HTTP 413).
    qint64 maxRequestBytes = 64 * 1024 * 1024;
    // Requests served at once; more wait for a free thread. Generous, because a request may
    // itself wait on another instance that calls back here.
    int threadCount = 32;
    // A sender that stalls while sending its request is dropped after this long.
    int readTimeoutSeconds = 30;
};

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
    // Stops accepting, waits for the requests in progress, and closes the port. The
    // destructor does the same.
    void Stop();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace zentra
