/*
 * Finds an IPv4 address by walking the network interfaces, and separately hands out the text
 * already stored on the process context, without a new lookup.
 */
#include "core/context/local_ip.h"

#include "core/context/process_context.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

namespace zentra {

QString StationIP()
{
    const ProcessContext* process = ProcessContext::Instance();
    return process ? process->LocalIP : QString();
}

QString LocalIPText()
{
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        return {};
    QString result;
    for (ifaddrs* it = list; it && result.isEmpty(); it = it->ifa_next) {
        // An interface can be listed without an address, so the null test must come before the
        // family is read.
        if (!it->ifa_addr || it->ifa_addr->sa_family != AF_INET || (it->ifa_flags & IFF_LOOPBACK))
            continue;
        char text[INET_ADDRSTRLEN] = {};
        const auto* address = reinterpret_cast<const sockaddr_in*>(it->ifa_addr);
        if (::inet_ntop(AF_INET, &address->sin_addr, text, sizeof text))
            result = QString::fromLatin1(text);
    }
    ::freeifaddrs(list);
    return result;
}

}  // namespace zentra
