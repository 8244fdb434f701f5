#pragma once
// Ports of 127.0.0.1 for the servers a test starts, kept from every other test process on
// the machine. A port probed free and released may be handed to another test (another copy
// of the suite, too) before our server binds it, and then our clients reach that test's
// server. So each port handed out is also claimed by a name in the abstract Unix socket
// namespace, held until this process ends (however it ends: the kernel frees the name with
// the last descriptor) and refused to every other process that asks for the same port.

#include <QTcpServer>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstring>

namespace zentra::test {

// Claims `port` for this process; false when another process (or an earlier call) holds it.
inline bool ClaimPort(quint16 port)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path[0] stays 0: the abstract namespace, which leaves no file behind.
    const int length =
        std::snprintf(address.sun_path + 1, sizeof address.sun_path - 1, "zentra-test-port-%u", unsigned(port));
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), socklen_t(offsetof(sockaddr_un, sun_path) + 1 + length))
        != 0) {
        ::close(fd);
        return false;
    }
    return true;  // the descriptor stays open for the rest of the process on purpose
}

// A port nobody listens on now and no other test process has claimed; 0 when none is.
// While `held` lives the port is also bound here, so several asked at once differ.
inline quint16 ReservedPort(QTcpServer& held)
{
    for (int attempt = 0; attempt < 200; ++attempt) {
        held.close();
        if (!held.listen(QHostAddress::LocalHost, 0))
            return 0;
        if (ClaimPort(held.serverPort()))
            return held.serverPort();
    }
    return 0;
}

// As above, for a single port.
inline quint16 ReservedPort()
{
    QTcpServer held;
    return ReservedPort(held);
}

}  // namespace zentra::test
