/*
 * Waits on a socket with poll in short slices, testing the stop flag before each. The TLS
 * handshake repeats its step after each successful wait until it is done, fails or runs out of
 * time.
 */
#include "comm/socket_wait.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>

namespace zentra {

SocketWait SocketWaiter::wait(short events, std::chrono::steady_clock::time_point deadline) const
{
    for (;;) {
        if (stopping.load())
            return SocketWait::Failed;
        // With 250 ms left and slices of 100 the waits are about 100, 100 and 50, then one of 0.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        pollfd p{fd, events, 0};
        // At the deadline one last look without waiting: bytes already there still count.
        const int rc = ::poll(&p, 1, int(std::clamp<long long>(left, 0, sliceMs)));
        if (rc > 0)
            return (p.revents & POLLNVAL) ? SocketWait::Failed : SocketWait::Ready;
        // An interrupted poll is no failure: the loop goes on unless the time is up.
        if (rc < 0 && errno != EINTR)
            return SocketWait::Failed;
        if (left <= 0)
            return SocketWait::TimedOut;
    }
}

SocketWait SocketWaiter::waitForTls(int sslError, std::chrono::steady_clock::time_point deadline) const
{
    if (sslError == SSL_ERROR_WANT_READ)
        return wait(POLLIN, deadline);
    if (sslError == SSL_ERROR_WANT_WRITE)
        return wait(POLLOUT, deadline);
    return SocketWait::Failed;
}

bool SocketWaiter::acceptTls(SSL* ssl, std::chrono::steady_clock::time_point deadline) const
{
    for (;;) {
        const int rc = SSL_accept(ssl);
        if (rc == 1)
            return true;
        // The same deadline goes to each wait, so it bounds the handshake as a whole, not one
        // step.
        if (waitForTls(SSL_get_error(ssl, rc), deadline) != SocketWait::Ready)
            return false;
    }
}

}  // namespace zentra
