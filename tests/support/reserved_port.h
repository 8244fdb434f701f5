#pragma once
// Ports of 127.0.0.1 for the servers a test starts, kept from every other test process on
// the machine and from the outgoing connections of every process. A port probed free and
// released may be handed to another test (another copy of the suite, too) before our server
// binds it, and then our clients reach that test's server; a port of the ephemeral range may
// become some connection's own end meanwhile, and then our server cannot bind it. So ports
// are taken below the ephemeral range, and each port handed out is claimed by a name in the
// abstract Unix socket namespace, held until this process ends (however it ends: the kernel
// frees the name with the last descriptor) and refused to every other process that asks.

#include <QFile>
#include <QRandomGenerator>
#include <QTcpServer>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>

namespace zentra::test {

// Claims number `n` of the machine's test resources of one `kind` ("port", "display") for
// this process; false when another process (or an earlier call) holds it.
inline bool ClaimForTest(const char* kind, unsigned n)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path[0] stays 0: the abstract namespace, which leaves no file behind.
    const int length = std::snprintf(address.sun_path + 1, sizeof address.sun_path - 1, "zentra-test-%s-%u", kind, n);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), socklen_t(offsetof(sockaddr_un, sun_path) + 1 + length))
        != 0) {
        ::close(fd);
        return false;
    }
    return true;  // the descriptor stays open for the rest of the process on purpose
}

inline bool ClaimPort(quint16 port)
{
    return ClaimForTest("port", port);
}

// The first port the kernel hands out to outgoing connections: a port below it is never
// taken as a connection's own end between our probe and our server's bind.
inline int FirstEphemeralPort()
{
    QFile range(QStringLiteral("/proc/sys/net/ipv4/ip_local_port_range"));
    const int first = range.open(QIODevice::ReadOnly) ? range.readAll().simplified().split(' ').value(0).toInt() : 0;
    return first > 0 ? first : 32768;
}

// A port nobody listens on now and no other test process has claimed; 0 when none is.
// While `held` lives the port is also bound here, so several asked at once differ. It lies
// in the 10,000 ports below the ephemeral range when there is room, where only listeners
// are found.
inline quint16 ReservedPort(QTcpServer& held)
{
    const int high = FirstEphemeralPort();
    const int low = std::max(1024, high - 10000);
    for (int attempt = 0; attempt < 500; ++attempt) {
        held.close();
        const quint16 port = high - low >= 100 ? quint16(low + QRandomGenerator::global()->bounded(high - low)) : 0;
        if (port != 0 && !ClaimPort(port))
            continue;
        if (!held.listen(QHostAddress::LocalHost, port))
            continue;
        if (port != 0 || ClaimPort(held.serverPort()))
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
