#pragma once

#include <QString>

namespace zentra {

// Whether an application whose server address is `serverAddress` is hosted by this computer
// (whose address is `localIP`): no address, or this computer's. A loopback address names a
// server of its own, another process on this machine, whose client this one is.
inline bool HostedByThisComputer(const QString& serverAddress, const QString& localIP)
{
    return serverAddress.isEmpty() || serverAddress == localIP;
}

}  // namespace zentra
