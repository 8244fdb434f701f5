#pragma once
// The connections of the remote service's HTTP server, handled by us rather than by the
// HTTP library, so that no peer can hold the server: a connection is admitted only while
// its address and the server have room for it, waits for its next request only for the
// idle keep-alive time, and must deliver each whole request — however slowly it
// trickles, however its body is framed — within the request time and the byte budget.
// TLS, when configured, is done here too, under the same bounds. The library parses and
// routes each request read through these bounds. Private to the comm library: it
// includes the HTTP library's header.
//
// A connection stays open after its answer (is "kept") only while few enough others are
// kept: at most three quarters of the connections, in all and from one address, so kept
// connections idling between a client's requests never take the places that new peers
// need. Beyond that the answer says "Connection: close". A kept connection waits for its
// next request a short time only, and gives up its wait at once when the server or its
// address is full.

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
    // Takes one of the kept places of the server and of `address`; false when none is free.
    bool keep(const std::string& address);
    void unkeep(const std::string& address);
    // Whether the server, or `address`, has no room for another connection.
    bool crowded(const std::string& address) const;

    TConnectionBounds m_bounds;
    SSL_CTX* m_tls;
    std::atomic<bool> m_stopping{false};
    mutable std::mutex m_lock;
    int m_open = 0;
    std::map<std::string, int> m_perAddress;
    int m_kept = 0;
    std::map<std::string, int> m_keptPerAddress;
};

// How long a kept connection waits for its next request: short, since the client closes an
// idle connection itself well before this.
inline constexpr int kKeptIdleLimitMs = 2000;

}  // namespace zentra
