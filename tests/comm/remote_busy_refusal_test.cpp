// A full server refuses the call of a connection that took a place kept for token holders
// without showing one: the client is told the server is busy — an HTTP refusal with its
// reason, not a success and not an empty answer, whether it shows no token or one the
// server does not know — and a caller with a current token is served in that place. The waits between requests run on a clock the test holds still, so the
// silent peers that fill the server stay while it asks.

#include "comm/command_codec.h"
#include "comm/remote_client.h"
#include "comm/remote_server.h"
#include "comm/remote_service.h"
#include "tests/comm/loopback_peers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <vector>

#include <unistd.h>

using namespace zentra;

namespace {

const QString kHolderToken = QStringLiteral("good-token");

TEST(RemoteBusyRefusal, ATokenlessCallInAPlaceKeptForTokenHoldersIsToldTheServerIsBusy)
{
    std::atomic<int> executed{0};
    TZentraService service{TCommLog{}};
    service.SetTokenCheck([](const QString& token) { return token == kHolderToken; });
    service.SetHandler([&](TCommand&, const TRemoteCall&) -> std::optional<TCommand> {
        ++executed;
        TCommand reply = NewCommand(0);
        AddCommandString(reply, QStringLiteral("ok"));
        return reply;
    });
    TROServer server{service, TCommLog{}};
    TROServerOptions options;
    options.listenAddress = QStringLiteral("127.0.0.1");
    options.maxConnections = 4;  // three places for anyone, one kept for token holders
    const auto still = std::chrono::steady_clock::now();
    options.idleClock = [still] { return still; };
    server.Setup(options);
    const TRemoteEndpoint endpoint{QStringLiteral("127.0.0.1"), server.Port()};

    std::vector<int> silent;
    for (const char* address : {"127.0.31.1", "127.0.32.1", "127.0.33.1"}) {
        silent.push_back(test::connectFrom(address, endpoint.port));
        ASSERT_GE(silent.back(), 0);
    }
    for (int waited = 0; server.OpenConnections() < 3 && waited < 10000; waited += 20)
        usleep(20 * 1000);
    ASSERT_EQ(server.OpenConnections(), 3);

    TCommand command = NewCommand(-1);
    AddCommandString(command, QStringLiteral("hello"));
    const QByteArray request = EncodeCommand(kEncodingStandard1, QStringLiteral("APP"), command, 1, 0);
    // A token the server does not know (lapsed, or made up) earns no kept place either.
    for (const QString& token : {QString(), QStringLiteral("old-token")}) {
        SCOPED_TRACE(token.isEmpty() ? "no token" : "a token the server does not know");
        TROClient stranger(QStringLiteral("stranger"));
        QString refusal;
        QByteArray answered;
        try {
            answered = stranger.Call(endpoint, request, true, 10, token);
        } catch (const ERemoteServiceError& e) {
            refusal = e.message();
        }
        EXPECT_TRUE(answered.isEmpty()) << "a refused call is no success";
        EXPECT_TRUE(
            refusal.contains(QStringLiteral("refused the request: HTTP 503: The server is busy; try again shortly")))
            << refusal.toStdString();
        EXPECT_EQ(executed.load(), 0);
    }

    TROClient member(QStringLiteral("member"));
    const QByteArray reply = member.Call(endpoint, request, true, 10, kHolderToken);
    TCommand decoded;
    int replyFlag = 0, queueFlag = 0;
    DecodeCommand(reply, decoded, replyFlag, queueFlag);
    EXPECT_EQ(GetCommandString(decoded, 2), QStringLiteral("ok"));
    EXPECT_EQ(executed.load(), 1);
    for (const int s : silent)
        ::close(s);
}

}  // namespace
