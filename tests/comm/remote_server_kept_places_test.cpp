// Which answers of the remote service keep their connection open: a connection is counted
// once however many requests it brings, and with very few places none is kept at all, so
// that a new peer always finds one.

#include "comm/command_codec.h"
#include "comm/remote_server.h"
#include "comm/remote_service.h"
#include "tests/comm/http_raw_client.h"

#include <QByteArray>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>

using namespace zentra;

namespace {

const QString kToken = QStringLiteral("good-token");

class RemoteServerKeptPlaces : public ::testing::Test {
protected:
    void SetUp() override
    {
        service = std::make_unique<TZentraService>(TCommLog{});
        service->SetTokenCheck([](const QString& token) { return token == kToken; });
        service->SetHandler([](TCommand&, const TRemoteCall&) -> std::optional<TCommand> {
            TCommand reply = NewCommand(0);
            AddCommandString(reply, QStringLiteral("ok"));
            return reply;
        });
        server = std::make_unique<TROServer>(*service, TCommLog{});
    }

    int start(int maxConnections, int maxPerAddress)
    {
        TROServerOptions options;
        options.listenAddress = QStringLiteral("127.0.0.1");
        options.maxConnections = maxConnections;
        options.maxConnectionsPerAddress = maxPerAddress;
        server->Setup(options);
        return server->Port();
    }

    // One request on the connection; the answer's head, in lower case.
    static std::string ask(test::RawHttpClient& connection)
    {
        TCommand command = NewCommand(-1);
        AddCommandString(command, QStringLiteral("hello"));
        const QByteArray body = EncodeCommand(kEncodingStandard1, QStringLiteral("APP"), command, 1, 0);
        const QByteArray head = "POST /BIN HTTP/1.1\r\nHost: x\r\nX-Zentra-Session: " + kToken.toLatin1()
                                + "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n";
        if (!connection.Send((head + body).toStdString()))
            return {};
        std::string reply = connection.ReadReply(10000);
        reply = reply.substr(0, reply.find("\r\n\r\n"));
        std::transform(reply.begin(), reply.end(), reply.begin(), [](unsigned char c) { return std::tolower(c); });
        return reply;
    }

    std::unique_ptr<TZentraService> service;
    std::unique_ptr<TROServer> server;
};

TEST_F(RemoteServerKeptPlaces, AConnectionIsCountedOnceHoweverManyRequestsItBrings)
{
    // Four places, three of them for kept connections: one connection's requests never
    // use them up.
    test::RawHttpClient connection(start(4, 4));
    ASSERT_TRUE(connection.Connected());
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        const std::string head = ask(connection);
        ASSERT_EQ(head.rfind("http/1.1 200", 0), 0u) << head;
        EXPECT_EQ(head.find("connection: close"), std::string::npos) << head;
    }
}

TEST_F(RemoteServerKeptPlaces, WithASinglePlaceNoConnectionIsKept)
{
    const struct {
        const char* what;
        int maxConnections, maxPerAddress;
    } limits[] = {{"in all", 1, 1}, {"per network", 64, 1}};
    for (const auto& l : limits) {
        SCOPED_TRACE(l.what);
        SetUp();
        test::RawHttpClient connection(start(l.maxConnections, l.maxPerAddress));
        ASSERT_TRUE(connection.Connected());
        const std::string head = ask(connection);
        ASSERT_EQ(head.rfind("http/1.1 200", 0), 0u) << head;
        EXPECT_NE(head.find("connection: close"), std::string::npos) << head;
        EXPECT_TRUE(connection.ClosedByPeer(10000));
    }
}

}  // namespace
