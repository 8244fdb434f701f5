#pragma once
// Whether a sender compresses a "standard1" message. Compressing a page of rows costs the
// server more time than sending it as it is over loopback or a fast local network, and the
// receiver pays again to expand it; every peer reads a stored frame, so the choice is the
// sender's alone, made per message from where its receiver is and how large it is.

#include <QString>

#include <cstdint>
#include <vector>

namespace zentra {

// Which peers get compressed messages: those beyond this machine (the default), or only
// those beyond the networks of this machine's interfaces (an installation on a fast local
// network).
enum class TCompressScope { BeyondMachine, BeyondLocalNetwork };

// Reads the setting's text: "BEYOND_NETWORK" (any letter case) is BeyondLocalNetwork,
// anything else the default.
TCompressScope CompressScopeOf(const QString& setting);

// Whether an address is this machine's loopback ("localhost", 127/8, ::1, 127/8 mapped
// into IPv6): a server listening there is reached from this machine only. An empty
// address is not (it listens on every interface).
bool IsLoopbackAddress(const QString& address);

// Where a peer is, seen from this machine.
enum class TPeerReach { SameMachine, LocalNetwork, Beyond };

// An address of one of this machine's interfaces and its network mask, 16 bytes each
// (IPv4 as IPv4-mapped IPv6, its mask covering the 96 bits in front).
struct TInterfaceAddress {
    std::uint8_t address[16] = {};
    std::uint8_t mask[16] = {};
};

// This machine's interface addresses, read again at most every few seconds.
std::vector<TInterfaceAddress> MachineInterfaceAddresses();

// Where `peer` is (an address as the transport gives it, or a host name; empty for a
// caller in this process): on this machine when it is empty, "localhost", a loopback
// address or one of the interfaces' addresses; on the local network when it lies inside
// an interface's network; beyond otherwise, also for any other name.
TPeerReach PeerReachOf(const QString& peer, const std::vector<TInterfaceAddress>& interfaces);

// Rests shorter than this travel stored: a message of a few hundred bytes fits one packet
// either way, so compressing it only costs the time to do it.
inline constexpr qsizetype kSmallestCompressedRest = 1024;

// From which size of its rest a message to `peer` is compressed (EncodeCommand's
// `compressFrom`): never to a peer on this machine, nor to one on the local network when
// the scope says so; from kSmallestCompressedRest on to the others.
qsizetype CompressedFromSize(TCompressScope scope, const QString& peer);

}  // namespace zentra
