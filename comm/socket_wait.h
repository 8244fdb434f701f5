#pragma once
// Waiting on a non-blocking socket, plain or TLS, until a deadline: in slices, so that a
// server that stops notices it soon. The remote service's connections and the web pages'
// daemon wait the same way.

#include <openssl/ssl.h>

#include <atomic>
#include <chrono>

namespace zentra {

enum class SocketWait {
    Ready,     // the socket is ready for what was asked (an error or a hang-up reads as such)
    TimedOut,  // the deadline passed first
    Failed,    // the server stops, the wait failed, or TLS wants neither a read nor a write
};

struct SocketWaiter {
    int fd = -1;
    const std::atomic<bool>& stopping;
    int sliceMs = 100;

    SocketWait wait(short events, std::chrono::steady_clock::time_point deadline) const;
    // After an OpenSSL call failed with `sslError`: waits for the read or write it wants.
    SocketWait waitForTls(int sslError, std::chrono::steady_clock::time_point deadline) const;
    // The server's side of the TLS handshake on `ssl`, within `deadline`.
    bool acceptTls(SSL* ssl, std::chrono::steady_clock::time_point deadline) const;
};

}  // namespace zentra
