/*
 * Decides from which size on a message to a peer is compressed. The peer's address text becomes 16
 * bytes, with IPv4 in its mapped form, so that one byte comparison serves both families. Those
 * bytes are compared with loopback, then with the addresses and networks of the machine's
 * interfaces, and the reach found this way gives the threshold together with the configured scope.
 * The interface list is the only shared state: it is cached behind a mutex and handed out as a
 * copy.
 */
#include "comm/compression_scope.h"

#include "comm/compressed_frame.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <mutex>
#include <optional>

namespace zentra {

namespace {

// Interfaces come and go (a VPN, a cable), but not between one reply and the next.
constexpr auto kInterfacesKeptFor = std::chrono::seconds(5);

using Address16 = std::uint8_t[16];

void mapV4(const in_addr& v4, std::uint8_t* out)
{
    std::memset(out, 0, 10);
    out[10] = out[11] = 0xFF;
    std::memcpy(out + 12, &v4, 4);
}

bool fromSockaddr(const sockaddr* address, std::uint8_t* out)
{
    // getifaddrs can leave an interface's address or mask null.
    if (!address)
        return false;
    if (address->sa_family == AF_INET) {
        mapV4(reinterpret_cast<const sockaddr_in*>(address)->sin_addr, out);
        return true;
    }
    if (address->sa_family == AF_INET6) {
        std::memcpy(out, &reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr, 16);
        return true;
    }
    return false;
}

// Looks up no names: besides "localhost" only numeric addresses parse, and other text gives
// nullopt. The mask of the result stays zero and means nothing here.
std::optional<TInterfaceAddress> parsed(const QString& text)
{
    const QString trimmed = text.trimmed();
    TInterfaceAddress result;
    if (trimmed.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0) {
        result.address[15] = 1;  // ::1
        return result;
    }
    const QByteArray latin = trimmed.toLatin1();
    in_addr v4{};
    if (::inet_pton(AF_INET, latin.constData(), &v4) == 1) {
        mapV4(v4, result.address);
        return result;
    }
    in6_addr v6{};
    if (::inet_pton(AF_INET6, latin.constData(), &v6) == 1) {
        std::memcpy(result.address, &v6, 16);
        return result;
    }
    return std::nullopt;
}

bool isLoopback(const Address16& a)
{
    static const std::uint8_t v6Loopback[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    const bool v4Mapped =
        std::all_of(a, a + 10, [](std::uint8_t b) { return b == 0; }) && a[10] == 0xFF && a[11] == 0xFF;
    return (v4Mapped && a[12] == 127) || std::memcmp(a, v6Loopback, 16) == 0;
}

bool sameNetwork(const Address16& peer, const TInterfaceAddress& interface)
{
    bool anyMaskBit = false;
    for (int i = 0; i < 16; ++i) {
        if ((peer[i] & interface.mask[i]) != (interface.address[i] & interface.mask[i]))
            return false;
        anyMaskBit = anyMaskBit || interface.mask[i];
    }
    return anyMaskBit;
}

std::vector<TInterfaceAddress> readInterfaces()
{
    std::vector<TInterfaceAddress> result;
    ifaddrs* list = nullptr;
    // After a failure the list is empty, and a peer that is not loopback then counts as beyond.
    if (::getifaddrs(&list) != 0)
        return result;
    for (const ifaddrs* it = list; it; it = it->ifa_next) {
        TInterfaceAddress entry;
        if (!fromSockaddr(it->ifa_addr, entry.address))
            continue;
        // An IPv4 mask mapped like its address covers the 96 bits in front too.
        if (fromSockaddr(it->ifa_netmask, entry.mask) && it->ifa_addr->sa_family == AF_INET)
            std::memset(entry.mask, 0xFF, 12);
        result.push_back(entry);
    }
    ::freeifaddrs(list);
    return result;
}

}  // namespace

bool IsLoopbackAddress(const QString& address)
{
    const std::optional<TInterfaceAddress> parsedAddress = parsed(address);
    return parsedAddress && isLoopback(parsedAddress->address);
}

TCompressScope CompressScopeOf(const QString& setting)
{
    return setting.trimmed().compare(QStringLiteral("BEYOND_NETWORK"), Qt::CaseInsensitive) == 0
               ? TCompressScope::BeyondLocalNetwork
               : TCompressScope::BeyondMachine;
}

std::vector<TInterfaceAddress> MachineInterfaceAddresses()
{
    static std::mutex lock;
    static std::vector<TInterfaceAddress> known;
    static std::chrono::steady_clock::time_point readAt;
    const auto now = std::chrono::steady_clock::now();
    std::lock_guard<std::mutex> guard(lock);
    // An empty list does not count as known, so a failed read is tried again at the next call. The
    // lock is held while reading, so concurrent callers wait for one read and share its result.
    if (known.empty() || now - readAt > kInterfacesKeptFor) {
        known = readInterfaces();
        readAt = now;
    }
    return known;
}

TPeerReach PeerReachOf(const QString& peer, const std::vector<TInterfaceAddress>& interfaces)
{
    if (peer.isEmpty())
        return TPeerReach::SameMachine;
    const std::optional<TInterfaceAddress> address = parsed(peer);
    if (!address)
        return TPeerReach::Beyond;
    if (isLoopback(address->address))
        return TPeerReach::SameMachine;
    // Own addresses are compared before networks, because an interface's address also lies inside
    // its own network and would otherwise be reported as LocalNetwork.
    for (const TInterfaceAddress& interface : interfaces)
        if (std::memcmp(interface.address, address->address, 16) == 0)
            return TPeerReach::SameMachine;
    for (const TInterfaceAddress& interface : interfaces)
        if (sameNetwork(address->address, interface))
            return TPeerReach::LocalNetwork;
    return TPeerReach::Beyond;
}

qsizetype CompressedFromSize(TCompressScope scope, const QString& peer)
{
    // A caller in process or on loopback is known without reading the interfaces.
    const TPeerReach reach = peer.isEmpty() || IsLoopbackAddress(peer) ? TPeerReach::SameMachine
                                                                       : PeerReachOf(peer, MachineInterfaceAddresses());
    if (reach == TPeerReach::SameMachine
        || (reach == TPeerReach::LocalNetwork && scope == TCompressScope::BeyondLocalNetwork))
        return kCompressNoFrame;
    return kSmallestCompressedRest;
}

}  // namespace zentra
