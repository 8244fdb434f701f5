#pragma once
// The connections of the remote service's HTTP server, handled by us rather than by the
// HTTP library, so that no peer can hold the server: a connection is admitted only while
// its address and the server have room for it, waits for its next request only for the
// idle keep-alive time, and must deliver each whole request — however slowly it
// trickles, however its body is framed — within the request time and the byte budget.
// TLS, when configured, is done here too, under the same bounds. The library parses and
// routes each request read through these bounds. Private to the comm library: it
// includes the HTTP library's header.

#include <httplib.h>

#include <openssl/ssl.h>

#include <QString>

#include <atomic>
#include <map>
#include <mutex>
#include <string>

namespace zentra {

struct TConnectionBounds {
    int maxConnections = 64;
    int maxConnectionsPerAddress = 16;
    int keepAliveIdleSeconds = 5;
    int requestTimeoutSeconds = 30;
    // What one request may bring, headers and framing included.
    qint64 maxRequestBytes = 64 * 1024 * 1024;
};

// Called while a request is handled: its connection closes once the answer is written
// (a body refused halfway leaves bytes that are no request).
void CloseConnectionAfterThisRequest();

// The server's TLS context from PEM files; null with `error` set when either does not load
// or the key does not match the certificate.
SSL_CTX* NewServerTlsContext(const QString& certificateFile, const QString& privateKeyFile, QString& error);

class TGuardedHttpServer : public httplib::Server {
public:
    // Takes `tls` (null: clear text).
    TGuardedHttpServer(const TConnectionBounds& bounds, SSL_CTX* tls);
    ~TGuardedHttpServer() override;

    // Lets the kernel queue as many connections as it allows, where the library asks for
    // few; call once the port is bound.
    void WidenBacklog();
    // Connections end at their next wait, so that stopping does not wait for idle peers.
    void BeginStop() { m_stopping = true; }
    int OpenConnections() const;

private:
    bool process_and_close_socket(socket_t sock) override;
    bool admit(const std::string& address);
    void release(const std::string& address);

    TConnectionBounds m_bounds;
    SSL_CTX* m_tls;
    std::atomic<bool> m_stopping{false};
    mutable std::mutex m_lock;
    int m_open = 0;
    std::map<std::string, int> m_perAddress;
};

}  // namespace zentra
