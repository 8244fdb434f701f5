#pragma once
// THttpDaemon: the HTTP server of the web pages. A listener thread accepts connections and
// starts one thread per connection; each connection reads its requests one after the other
// (keep-alive), hands each to the handler and writes the reply byte for byte
// (comm/http_request.h). It is our own loop on plain sockets, because a library would add
// headers of its own. With a certificate and its key it speaks HTTPS instead, under the
// same bounds.
//
// Bounds the browsers never meet but a hostile peer would: lines, headers and bodies are
// limited (THttpLimits), a connection waits for its next request only for the idle time
// (for the short first-byte time once half the places are taken) and must deliver each
// whole request within the request time. At most so many connections are served at once,
// and so many from one address; a connection that finds no place takes that of the
// connection idle longest (of its address when its address is full), and is closed as
// soon as it is accepted when every connection is busy. A request that breaks a bound ends
// its connection without a reply.

#include "comm/http_request.h"

#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zentra {

struct THttpDaemonOptions {
    // This machine only unless an installation opens the pages to its network.
    QString listenAddress = QStringLiteral("127.0.0.1");
    int port = 8092;  // 0 picks a free one (see Port)
    int maxConnections = 32;
    // One browser opens a handful; more from one address is somebody holding places.
    int maxConnectionsPerAddress = 8;
    // A connection waits this long for the first byte of its next request …
    int idleTimeoutMs = 15000;
    // … or this long once half the places are taken …
    int busyFirstByteTimeoutMs = 2000;
    // … and then for the whole request (a TLS handshake too).
    int requestTimeoutMs = 20000;
    THttpLimits limits;
    // PEM files; with both the daemon serves HTTPS.
    QString certificateFile;
    QString privateKeyFile;

    bool Tls() const { return !certificateFile.isEmpty() && !privateKeyFile.isEmpty(); }
};

struct THttpReply {
    int status = 200;
    std::vector<std::string> headers;  // written before the daemon's own
    std::string body;
};

// Answers one request; the peer's address is its dotted text. Runs on the connection's
// thread. An exception ends the connection without a reply.
using THttpHandler = std::function<THttpReply(const THttpRequest& request, const std::string& peerAddress)>;

class THttpDaemon {
public:
    THttpDaemon();
    ~THttpDaemon();  // stops
    THttpDaemon(const THttpDaemon&) = delete;
    THttpDaemon& operator=(const THttpDaemon&) = delete;

    // Binds, listens and starts the listener. Raises EOSError when the address cannot be
    // bound or the certificate and key cannot be loaded, and zentra::Exception when the
    // daemon already runs.
    void Start(const THttpDaemonOptions& options, THttpHandler handler);
    int Port() const;
    bool IsRunning() const;
    int OpenConnections() const;
    // Stops accepting and waits for the connections, which end at their next wait.
    void Stop();

private:
    struct Impl;
    std::shared_ptr<Impl> d;
};

}  // namespace zentra
