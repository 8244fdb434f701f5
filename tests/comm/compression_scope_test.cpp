// Which receivers get compressed messages: where a peer is, seen from this machine, and
// from which size a message to it is compressed.

#include "comm/command_codec.h"
#include "comm/compression_scope.h"
#include "tests/comm/loopback_peers.h"

#include <arpa/inet.h>

#include <gtest/gtest.h>

#include <cstring>
#include <optional>

using namespace zentra;

namespace {

TInterfaceAddress interfaceOf(const char* address, int prefixBits)
{
    TInterfaceAddress result;
    in_addr v4{};
    int offset = 0;
    if (::inet_pton(AF_INET, address, &v4) == 1) {
        result.address[10] = result.address[11] = 0xFF;
        std::memcpy(result.address + 12, &v4, 4);
        offset = 96;
    } else {
        EXPECT_EQ(::inet_pton(AF_INET6, address, result.address), 1) << address;
    }
    // Bits run from the highest of each byte, and they are or-ed in, so the mask has to start as
    // zeros.
    for (int bit = 0; bit < offset + prefixBits; ++bit)
        result.mask[bit / 8] |= std::uint8_t(0x80 >> (bit % 8));
    return result;
}

QString textOf(const std::uint8_t* address)
{
    char text[INET6_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET6, address, text, sizeof text);
    return QString::fromLatin1(text);
}

TEST(CompressionScope, PeersAreOnThisMachineOnItsNetworksOrBeyond)
{
    const std::vector<TInterfaceAddress> interfaces = {interfaceOf("127.0.0.1", 8), interfaceOf("192.168.1.10", 24),
                                                       interfaceOf("10.0.0.5", 8), interfaceOf("2001:db8:1:2::5", 64)};
    const struct {
        const char* peer;
        TPeerReach reach;
    } cases[] = {
        {"", TPeerReach::SameMachine},  // a caller in this process
        {"127.0.0.1", TPeerReach::SameMachine},
        {"127.9.8.7", TPeerReach::SameMachine},
        {"::1", TPeerReach::SameMachine},
        {"::ffff:127.0.0.1", TPeerReach::SameMachine},
        {"LocalHost", TPeerReach::SameMachine},
        {"192.168.1.10", TPeerReach::SameMachine},
        {"::ffff:192.168.1.10", TPeerReach::SameMachine},
        {"2001:db8:1:2::5", TPeerReach::SameMachine},
        {"192.168.1.77", TPeerReach::LocalNetwork},
        {"::ffff:192.168.1.77", TPeerReach::LocalNetwork},
        {"10.200.3.4", TPeerReach::LocalNetwork},
        {"2001:db8:1:2::99", TPeerReach::LocalNetwork},
        {"192.168.2.10", TPeerReach::Beyond},
        {"2001:db8:1:3::5", TPeerReach::Beyond},
        {"8.8.8.8", TPeerReach::Beyond},
        {"example.org", TPeerReach::Beyond},
        {"not an address", TPeerReach::Beyond},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PeerReachOf(QString::fromLatin1(c.peer), interfaces), c.reach) << c.peer;
    // An interface without a mask is no network: only its own address is this machine.
    TInterfaceAddress unmasked = interfaceOf("172.16.0.1", 0);
    // A prefix of 0 still leaves the 96 leading bits set for an IPv4 address, so the mask is
    // cleared by hand.
    std::memset(unmasked.mask, 0, sizeof unmasked.mask);
    EXPECT_EQ(PeerReachOf(QStringLiteral("172.16.0.1"), {unmasked}), TPeerReach::SameMachine);
    EXPECT_EQ(PeerReachOf(QStringLiteral("172.16.0.2"), {unmasked}), TPeerReach::Beyond);
}

TEST(CompressionScope, TheSettingNamesTheLocalNetworkOrKeepsTheDefault)
{
    EXPECT_EQ(CompressScopeOf(QStringLiteral(" beyond_network ")), TCompressScope::BeyondLocalNetwork);
    for (const char* other : {"", "BEYOND_MACHINE", "YES", "network"})
        EXPECT_EQ(CompressScopeOf(QString::fromLatin1(other)), TCompressScope::BeyondMachine) << other;
}

// An address on the network of one of this machine's interfaces that is not its own; none
// when the machine has no IPv4 interface beyond loopback with room on its network.
std::optional<QString> neighbourAddress()
{
    for (const TInterfaceAddress& interface : MachineInterfaceAddresses()) {
        const bool v4 = interface.address[10] == 0xFF && interface.address[11] == 0xFF;
        // Passed over are loopback, a mask of all 32 bits, which leaves no second address, and a
        // mask with no bits in its first IPv4 byte.
        if (!v4 || interface.address[12] == 127 || interface.mask[15] == 0xFF || interface.mask[12] == 0)
            continue;
        TInterfaceAddress neighbour = interface;
        neighbour.address[15] ^= 1;  // inside a network of at least four addresses
        if (PeerReachOf(textOf(neighbour.address), MachineInterfaceAddresses()) == TPeerReach::LocalNetwork)
            return textOf(neighbour.address);
    }
    return std::nullopt;
}

TEST(CompressionScope, MessagesToThisMachineAreStoredAndSmallOnesToOthersToo)
{
    for (const TCompressScope scope : {TCompressScope::BeyondMachine, TCompressScope::BeyondLocalNetwork})
        for (const char* peer : {"", "127.0.0.1", "::1", "localhost"})
            EXPECT_EQ(CompressedFromSize(scope, QString::fromLatin1(peer)), kCompressNoFrame) << peer;
    // Stands before the skip below, so it is checked also on a machine without a network.
    EXPECT_EQ(CompressedFromSize(TCompressScope::BeyondLocalNetwork, test::FarAddress()), kSmallestCompressedRest);

    const std::optional<QString> neighbour = neighbourAddress();
    if (!neighbour)
        GTEST_SKIP() << "this machine has no IPv4 network beyond loopback";
    // A neighbour is where the two scopes part: beyond the machine but not beyond the local
    // network.
    EXPECT_EQ(CompressedFromSize(TCompressScope::BeyondMachine, *neighbour), kSmallestCompressedRest);
    EXPECT_EQ(CompressedFromSize(TCompressScope::BeyondLocalNetwork, *neighbour), kCompressNoFrame);
}

TEST(CompressionScope, AStandard1RestBelowTheSizeGivenIsStoredAndReadsBack)
{
    const auto encoded = [](qsizetype restSize, qsizetype compressFrom) {
        TCommand command = NewCommand(-1);
        // The row is 19 bytes long, so 600 gives 32 rows or 608 bytes and 5000 gives 264 rows or
        // 5016 bytes; the repetition makes it compress well.
        const QByteArray text = QByteArray("row 1;Item;12_ds_5;").repeated(restSize / 19 + 1);
        AddCommandBytes(command, text.constData(), qint32(text.size()));
        return EncodeCommand(kEncodingStandard1, QStringLiteral("APP"), command, 1, 0, compressFrom);
    };
    // Both sizes meet the same limit with opposite results: 600 stays below
    // kSmallestCompressedRest and 5000 reaches it.
    const struct {
        qsizetype restSize;
        qsizetype compressFrom;
        bool stored;
    } cases[] = {
        {600, kCompressEveryFrame, false},
        {600, kSmallestCompressedRest, true},
        {5000, kSmallestCompressedRest, false},
        {5000, kCompressNoFrame, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.restSize << " bytes, compressed from " << c.compressFrom);
        const QByteArray message = encoded(c.restSize, c.compressFrom);
        const QByteArray plain = encoded(c.restSize, kCompressNoFrame);
        // Four zero bytes at offset 50 are taken as the sign of a stored rest.
        EXPECT_EQ(message.mid(50, 4) == QByteArray(4, '\0'), c.stored);
        if (!c.stored) {
            EXPECT_LT(message.size(), plain.size() / 2);
        }
        TCommand decoded;
        int reply = 0, queue = 0;
        // The decoder gets no hint whether the rest was compressed; it has to tell from the
        // message itself. The reply starts at 0, so the 1 expected below has to come from the
        // message.
        DecodeCommand(message, decoded, reply, queue);
        EXPECT_EQ(decoded.payload, QByteArray("row 1;Item;12_ds_5;").repeated(c.restSize / 19 + 1));
        EXPECT_EQ(reply, 1);
    }
}

}  // namespace
