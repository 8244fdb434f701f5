// The remote service under the attacks of anonymous peers on loopback: bodies beyond the
// limit however they are framed, compressed messages that expand beyond the limits, idle
// and trickling connections, floods of malformed requests. After each the server still
// answers a good request, and where the attackers still hold their connections it answers
// before anything of theirs runs out: what is shown is the order of events, not how fast
// the machine is.

#include "comm/command_codec.h"
#include "comm/remote_client.h"
#include "comm/remote_server.h"
#include "comm/remote_service.h"
#include "tests/comm/http_raw_client.h"
#include "tests/comm/loopback_peers.h"

#include <QRandomGenerator>
#include <QStringList>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace zentra;
using namespace std::chrono_literals;

namespace {

const QString kGoodToken = QStringLiteral("good-token");

TCommand commandOf(const QByteArray& parameter)
{
    TCommand command = NewCommand(-1);
    AddCommandBytes(command, parameter.constData(), qint32(parameter.size()));
    return command;
}

QByteArray encoded(const QString& encoding, const QByteArray& parameter)
{
    TCommand command = commandOf(parameter);
    return EncodeCommand(encoding, QStringLiteral("APP"), command, 1, 0);
}

QByteArray chunked(const QByteArray& body)
{
    QByteArray out;
    for (qsizetype at = 0; at < body.size(); at += 8192) {
        const QByteArray piece = body.mid(at, 8192);
        out += QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n";
    }
    return out + "0\r\n\r\n";
}

// Waits up to `ms` for `reached`; whether it was. The ceilings are generous: each wait ends on
// its event, a loaded machine only takes longer to get there.
template <typename Condition>
bool within(int ms, Condition reached)
{
    for (int waited = 0; !reached() && waited < ms; waited += 20)
        std::this_thread::sleep_for(20ms);
    return reached();
}

// How many of `sockets` the server has closed by now.
int closedOf(const std::vector<int>& sockets)
{
    int closed = 0;
    for (const int s : sockets)
        closed += test::closedByPeer(s, 0) ? 1 : 0;
    return closed;
}

class RemoteServerBoundsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TCommLog log;
        log.writeTrace = [this](const QString& line) {
            std::lock_guard<std::mutex> guard(lock);
            traces << line;
        };
        log.logException = [this](const std::exception&, const QString&) { ++exceptions; };
        service = std::make_unique<TZentraService>(log);
        service->SetTokenCheck([](const QString& token) { return token == kGoodToken; });
        service->SetHandler([this](TCommand&, const TRemoteCall& call) -> std::optional<TCommand> {
            ++executed;
            {
                std::lock_guard<std::mutex> guard(lock);
                peerPorts.push_back(call.peerPort);
            }
            TCommand reply = NewCommand(0);
            AddCommandString(reply, QStringLiteral("ok"));
            return reply;
        });
        server = std::make_unique<TROServer>(*service, log);
    }

    void start(TROServerOptions options = {})
    {
        options.listenAddress = QStringLiteral("127.0.0.1");
        server->Setup(options);
        endpoint = {QStringLiteral("127.0.0.1"), server->Port()};
    }

    // One good request from 127.0.0.1: whether it was answered. Its client waits longer than
    // any attacker's connection may last.
    bool goodRequest()
    {
        TROClient client(QStringLiteral("good"));
        return !client.Call(endpoint, encoded(kEncodingStandard1, "hello"), true, 60, kGoodToken).isEmpty();
    }

    std::mutex lock;
    QStringList traces;
    std::atomic<int> exceptions{0};
    std::atomic<int> executed{0};
    // The client port of each executed request: one port, one connection.
    std::vector<int> peerPorts;
    std::unique_ptr<TZentraService> service;
    std::unique_ptr<TROServer> server;
    TRemoteEndpoint endpoint;
};

TEST_F(RemoteServerBoundsTest, BodiesBeyondTheLimitAreRefusedHoweverTheyAreFramed)
{
    TROServerOptions options;
    options.maxRequestBytes = 512 * 1024;
    options.maxLoginRequestBytes = 64 * 1024;
    options.requestTimeoutSeconds = 5;
    start(options);
    // Well-formed commands, executed if they were read whole.
    const QByteArray twice = encoded(kEncodingStandard0, QByteArray(1024 * 1024, 'x'));
    const QByteArray quarter = encoded(kEncodingStandard0, QByteArray(128 * 1024, 'x'));
    const QByteArray token = "X-Zentra-Session: " + kGoodToken.toLatin1() + "\r\n";
    const auto stated = [](const QByteArray& body) {
        return "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
    };
    const struct {
        const char* name;
        QByteArray request;
    } cases[] = {
        {"chunked",
         "POST /BIN HTTP/1.1\r\nHost: x\r\n" + token + "Transfer-Encoding: chunked\r\n\r\n" + chunked(twice)},
        {"no length, to the end of the connection",
         "POST /BIN HTTP/1.1\r\nHost: x\r\n" + token + "Connection: close\r\n\r\n" + twice},
        {"stated length", "POST /BIN HTTP/1.1\r\nHost: x\r\n" + token + stated(twice)},
        {"beyond the login's limit, without a token", "POST /BIN HTTP/1.1\r\nHost: x\r\n" + stated(quarter)},
        {"beyond the login's limit, with a token the server does not know",
         "POST /BIN HTTP/1.1\r\nHost: x\r\nX-Zentra-Session: old-token\r\n" + stated(quarter)},
        {"beyond the login's limit, chunked, without a token",
         "POST /BIN HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n" + chunked(quarter)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray answer = test::rawExchange(endpoint.port, c.request);
        EXPECT_FALSE(answer.startsWith("HTTP/1.1 200")) << answer.left(200).toStdString();
    }
    EXPECT_EQ(executed.load(), 0);
    // Within the limits the same bodies are served.
    const QByteArray served = test::rawExchange(endpoint.port, "POST /BIN HTTP/1.1\r\nHost: x\r\n" + token
                                                                   + "Connection: close\r\n" + stated(quarter));
    EXPECT_TRUE(served.startsWith("HTTP/1.1 200")) << served.left(200).toStdString();
    EXPECT_EQ(executed.load(), 1);
    EXPECT_TRUE(goodRequest());
}

// A command whose encoding is exactly `size` bytes.
QByteArray encodedOfSize(qsizetype size)
{
    QByteArray body;
    for (qsizetype fill = size, tries = 0; tries < 8 && body.size() != size; ++tries) {
        body = encoded(kEncodingStandard0, QByteArray(fill, 'x'));
        fill += size - body.size();
    }
    return body;
}

// Each body limit holds at its edge: exactly the limit is served, one byte more is refused
// unread; for a token's holder (stated or chunked) and for a login alike.
TEST_F(RemoteServerBoundsTest, ABodyOfExactlyTheLimitIsServedAndOneByteMoreIsRefused)
{
    TROServerOptions options;
    options.maxRequestBytes = 256 * 1024;
    options.maxLoginRequestBytes = 32 * 1024;
    options.requestTimeoutSeconds = 5;
    start(options);
    const QByteArray token = "X-Zentra-Session: " + kGoodToken.toLatin1() + "\r\n";
    const struct {
        const char* name;
        QByteArray header;
        qsizetype limit;
        bool chunk;
    } cases[] = {
        {"a token's holder, stated length", token, options.maxRequestBytes, false},
        {"a token's holder, chunked", token, options.maxRequestBytes, true},
        {"a login, stated length", "", options.maxLoginRequestBytes, false},
        {"a login, chunked", "", options.maxLoginRequestBytes, true},
    };
    for (const auto& c : cases)
        for (const qsizetype extra : {0, 1}) {
            SCOPED_TRACE(std::string(c.name) + (extra ? ", one byte past the limit" : ", at the limit"));
            const QByteArray body = encodedOfSize(c.limit + extra);
            ASSERT_EQ(body.size(), c.limit + extra);
            const int before = executed.load();
            const QByteArray framed = c.chunk
                                          ? "Transfer-Encoding: chunked\r\n\r\n" + chunked(body)
                                          : "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
            const QByteArray answer = test::rawExchange(endpoint.port, "POST /BIN HTTP/1.1\r\nHost: x\r\n" + c.header
                                                                           + "Connection: close\r\n" + framed);
            EXPECT_TRUE(answer.startsWith(extra ? "HTTP/1.1 413" : "HTTP/1.1 200")) << answer.left(200).toStdString();
            EXPECT_EQ(executed.load(), before + (extra ? 0 : 1));
        }
    EXPECT_TRUE(goodRequest());
}

// A login is held to the smaller of the two limits: a login limit set above the request
// limit lets no login bring more than a session's request may.
TEST_F(RemoteServerBoundsTest, ALoginLimitAboveTheRequestLimitIsHeldToIt)
{
    TROServerOptions options;
    options.maxRequestBytes = 32 * 1024;
    options.maxLoginRequestBytes = 256 * 1024;
    options.requestTimeoutSeconds = 5;
    start(options);
    for (const qsizetype extra : {0, 1}) {
        SCOPED_TRACE(extra ? "one byte past the request limit" : "at the request limit");
        const QByteArray body = encodedOfSize(options.maxRequestBytes + extra);
        const int before = executed.load();
        const QByteArray answer =
            test::rawExchange(endpoint.port, "POST /BIN HTTP/1.1\r\nHost: x\r\nConnection: close\r\nContent-Length: "
                                                 + QByteArray::number(body.size()) + "\r\n\r\n" + body);
        EXPECT_TRUE(answer.startsWith(extra ? "HTTP/1.1 413" : "HTTP/1.1 200")) << answer.left(200).toStdString();
        EXPECT_EQ(executed.load(), before + (extra ? 0 : 1));
    }
}

// A request's bytes, head and body together, are bounded at exactly its budget (the
// request limit and room for the head): a request of exactly that many bytes is served;
// one byte more is refused, whether the bytes past the budget are read in the same piece
// as its last allowed ones or not; and a body without a stated length that runs on past
// the budget is refused, never taken as ended at the budget.
TEST_F(RemoteServerBoundsTest, ARequestsHeadAndBodyTogetherAreBoundedAtExactlyItsBudget)
{
    TROServerOptions options;
    // Not a multiple of the server's reads, so the budget ends within one of them.
    options.maxRequestBytes = 256 * 1024 + 1000;
    options.requestTimeoutSeconds = 10;
    start(options);
    const qsizetype budget = options.maxRequestBytes + 64 * 1024;
    // A head of more than the room kept for heads, so the body stays within the request
    // limit while head and body together reach the budget.
    QByteArray padding;
    for (int i = 0; padding.size() < 72 * 1024; ++i)
        padding += "X-Pad-" + QByteArray::number(i) + ": " + QByteArray(1000, 'p') + "\r\n";
    const QByteArray start = "POST /BIN HTTP/1.1\r\nHost: x\r\nX-Zentra-Session: " + kGoodToken.toLatin1()
                             + "\r\nConnection: close\r\n" + padding;
    const struct {
        const char* name;
        bool stated;
        qsizetype total;   // the request's bytes: head and body
        QByteArray after;  // bytes sent after the request, on the same connection
        bool served;
    } cases[] = {
        {"stated length, exactly the budget", true, budget, "", true},
        {"stated length, one byte past the budget", true, budget + 1, "", false},
        {"no stated length, its body running on past the budget", false, budget, QByteArray(4096, 'x'), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto headOf = [&](qsizetype bodySize) {
            return start + (c.stated ? "Content-Length: " + QByteArray::number(bodySize) + "\r\n" : QByteArray())
                   + "\r\n";
        };
        qsizetype bodySize = c.total - headOf(c.total).size();
        bodySize = c.total - headOf(bodySize).size();
        const QByteArray body = encodedOfSize(bodySize);
        const QByteArray request = headOf(body.size()) + body;
        ASSERT_EQ(request.size(), c.total);
        ASSERT_LE(body.size(), options.maxRequestBytes);
        const int before = executed.load();
        const QByteArray answer = test::rawExchange(endpoint.port, request + c.after);
        EXPECT_EQ(answer.startsWith("HTTP/1.1 200"), c.served) << answer.left(200).toStdString();
        EXPECT_EQ(executed.load(), before + (c.served ? 1 : 0));
    }
    EXPECT_TRUE(goodRequest());
}

// A stated length the library takes as beyond its own limit (a negative one reads as a
// huge size) is told as a body too large, and the connection ends.
TEST_F(RemoteServerBoundsTest, AStatedLengthThatIsNoSizeIsRefusedAsTooLarge)
{
    TROServerOptions options;
    options.requestTimeoutSeconds = 1;
    start(options);
    test::RawHttpClient peer(endpoint.port);
    ASSERT_TRUE(peer.Connected());
    ASSERT_TRUE(peer.Send("POST /BIN HTTP/1.1\r\nHost: x\r\nX-Zentra-Session: " + kGoodToken.toStdString()
                          + "\r\nContent-Length: -1\r\n\r\nsome bytes"));
    const std::string reply = peer.ReadReply(20000);
    EXPECT_EQ(reply.rfind("HTTP/1.1 413", 0), 0u) << reply.substr(0, 200);
    EXPECT_NE(reply.find("Request body exceeds"), std::string::npos) << reply;
    EXPECT_TRUE(peer.ClosedByPeer(20000));
    EXPECT_EQ(executed.load(), 0);
    EXPECT_TRUE(goodRequest());
}

// A refused body's bytes are never read as a request: after the refusal the connection
// ends, so a request hidden in a body refused unread, in the rest of a chunked body cut at
// the limit, behind header lines beyond the request's bytes or behind chunk framing that
// breaks is never run, and the peer reads nothing after the refusal.
TEST_F(RemoteServerBoundsTest, TheBytesOfARefusedBodyAreNeverReadAsTheNextRequest)
{
    TROServerOptions options;
    options.maxRequestBytes = 256 * 1024;
    options.maxLoginRequestBytes = 16 * 1024;
    options.requestTimeoutSeconds = 5;
    start(options);
    const QByteArray hidden = encoded(kEncodingStandard0, "hidden");
    const QByteArray inner = "POST /BIN HTTP/1.1\r\nHost: x\r\nX-Zentra-Session: " + kGoodToken.toLatin1()
                             + "\r\nContent-Length: " + QByteArray::number(hidden.size()) + "\r\n\r\n" + hidden;
    const QByteArray loginBody = QByteArray(int(options.maxLoginRequestBytes) + 1, 'x');
    QByteArray flood;
    for (int i = 0; flood.size() < options.maxRequestBytes + 128 * 1024; ++i)
        flood += "X-Pad-" + QByteArray::number(i) + ": " + QByteArray(1000, 'p') + "\r\n";
    const struct {
        const char* name;
        QByteArray request;
        const char* status;
    } cases[] = {
        {"a stated length beyond the login's limit, the body a request",
         "POST /BIN HTTP/1.1\r\nHost: x\r\nContent-Length: " + QByteArray::number(options.maxLoginRequestBytes + 1)
             + "\r\n\r\n" + inner,
         "HTTP/1.1 413"},
        {"a chunked body cut at the login's limit, a request after its last chunk",
         "POST /BIN HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n" + chunked(loginBody) + inner,
         "HTTP/1.1 413"},
        {"header lines beyond the request's bytes, a request after them",
         "POST /BIN HTTP/1.1\r\nHost: x\r\n" + flood + "\r\n" + inner, "HTTP/1.1 400"},
        {"chunk framing that breaks, a request after it",
         "POST /BIN HTTP/1.1\r\nHost: x\r\nX-Zentra-Session: " + kGoodToken.toLatin1()
             + "\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n" + inner,
         "HTTP/1.1 400"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::RawHttpClient peer(endpoint.port);
        ASSERT_TRUE(peer.Connected());
        ASSERT_TRUE(peer.Send(c.request.toStdString()));
        const std::string reply = peer.ReadReply(20000);
        EXPECT_EQ(reply.rfind(c.status, 0), 0u) << reply.substr(0, 200);
        const std::string after = peer.ReadUntilClosed(20000);
        EXPECT_EQ(after, "") << "the connection went on after the refusal";
        EXPECT_TRUE(peer.ClosedByPeer(0));
    }
    EXPECT_EQ(executed.load(), 0);
    EXPECT_TRUE(goodRequest());
}

// Requests the service does not take are answered with the reason in words: a path
// nothing is served at, the SOAP path, and a body beyond the limit on a path whose body
// the library reads itself.
TEST_F(RemoteServerBoundsTest, RequestsBesideTheServiceAreAnsweredWithTheirReason)
{
    TROServerOptions options;
    options.maxRequestBytes = 64 * 1024;
    options.requestTimeoutSeconds = 5;
    start(options);
    const QByteArray beyond(int(options.maxRequestBytes) + 1, 'x');
    const struct {
        const char* name;
        QByteArray request;
        const char* status;
        const char* text;
    } cases[] = {
        {"a path nothing is served at", "GET /nothing HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", "HTTP/1.1 404",
         "Nothing is served at /nothing"},
        {"the SOAP path", "POST /SOAP HTTP/1.1\r\nHost: x\r\nConnection: close\r\nContent-Length: 2\r\n\r\nhi",
         "HTTP/1.1 501", "SOAP messages are not served; post the command bytes to /BIN"},
        {"a body beyond the limit on the SOAP path",
         "POST /SOAP HTTP/1.1\r\nHost: x\r\nConnection: close\r\nContent-Length: " + QByteArray::number(beyond.size())
             + "\r\n\r\n" + beyond,
         "HTTP/1.1 413", "Request body exceeds 65536 bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray answer = test::rawExchange(endpoint.port, c.request);
        EXPECT_TRUE(answer.startsWith(c.status)) << answer.left(200).toStdString();
        EXPECT_TRUE(answer.endsWith(c.text)) << answer.toStdString();
    }
    EXPECT_EQ(executed.load(), 0);
}

// Header lines count against a request's bytes as its body does: a request whose many
// short header lines together pass the limit is cut before it runs.
TEST_F(RemoteServerBoundsTest, HeaderLinesBeyondTheRequestsBytesAreCutBeforeItRuns)
{
    TROServerOptions options;
    options.maxRequestBytes = 64 * 1024;
    options.requestTimeoutSeconds = 10;
    start(options);
    QByteArray lines;
    for (int i = 0; lines.size() < 1024 * 1024; ++i)
        lines += "X-Pad-" + QByteArray::number(i) + ": " + QByteArray(1000, 'p') + "\r\n";
    const QByteArray body = encoded(kEncodingStandard0, "hello");
    const QByteArray answer = test::rawExchange(
        endpoint.port, "POST /BIN HTTP/1.1\r\nHost: x\r\nX-Zentra-Session: " + kGoodToken.toLatin1() + "\r\n" + lines
                           + "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body);
    EXPECT_FALSE(answer.startsWith("HTTP/1.1 200")) << answer.left(200).toStdString();
    EXPECT_EQ(executed.load(), 0);
    EXPECT_TRUE(goodRequest());
}

TEST_F(RemoteServerBoundsTest, CompressedMessagesExpandOnlyWithinTheLimitOfTheirSender)
{
    TMessageLimits limits;
    limits.maxMessageBytes = 1024 * 1024;
    limits.maxLoginMessageBytes = 64 * 1024;
    service->SetLimits(limits);
    // A few kilobytes on the wire, far more once expanded.
    const QByteArray small = encoded(kEncodingStandard1, QByteArray(512 * 1024, 'z'));
    const QByteArray large = encoded(kEncodingStandard1, QByteArray(4 * 1024 * 1024, 'z'));
    ASSERT_LT(large.size(), 64 * 1024);
    const struct {
        const char* name;
        QByteArray message;
        QString token;
        bool executes;
    } cases[] = {
        {"within the limit, with a token", small, kGoodToken, true},
        {"beyond the login limit, without a token", small, QString(), false},
        {"beyond the login limit, with a lapsed token", small, QStringLiteral("old-token"), false},
        {"beyond the limit, with a token", large, kGoodToken, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        executed = 0;
        TRemoteCall call;
        call.sessionToken = c.token;
        call.peerAddress = QStringLiteral("127.0.0.9");
        const TZentraService::Answer answer = service->Send(c.message, call);
        EXPECT_EQ(executed.load(), c.executes ? 1 : 0);
        EXPECT_EQ(answer.refusal.isEmpty(), c.executes) << answer.refusal.toStdString();
    }
}

TEST_F(RemoteServerBoundsTest, MalformedRequestsCostAShortTraceLineAtMostAFewTimesAMinute)
{
    for (int i = 0; i < 50; ++i) {
        TRemoteCall call;
        call.peerAddress = QStringLiteral("127.0.0.9");
        EXPECT_FALSE(service->Send("         1109999999999", call).refusal.isEmpty());
    }
    EXPECT_EQ(exceptions.load(), 0) << "no exception entry, no stack";
    std::lock_guard<std::mutex> guard(lock);
    ASSERT_FALSE(traces.isEmpty());
    EXPECT_LE(traces.size(), 10);
    EXPECT_TRUE(traces.first().contains(QStringLiteral("127.0.0.9"))) << traces.first().toStdString();
    EXPECT_LT(traces.first().size(), 300);
}

TEST_F(RemoteServerBoundsTest, IdleAndTricklingConnectionsDoNotDelayGoodRequests)
{
    start();
    // 200 connections that never send, from one network; 32 that send a byte now and
    // then, from another.
    std::vector<int> idle, trickling;
    for (int i = 0; i < 200; ++i)
        if (const int s = test::connectFrom("127.0.2.2", endpoint.port); s >= 0)
            idle.push_back(s);
    for (int i = 0; i < 32; ++i)
        if (const int s = test::connectFrom("127.0.3.3", endpoint.port); s >= 0)
            trickling.push_back(s);
    ASSERT_GT(idle.size(), 150u);
    ASSERT_EQ(trickling.size(), 32u);
    std::atomic<bool> stop{false};
    std::thread trickle([&] {
        const QByteArray head = "POST /BIN HTTP/1.1\r\nHost: x\r\nContent-Length: 100\r\n\r\n";
        for (int step = 0; step < 100 && !stop.load(); ++step) {
            for (const int s : trickling)
                ::send(s, head.constData() + (step % head.size()), 1, MSG_NOSIGNAL | MSG_DONTWAIT);
            std::this_thread::sleep_for(100ms);
        }
    });
    // The server has taken in its share of tricklers and closed the rest (well within the
    // request time of 20 s that would cut the ones it holds).
    const int heldTricklers = TROServerOptions().maxConnectionsPerAddress;
    EXPECT_TRUE(within(10000, [&] { return int(trickling.size()) - closedOf(trickling) <= heldTricklers; }))
        << "the tricklers beyond one network's share were not closed";
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(goodRequest()) << "request " << i;
    // Served while every trickler the server took in still held its place: a server whose
    // threads they kept would have answered only once its request time (20 s) cut one.
    EXPECT_EQ(int(trickling.size()) - closedOf(trickling), heldTricklers)
        << "the good requests waited for a trickler to be cut";
    stop = true;
    trickle.join();
    EXPECT_TRUE(
        within(10000, [&] { return closedOf(idle) >= int(idle.size()) - TROServerOptions().maxConnectionsPerAddress; }))
        << "one network holds no more than its share of connections: " << closedOf(idle) << " of " << idle.size()
        << " closed";
    for (const int s : idle)
        ::close(s);
    for (const int s : trickling)
        ::close(s);
}

TEST_F(RemoteServerBoundsTest, ARequestMustArriveWholeWithinTheRequestTime)
{
    TROServerOptions options;
    options.requestTimeoutSeconds = 2;
    options.keepAliveIdleSeconds = 1;
    start(options);
    const QByteArray head = "POST /BIN HTTP/1.1\r\nHost: x\r\nContent-Length: 100\r\n\r\n";
    // A body shorter than its length, a byte at a time, and nothing at all.
    const int shortBody = test::connectFrom("127.0.0.4", endpoint.port);
    const int trickler = test::connectFrom("127.0.0.5", endpoint.port);
    const int silent = test::connectFrom("127.0.0.6", endpoint.port);
    ASSERT_GE(shortBody, 0);
    ASSERT_GE(trickler, 0);
    ASSERT_GE(silent, 0);
    ::send(shortBody, (head + "0000000010").constData(), size_t(head.size() + 10), MSG_NOSIGNAL);
    // A byte every 100 ms for up to ten times the request time: a server that waited from
    // byte to byte rather than for the whole request would never cut it.
    bool trickleClosed = false;
    for (int step = 0; step < 200 && !trickleClosed; ++step) {
        ::send(trickler, head.constData() + (step % head.size()), 1, MSG_NOSIGNAL);
        trickleClosed = test::closedByPeer(trickler, 100);
    }
    EXPECT_TRUE(trickleClosed) << "a byte now and then does not keep a connection";
    EXPECT_TRUE(test::closedByPeer(shortBody, 20000));
    EXPECT_TRUE(test::closedByPeer(silent, 20000));
    for (const int s : {shortBody, trickler, silent})
        ::close(s);
    EXPECT_EQ(executed.load(), 0);
    EXPECT_TRUE(goodRequest());
}

// A token holder's large body on a slow or busy link takes longer than the request time
// and still arrives, as long as it keeps coming at the minimum pace; one that trickles
// below the pace is cut as a whole request would be.
TEST_F(RemoteServerBoundsTest, ATokenHoldersBodyHasTimeWhileItKeepsComing)
{
    TROServerOptions options;
    // Two seconds: the pauses between the pieces below stay well inside it however busy
    // the machine, as a pause as long as the request time cuts the body.
    options.requestTimeoutSeconds = 2;
    options.minBodyBytesPerSecond = 16 * 1024;  // each piece of 64 KiB below earns 4 s
    start(options);
    QByteArray noise(400 * 1024, Qt::Uninitialized);
    QRandomGenerator(11).fillRange(reinterpret_cast<quint32*>(noise.data()), noise.size() / 4);
    const QByteArray body = encoded(kEncodingStandard1, noise);
    const QByteArray head =
        "POST /BIN HTTP/1.1\r\nHost: x\r\nX-Zentra-Session: " + kGoodToken.toLatin1() + "\r\nContent-Length: ";

    const int paced = test::connectFrom("127.0.0.7", endpoint.port);
    ASSERT_GE(paced, 0);
    const QByteArray request = head + QByteArray::number(body.size()) + "\r\n\r\n" + body;
    const auto started = std::chrono::steady_clock::now();
    for (qsizetype at = 0; at < request.size(); at += 64 * 1024) {
        if (at > 0)
            std::this_thread::sleep_for(500ms);
        const QByteArray piece = request.mid(at, 64 * 1024);
        ASSERT_EQ(::send(paced, piece.constData(), size_t(piece.size()), MSG_NOSIGNAL), piece.size());
    }
    EXPECT_GT(std::chrono::steady_clock::now() - started, 2500ms) << "longer than the request time";
    QByteArray answer;
    for (int waited = 0; waited < 30000 && !answer.contains("\r\n\r\n"); waited += 50) {
        pollfd ready{paced, POLLIN, 0};
        char buffer[4096];
        if (::poll(&ready, 1, 50) > 0) {
            const ssize_t n = ::recv(paced, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            answer.append(buffer, n);
        }
    }
    EXPECT_TRUE(answer.startsWith("HTTP/1.1 200")) << answer.left(200).toStdString();
    EXPECT_EQ(executed.load(), 1);
    ::close(paced);

    const int trickler = test::connectFrom("127.0.0.8", endpoint.port);
    ASSERT_GE(trickler, 0);
    const QByteArray trickledHead = head + "100000\r\n\r\n";
    ::send(trickler, trickledHead.constData(), size_t(trickledHead.size()), MSG_NOSIGNAL);
    bool cut = false;
    for (int step = 0; step < 100 && !cut; ++step) {  // about 10 s, ten times the request time
        ::send(trickler, "x", 1, MSG_NOSIGNAL);
        cut = test::closedByPeer(trickler, 100);
    }
    EXPECT_TRUE(cut) << "a byte now and then keeps no token holder's connection";
    ::close(trickler);
    EXPECT_EQ(executed.load(), 1);
}

// The time a body's bytes earned is no licence to stop: a token holder's upload that
// stalls is cut within about the request time, long before its earned time is over.
TEST_F(RemoteServerBoundsTest, ATokenHoldersBodyThatStopsIsCutThoughItsBytesEarnedTime)
{
    TROServerOptions options;
    options.requestTimeoutSeconds = 1;
    options.minBodyBytesPerSecond = 1024;  // the first 64 KiB earn 64 s
    start(options);
    const QByteArray head = "POST /BIN HTTP/1.1\r\nHost: x\r\nX-Zentra-Session: " + kGoodToken.toLatin1()
                            + "\r\nContent-Length: 400000\r\n\r\n";
    const int stalled = test::connectFrom("127.0.0.9", endpoint.port);
    ASSERT_GE(stalled, 0);
    const QByteArray request = head + QByteArray(64 * 1024, 'x');
    ASSERT_EQ(::send(stalled, request.constData(), size_t(request.size()), MSG_NOSIGNAL), request.size());
    // The ceiling is generous for a busy machine, and still a third of the earned time.
    EXPECT_TRUE(test::closedByPeer(stalled, 20000)) << "a stalled upload keeps its connection";
    ::close(stalled);
    EXPECT_EQ(executed.load(), 0);
    EXPECT_TRUE(goodRequest());
}

TEST_F(RemoteServerBoundsTest, ConnectionsAreBoundedPerNetworkAndInAll)
{
    TROServerOptions options;
    options.maxConnections = 6;
    options.maxConnectionsPerAddress = 3;
    start(options);
    // Peers that begin a request and go no further (silent ones would soon be closed once
    // the server is half full). Five addresses of one network count as one peer.
    const auto begin = [&](const char* address) {
        const int s = test::connectFrom(address, endpoint.port);
        ::send(s, "P", 1, MSG_NOSIGNAL);
        return s;
    };
    std::vector<int> first;
    for (const char* address : {"127.0.7.1", "127.0.7.2", "127.0.7.3", "127.0.7.4", "127.0.7.5"})
        first.push_back(begin(address));
    EXPECT_TRUE(within(10000, [&] { return closedOf(first) == 2 && server->OpenConnections() == 3; }))
        << "three of one network are served, the others turned away: " << closedOf(first) << " closed, "
        << server->OpenConnections() << " open";
    // Three of another network fill the server: the last of them is on probation in the
    // place kept for token holders.
    std::vector<int> second;
    for (int i = 0; i < 3; ++i)
        second.push_back(begin("127.0.8.8"));
    EXPECT_TRUE(within(10000, [&] { return server->OpenConnections() == 6; })) << "six in all";
    EXPECT_EQ(closedOf(second), 0);
    // A seventh peer gets that place, which the peer on probation never showed a token for;
    // the others keep theirs.
    const int seventh = begin("127.0.9.9");
    EXPECT_TRUE(within(10000, [&] { return closedOf(second) == 1; })) << closedOf(second);
    EXPECT_FALSE(test::closedByPeer(seventh, 0));
    EXPECT_EQ(closedOf(first), 2);
    EXPECT_EQ(server->OpenConnections(), 6);
    ::close(seventh);
    for (const int s : first)
        ::close(s);
    for (const int s : second)
        ::close(s);
    EXPECT_TRUE(goodRequest());
}

// Waits up to `ms` for the server's open connections to reach `count` (or fewer, with
// atMost).
bool openConnectionsReach(const TROServer& server, int count, int ms, bool atMost = false)
{
    return within(ms, [&] {
        const int open = server.OpenConnections();
        return atMost ? open <= count : open == count;
    });
}

TEST_F(RemoteServerBoundsTest, AKeptConnectionEndsAfterItsIdleTimeAndAClosingPeersAtOnce)
{
    const QByteArray body = encoded(kEncodingStandard1, "hello");
    const QByteArray head = "POST /BIN HTTP/1.1\r\nHost: x\r\nX-Zentra-Session: " + kGoodToken.toLatin1()
                            + "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n";
    const struct {
        const char* name;
        QByteArray connectionHeader;
        bool kept;
    } cases[] = {
        {"a peer that asks to close", "Connection: close\r\n", false},
        {"a peer that keeps its connection", "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A closing peer's connection meets a server whose idle clock stands still: only its
        // request to close can end it. A kept one waits its idle time of a second.
        server->Stop();
        TROServerOptions options;
        options.keepAliveIdleSeconds = 1;
        if (!c.kept) {
            const auto still = std::chrono::steady_clock::now();
            options.idleClock = [still] { return still; };
        }
        start(options);
        const auto started = std::chrono::steady_clock::now();
        // Read until the server closes, or 5 s pass without a byte.
        const QByteArray answer = test::rawExchange(endpoint.port, head + c.connectionHeader + "\r\n" + body);
        const auto open = std::chrono::steady_clock::now() - started;
        ASSERT_TRUE(answer.startsWith("HTTP/1.1 200")) << answer.left(200).toStdString();
        EXPECT_EQ(answer.toLower().contains("connection: close"), !c.kept) << answer.left(300).toStdString();
        EXPECT_LT(open, 4s) << "closed by the server, not left open";
        if (c.kept) {
            EXPECT_GE(open, 800ms) << "a kept connection waits its idle time";
        }
    }
    EXPECT_EQ(executed.load(), 2);
}

// One connection serves 1000 requests: the 999th answer keeps it, the 1000th says
// "Connection: close" and the server ends it, so no peer holds a connection for ever.
TEST_F(RemoteServerBoundsTest, AKeptConnectionServesExactlyItsMostRequestsThenCloses)
{
    start();
    const QByteArray body = encoded(kEncodingStandard1, "hello");
    const std::string request = ("POST /BIN HTTP/1.1\r\nHost: x\r\nX-Zentra-Session: " + kGoodToken.toLatin1()
                                 + "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body)
                                    .toStdString();
    test::RawHttpClient client(endpoint.port);
    ASSERT_TRUE(client.Connected());
    const auto closes = [](const std::string& reply) {
        return QByteArray::fromStdString(reply).toLower().contains("connection: close");
    };
    for (int n = 1; n < 1000; ++n) {
        ASSERT_TRUE(client.Send(request)) << "request " << n;
        const std::string reply = client.ReadReply(10000);
        ASSERT_EQ(reply.rfind("HTTP/1.1 200", 0), 0u) << "request " << n << ": " << reply.substr(0, 200);
        ASSERT_FALSE(closes(reply)) << "request " << n << " ended the connection";
    }
    ASSERT_TRUE(client.Send(request));
    const std::string last = client.ReadReply(10000);
    EXPECT_EQ(last.rfind("HTTP/1.1 200", 0), 0u) << last.substr(0, 200);
    EXPECT_TRUE(closes(last)) << last.substr(0, 300);
    EXPECT_TRUE(client.ClosedByPeer(10000));
    EXPECT_EQ(executed.load(), 1000);
    EXPECT_EQ(std::set<int>(peerPorts.begin(), peerPorts.end()).size(), 1u) << "all on one connection";
}

TEST_F(RemoteServerBoundsTest, KeptConnectionsLeaveRoomForNewPeers)
{
    TROServerOptions options;
    options.maxConnections = 8;
    options.maxConnectionsPerAddress = 8;
    // The idle clock stands still: no kept connection runs out of its wait however long the
    // test takes, so only a newcomer's need can end one.
    const auto still = std::chrono::steady_clock::now();
    options.idleClock = [still] { return still; };
    start(options);
    // Seven clients of one address call once each and stay: six connections are kept, the
    // seventh answer says "Connection: close".
    std::vector<std::unique_ptr<TROClient>> clients;
    for (int i = 0; i < 7; ++i) {
        clients.push_back(std::make_unique<TROClient>(QString::number(i)));
        EXPECT_FALSE(clients.back()->Call(endpoint, encoded(kEncodingStandard1, "hi"), true, 30, kGoodToken).isEmpty());
    }
    EXPECT_TRUE(openConnectionsReach(*server, 6, 10000)) << server->OpenConnections();
    EXPECT_TRUE(goodRequest()) << "a new client is served beside the kept connections";
    EXPECT_GE(server->OpenConnections(), 6) << "no kept connection had to end for it";
    // Peers that fill the server one after the other (each once the one before is counted
    // and the server has room again): each time the server is full a kept connection gives
    // its place up, so six fillers get in where only two places were never kept.
    std::vector<int> fillers;
    for (const char* address : {"127.0.0.2", "127.0.0.3", "127.0.0.4", "127.0.0.5", "127.0.0.6", "127.0.0.7"}) {
        ASSERT_TRUE(openConnectionsReach(*server, 7, 10000, true)) << "a kept connection made room";
        fillers.push_back(test::connectFrom(address, endpoint.port));
        ASSERT_GE(fillers.back(), 0);
        ::send(fillers.back(), "P", 1, MSG_NOSIGNAL);  // a request begins: the filler is no silent peer
        std::this_thread::sleep_for(100ms);            // admitted and counted
    }
    ASSERT_TRUE(openConnectionsReach(*server, 7, 10000, true));
    EXPECT_EQ(closedOf(fillers), 0) << "every filler was admitted";
    EXPECT_TRUE(goodRequest());
    EXPECT_EQ(closedOf(fillers), 0) << "served while the fillers' requests still held their places";
    for (const int s : fillers)
        ::close(s);
    ASSERT_TRUE(openConnectionsReach(*server, 2, 10000, true));
    // The clients whose kept connections the server closed call again on new ones.
    for (auto& client : clients)
        EXPECT_FALSE(client->Call(endpoint, encoded(kEncodingStandard1, "again"), true, 30, kGoodToken).isEmpty());
}

TEST_F(RemoteServerBoundsTest, AClientWhoseKeptConnectionTheServerClosedCallsOnANewOne)
{
    TROServerOptions options;
    options.maxConnections = 2;
    start(options);
    TROClient client(QStringLiteral("kept"));
    const QByteArray request = encoded(kEncodingStandard1, "hello");
    client.Call(endpoint, request, true, 30, kGoodToken);
    // A second peer fills the server: the kept connection ends at once, well within the
    // client's own idle time, so the client's next call finds it closed.
    const int filler = test::connectFrom("127.0.0.2", endpoint.port);
    ASSERT_GE(filler, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(kClientIdleCloseMs / 2));
    EXPECT_TRUE(openConnectionsReach(*server, 1, 10000)) << "only the filler is left";
    EXPECT_FALSE(client.Call(endpoint, request, true, 30, kGoodToken).isEmpty());
    ::close(filler);
    std::lock_guard<std::mutex> guard(lock);
    ASSERT_EQ(peerPorts.size(), 2u);
    EXPECT_NE(peerPorts[0], peerPorts[1]);
}

TEST_F(RemoteServerBoundsTest, AClientUsesItsConnectionAgainOnlyWhileItIsFresh)
{
    start();
    const QByteArray request = encoded(kEncodingStandard1, "hello");
    TROClientPool pool(2);
    {
        TROClientPool::Lease client = pool.Acquire(endpoint);
        for (int i = 0; i < 3; ++i)
            client->Call(endpoint, request, true, 30, kGoodToken);
        std::this_thread::sleep_for(std::chrono::milliseconds(kClientIdleCloseMs + 100));
        client->Call(endpoint, request, true, 30, kGoodToken);
    }
    {
        std::lock_guard<std::mutex> guard(lock);
        ASSERT_EQ(peerPorts.size(), 4u);
        EXPECT_EQ(peerPorts[0], peerPorts[1]);
        EXPECT_EQ(peerPorts[1], peerPorts[2]) << "calls that follow each other share one connection";
        EXPECT_NE(peerPorts[2], peerPorts[3]) << "an idle connection is not used again";
    }
    EXPECT_TRUE(openConnectionsReach(*server, 1, 10000)) << "the connection left idle was closed";
    // The pool closes the idle connections of its free clients whenever a client is taken.
    std::this_thread::sleep_for(std::chrono::milliseconds(kClientIdleCloseMs + 100));
    TROClientPool::Lease other = pool.Acquire();
    EXPECT_TRUE(openConnectionsReach(*server, 0, 10000)) << server->OpenConnections();
}

namespace {

// One request read whole from a raw connection: its head, then the body its length names.
bool readRequest(int fd)
{
    std::string got;
    char buffer[4096];
    std::size_t headEnd = std::string::npos;
    while ((headEnd = got.find("\r\n\r\n")) == std::string::npos) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            return false;
        got.append(buffer, std::size_t(n));
    }
    std::size_t length = 0;
    const std::size_t at = got.find("Content-Length: ");
    if (at != std::string::npos && at < headEnd)
        length = std::stoul(got.substr(at + 16));
    while (got.size() < headEnd + 4 + length) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            return false;
        got.append(buffer, std::size_t(n));
    }
    return true;
}

void answer(int fd, const std::string& body)
{
    const std::string reply = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size())
                              + "\r\nConnection: keep-alive\r\n\r\n" + body;
    ASSERT_EQ(::send(fd, reply.data(), reply.size(), MSG_NOSIGNAL), ssize_t(reply.size()));
}

}  // namespace

// A full server gives up an idle kept connection; when it does so just as the client's next
// request goes out on it, it closes without reading the request: the client sends it again
// on a new connection instead of failing the call.
TEST(RemoteClientKeptConnection, ARequestTheServerClosedUnreadGoesOutAgainOnANewConnection)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 4), 0);
    socklen_t size = sizeof address;
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size), 0);
    std::atomic<int> connections{0};
    std::thread server([&] {
        const int first = ::accept(listener, nullptr, nullptr);
        ++connections;
        if (readRequest(first))
            answer(first, "first");
        char byte = 0;
        ::recv(first, &byte, 1, MSG_PEEK);  // the next request starts to arrive: give up unread
        ::close(first);
        pollfd waiting{listener, POLLIN, 0};
        if (::poll(&waiting, 1, 5000) != 1)
            return;  // the client never came back
        const int second = ::accept(listener, nullptr, nullptr);
        ++connections;
        if (readRequest(second))
            answer(second, "second");
        ::close(second);
    });
    TRemoteEndpoint endpoint;
    endpoint.host = QStringLiteral("127.0.0.1");
    endpoint.port = ntohs(address.sin_port);
    TROClient client(QStringLiteral("kept"));
    EXPECT_EQ(client.Call(endpoint, "one", true, 10, QString()), "first");
    QByteArray again;
    EXPECT_NO_THROW(again = client.Call(endpoint, "two", true, 10, QString()));
    EXPECT_EQ(again, "second");
    server.join();
    ::close(listener);
    EXPECT_EQ(connections, 2);
}

namespace {

// Sends `bytes` of body as a length-stated or a chunked reply; stops when the client hangs up.
void answerWithBody(int fd, qint64 bytes, bool chunked)
{
    std::string head = "HTTP/1.1 200 OK\r\nConnection: close\r\n";
    head += chunked ? std::string("Transfer-Encoding: chunked\r\n\r\n")
                    : "Content-Length: " + std::to_string(bytes) + "\r\n\r\n";
    const auto sendAll = [fd](const std::string& data) {
        for (std::size_t sent = 0; sent < data.size();) {
            const ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            sent += std::size_t(n);
        }
        return true;
    };
    if (!sendAll(head))
        return;
    const std::string piece(1 << 20, 'r');
    for (qint64 left = bytes; left > 0;) {
        const std::size_t now = std::size_t(std::min<qint64>(left, qint64(piece.size())));
        std::string chunk = chunked ? QByteArray::number(qulonglong(now), 16).toStdString() + "\r\n" : std::string();
        chunk.append(piece, 0, now);
        if (chunked)
            chunk += "\r\n";
        if (!sendAll(chunk))
            return;
        left -= qint64(now);
    }
    if (chunked)
        sendAll("0\r\n\r\n");
}

}  // namespace

// A reply of exactly kMaxReplyBytes reaches the caller whole, however it is framed; one byte
// more is refused with the bound named, and the next call still gets its answer.
TEST(RemoteClientReplyBound, AReplyOfTheMostBytesArrivesWholeAndOneByteMoreIsRefused)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 4), 0);
    socklen_t size = sizeof address;
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size), 0);
    const struct {
        qint64 bytes;
        bool chunked;
    } cases[] = {
        {kMaxReplyBytes, false},
        {kMaxReplyBytes + 1, false},
        {kMaxReplyBytes, true},
        {kMaxReplyBytes + 1, true},
        {5, false},  // after the refusals, an ordinary answer
    };
    std::thread server([&] {
        for (const auto& c : cases) {
            pollfd waiting{listener, POLLIN, 0};
            if (::poll(&waiting, 1, 30000) != 1)
                return;  // the client gave up
            const int fd = ::accept(listener, nullptr, nullptr);
            if (readRequest(fd))
                answerWithBody(fd, c.bytes, c.chunked);
            ::close(fd);
        }
    });
    TRemoteEndpoint endpoint;
    endpoint.host = QStringLiteral("127.0.0.1");
    endpoint.port = ntohs(address.sin_port);
    TROClient client(QStringLiteral("bound"));
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bytes << (c.chunked ? " bytes chunked" : " bytes with their length"));
        if (c.bytes <= kMaxReplyBytes) {
            QByteArray reply;
            EXPECT_NO_THROW(reply = client.Call(endpoint, "ask", true, 60, QString()));
            EXPECT_EQ(reply.size(), c.bytes);
            EXPECT_TRUE(reply.size() > 0 && reply.back() == 'r');
            continue;
        }
        try {
            client.Call(endpoint, "ask", true, 60, QString());
            ADD_FAILURE() << "a reply past the bound was taken";
        } catch (const ERemoteServiceError& e) {
            EXPECT_TRUE(e.message().endsWith(u"the reply exceeds 67108864 bytes")) << e.message().toStdString();
        }
    }
    server.join();
    ::close(listener);
}

// Peers of five networks that keep as many silent connections open as the server lets
// them, opening a new one whenever one is closed: they want more places than the server
// has. Every request of a client with a session token is still served, and no silent
// connection stays long: the busy server's limit is a second, its idle time a minute, and
// the attack lasts at least ten seconds, so a stay of six seconds can only mean the idle
// time was applied.
TEST_F(RemoteServerBoundsTest, SilentPeersThatReconnectDoNotKeepOutClientsWithAToken)
{
    TROServerOptions options;
    options.keepAliveIdleSeconds = 60;
    start(options);
    std::atomic<bool> stop{false};
    std::atomic<long> longestSilentMs{0};
    const auto noteStay = [&](std::chrono::steady_clock::time_point since) {
        const long stayed = long(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - since).count());
        long longest = longestSilentMs.load();
        while (stayed > longest && !longestSilentMs.compare_exchange_weak(longest, stayed)) {
        }
    };
    std::vector<std::thread> attackers;
    for (const char* address : {"127.0.21.1", "127.0.22.1", "127.0.23.1", "127.0.24.1", "127.0.25.1"}) {
        attackers.emplace_back([&, address] {
            struct Held {
                int socket = -1;
                std::chrono::steady_clock::time_point since;
            };
            std::vector<Held> held(20);
            while (!stop.load()) {
                for (Held& h : held) {
                    if (h.socket < 0) {
                        h.socket = test::connectFrom(address, endpoint.port);
                        h.since = std::chrono::steady_clock::now();
                        continue;
                    }
                    pollfd p{h.socket, POLLIN, 0};
                    if (::poll(&p, 1, 0) <= 0)
                        continue;
                    noteStay(h.since);  // closed by the server: how long it was let stay
                    ::close(h.socket);
                    h.socket = -1;
                }
                std::this_thread::sleep_for(5ms);
            }
            // Those still open stayed at least this long.
            for (const Held& h : held)
                if (h.socket >= 0) {
                    noteStay(h.since);
                    ::close(h.socket);
                }
        });
    }
    EXPECT_TRUE(within(10000, [&] { return server->OpenConnections() == options.maxConnections; }))
        << "the server is full";
    int served = 0;
    for (int i = 0; i < 25; ++i) {
        TROClient client(QStringLiteral("real"));
        try {
            served +=
                client.Call(endpoint, encoded(kEncodingStandard1, "real"), true, 10, kGoodToken).isEmpty() ? 0 : 1;
        } catch (const std::exception&) {
        }
        std::this_thread::sleep_for(400ms);
    }
    stop = true;
    for (std::thread& attacker : attackers)
        attacker.join();
    EXPECT_EQ(served, 25);
    EXPECT_LT(longestSilentMs.load(), 6000) << "a silent connection is closed within a second or two";
}

TEST(RemoteServerAddressTest, PeersAreCountedByTheirNetwork)
{
    const struct {
        const char* address;
        const char* network;
    } cases[] = {
        {"192.168.1.7", "192.168.1"},
        {"192.168.1.200", "192.168.1"},
        {"::ffff:192.168.1.9", "192.168.1"},
        {"2001:db8:1:2:aaaa::1", "2001:0db8:0001:0002::/64"},
        {"2001:db8:1:2:bbbb::9", "2001:0db8:0001:0002::/64"},
        {"2001:db8:1:3::1", "2001:0db8:0001:0003::/64"},
        {"not an address", "not an address"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AddressNetwork(c.address), c.network) << c.address;
}

TEST(RemoteServerAddressTest, LoopbackAddressesAreKnown)
{
    for (const char* address : {"127.0.0.1", "127.3.4.5", "::1", "localhost"})
        EXPECT_TRUE(IsLoopbackAddress(QString::fromLatin1(address))) << address;
    for (const char* address : {"0.0.0.0", "10.0.0.1", "::", "example.org", ""})
        EXPECT_FALSE(IsLoopbackAddress(QString::fromLatin1(address))) << address;
}

}  // namespace
