// A network at its bound of connections: a new connection of it is admitted in the place
// of that network's oldest idle kept connection — not another network's, not one serving
// a request — and refused only when the network has no idle kept connection left. The
// waits between requests run on a clock the test holds still, so no connection ends by
// its idle time while the test arranges the others.

#include "comm/command_codec.h"
#include "comm/remote_server.h"
#include "comm/remote_service.h"
#include "tests/comm/loopback_peers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace zentra;

namespace {

const QString kToken = QStringLiteral("good-token");

class RemoteServerNetworkRoom : public ::testing::Test {
protected:
    void SetUp() override
    {
        service.SetTokenCheck([](const QString& token) { return token == kToken; });
        service.SetHandler([this](TCommand& request, const TRemoteCall&) -> std::optional<TCommand> {
            if (GetCommandString(request, 1) == u"hold") {
                std::unique_lock<std::mutex> guard(lock);
                ++holding;
                changed.notify_all();
                changed.wait_for(guard, std::chrono::seconds(60), [this] { return released; });
            }
            TCommand reply = NewCommand(0);
            AddCommandString(reply, QStringLiteral("ok"));
            return reply;
        });
        TROServerOptions options;
        options.listenAddress = QStringLiteral("127.0.0.1");
        options.maxConnectionsPerAddress = 4;  // three of them may be kept
        const auto still = std::chrono::steady_clock::now();
        options.idleClock = [still] { return still; };
        server.Setup(options);
        port = server.Port();
    }

    void TearDown() override
    {
        release();
        server.Stop();
        for (const int s : sockets)
            ::close(s);
    }

    void release()
    {
        std::lock_guard<std::mutex> guard(lock);
        released = true;
        changed.notify_all();
    }

    int connect(const char* address)
    {
        const int s = test::connectFrom(address, port);
        if (s >= 0)
            sockets.push_back(s);
        return s;
    }

    static void send(int s, const char* parameter)
    {
        TCommand command = NewCommand(-1);
        AddCommandString(command, QString::fromLatin1(parameter));
        const QByteArray body = EncodeCommand(kEncodingStandard1, QStringLiteral("APP"), command, 1, 0);
        const QByteArray request = "POST /BIN HTTP/1.1\r\nHost: x\r\nX-Zentra-Session: " + kToken.toLatin1()
                                   + "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
        ASSERT_EQ(::send(s, request.constData(), size_t(request.size()), MSG_NOSIGNAL), request.size());
    }

    // The head of the answer on `s`, its body read and dropped; empty when the connection
    // ends first.
    static std::string answerOn(int s)
    {
        std::string got;
        char buffer[4096];
        std::size_t headEnd = std::string::npos;
        std::size_t length = 0;
        while (headEnd == std::string::npos || got.size() < headEnd + 4 + length) {
            pollfd p{s, POLLIN, 0};
            if (::poll(&p, 1, 10000) != 1)
                return {};
            const ssize_t n = ::recv(s, buffer, sizeof buffer, 0);
            if (n <= 0)
                return {};
            got.append(buffer, std::size_t(n));
            if (headEnd == std::string::npos && (headEnd = got.find("\r\n\r\n")) != std::string::npos) {
                const std::size_t at = got.find("Content-Length: ");
                if (at != std::string::npos && at < headEnd)
                    length = std::stoul(got.substr(at + 16));
            }
        }
        return got.substr(0, headEnd);
    }

    // A connection from `address` that has had one answer and stays open for the next.
    int kept(const char* address)
    {
        const int s = connect(address);
        EXPECT_GE(s, 0);
        send(s, "hello");
        const std::string head = answerOn(s);
        EXPECT_EQ(head.rfind("HTTP/1.1 200", 0), 0u) << head;
        EXPECT_EQ(head.find("Connection: close"), std::string::npos) << head;
        return s;
    }

    bool waitUntilHolding(int count)
    {
        std::unique_lock<std::mutex> guard(lock);
        return changed.wait_for(guard, std::chrono::seconds(20), [&] { return holding >= count; });
    }

    TZentraService service{TCommLog{}};
    TROServer server{service, TCommLog{}};
    int port = 0;
    std::vector<int> sockets;
    std::mutex lock;
    std::condition_variable changed;
    int holding = 0;
    bool released = false;
};

TEST_F(RemoteServerNetworkRoom, ANewConnectionTakesThePlaceOfItsNetworksOldestIdleKeptOne)
{
    // The oldest kept connection of all is another network's.
    const int other = kept("127.0.6.1");
    const int oldest = kept("127.0.5.1");
    const int younger = kept("127.0.5.2");
    // Kept too, but serving a request.
    const int busy = connect("127.0.5.3");
    ASSERT_GE(busy, 0);
    send(busy, "hold");
    ASSERT_TRUE(waitUntilHolding(1));
    // Its fourth: the network is at its bound.
    const int silent = connect("127.0.5.4");
    ASSERT_GE(silent, 0);
    ASSERT_FALSE(test::closedByPeer(silent, 300));

    const int first = connect("127.0.5.5");
    ASSERT_GE(first, 0);
    EXPECT_TRUE(test::closedByPeer(oldest, 5000)) << "the network's oldest idle kept connection made room";
    EXPECT_FALSE(test::closedByPeer(younger, 300)) << "one place is made, not more";
    EXPECT_FALSE(test::closedByPeer(other, 0)) << "another network's connection is not touched";
    EXPECT_FALSE(test::closedByPeer(silent, 0));
    EXPECT_FALSE(test::closedByPeer(first, 0)) << "the new connection is admitted";

    const int second = connect("127.0.5.6");
    ASSERT_GE(second, 0);
    EXPECT_TRUE(test::closedByPeer(younger, 5000));
    EXPECT_FALSE(test::closedByPeer(second, 300));

    // Only the busy connection is kept now: the next one is turned away.
    const int third = connect("127.0.5.7");
    ASSERT_GE(third, 0);
    EXPECT_TRUE(test::closedByPeer(third, 5000));
    EXPECT_FALSE(test::closedByPeer(busy, 0));
    EXPECT_FALSE(test::closedByPeer(other, 0));

    // The busy one answers, and the other network's connection still serves.
    release();
    EXPECT_EQ(answerOn(busy).rfind("HTTP/1.1 200", 0), 0u);
    send(other, "again");
    EXPECT_EQ(answerOn(other).rfind("HTTP/1.1 200", 0), 0u);
}

}  // namespace
