// The remote service end to end on loopback: an HTTP server and pooled clients in one process.

#include "comm/command_codec.h"
#include "comm/remote_client.h"
#include "comm/remote_server.h"
#include "comm/remote_service.h"
#include "comm/remote_service_host.h"
#include "comm/send_command.h"
#include "platform/base/codepage.h"
#include "tests/comm/loopback_peers.h"

#include <QList>
#include <QRandomGenerator>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <iostream>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

using namespace zentra;
using namespace std::chrono_literals;

namespace {

// Drives commands through the whole remote path: a command is encoded, sent by a pooled client to
// a loopback HTTP server, run by a handler the test installs, and its reply decoded and compared.
// The main fixture's handler echoes the request and records the call it saw, under a lock shared
// with the test thread. Tests needing other server limits stop the server and start it again,
// which also refreshes the endpoint the clients use. Further tests cover the client alone, the
// pool's growth, TLS, in-process execution and the host that joins service, server and pool.
TCommand commandOf(const QList<QByteArray>& parameters)
{
    // A command begun with -1 holds no parameter yet, so the first one added is number 1. A reply
    // begun with NewCommand(0) already holds one, so the echo of {"x"} has "ok" at 2 and "x" at 3.
    TCommand command = NewCommand(-1);
    for (const QByteArray& p : parameters)
        AddCommandBytes(command, p.constData(), qint32(p.size()));
    return command;
}

// Parameters are numbered from 1 to count inclusive. They are read as bytes, not text, so zero
// bytes and bytes above 127 compare exactly.
QList<QByteArray> parametersOf(const TCommand& command)
{
    QList<QByteArray> result;
    for (qint32 i = 1; i <= command.count; ++i)
        result << GetCommandBytes(command, i);
    return result;
}

// Collects what the service logs, so a test can see that a failure was written down.
struct LogSink {
    // Lines may come from a server thread and from the test's own thread, so both adding and
    // reading take this lock.
    std::mutex lock;
    QStringList lines;
    // Both callbacks keep a pointer to this sink, so it has to outlive whatever was given the log.
    TCommLog log()
    {
        TCommLog l;
        l.writeTrace = [this](const QString& line) { add(line); };
        l.logException = [this](const std::exception& e, const QString& where) {
            // The project's own exceptions carry their text as a QString, taken as it is; for
            // others what() is read in the local 8-bit encoding. An entry reads "where: message",
            // such as "SendCommand: Remote service ...".
            const auto* own = dynamic_cast<const Exception*>(&e);
            add(where + QStringLiteral(": ") + (own ? own->message() : QString::fromLocal8Bit(e.what())));
        };
        return l;
    }
    void add(const QString& line)
    {
        std::lock_guard<std::mutex> guard(lock);
        lines << line;
    }
    // A single entry comes back without a line break. A test can therefore compare the result with
    // one expected trace, and a second entry would make that comparison fail.
    QString all()
    {
        std::lock_guard<std::mutex> guard(lock);
        return lines.join(u'\n');
    }
};

class RemoteServiceTest : public ::testing::Test {
protected:
    // The server runs before each test body begins. Tests that need another handler replace it on
    // the running service, without a restart.
    void SetUp() override
    {
        service.SetMainApplicationName(QStringLiteral("MAIN"));
        // Echo: the reply carries "ok" and every request parameter back.
        service.SetHandler([this](TCommand& request, const TRemoteCall& call) -> std::optional<TCommand> {
            {
                // Held only while the call is recorded; the reply is built after the inner block
                // ends, so echoing megabytes does not hold up a reader.
                std::lock_guard<std::mutex> guard(seenLock);
                seen = call;
                // Building each text from its characters and size gives the record its own buffer,
                // shared with nothing on the server's side.
                for (QString* text : {&seen.sessionToken, &seen.peerAddress, &seen.encodingType, &seen.applicationName})
                    *text = QString(text->constData(), text->size());
                ++executed;
            }
            TCommand reply = NewCommand(0);
            AddCommandString(reply, QStringLiteral("ok"));
            for (const QByteArray& p : parametersOf(request))
                AddCommandBytes(reply, p.constData(), qint32(p.size()));
            return reply;
        });
        start({});
    }

    // Forces loopback and port 0, whatever the caller set, so that the system picks a free port.
    // The port is known only after Setup, hence the endpoint is filled in last. A running server
    // refuses a second Setup, so a test with its own options calls Stop first.
    void start(TROServerOptions options)
    {
        options.listenAddress = QStringLiteral("127.0.0.1");
        options.port = 0;
        server.Setup(options);
        endpoint = {QStringLiteral("127.0.0.1"), server.Port()};
    }

    // Sends `command` encoded as `encoding` and decodes the reply into a new command.
    std::optional<TCommand> roundTrip(TCommand command, const QString& encoding, int replyFlag = 1,
                                      const QString& token = {}, int timeout = 10)
    {
        const QByteArray request = EncodeCommand(encoding, QStringLiteral("APP"), command, replyFlag, 0);
        // The lease gives the client back when it goes out of scope, also when Call throws; tests
        // check this with BusyCount.
        TROClientPool::Lease client = pool.Acquire(endpoint);
        const QByteArray reply = client->Call(endpoint, request, replyFlag == 1, timeout, token);
        // An empty reply is not an error: it is what a sender gets with reply flag 0 or from a
        // closing service. A refusal or a timeout arrives as ERemoteServiceError instead and
        // passes through to the test.
        if (reply.isEmpty())
            return std::nullopt;
        TCommand decoded;
        int flag = 0;
        int queue = 0;
        DecodeCommand(reply, decoded, flag, queue);
        return decoded;
    }

    // Posts the bytes unencoded, so a test can send a body no encoder would produce. When the call
    // succeeds the result is empty, and a check for "HTTP 400" in it then fails.
    QString refusalOf(const QByteArray& body, int timeout = 10)
    {
        try {
            pool.Acquire(endpoint)->Call(endpoint, body, true, timeout);
        } catch (const ERemoteServiceError& e) {
            return e.message();
        }
        return {};
    }

    // Declared ahead of the service, pool and server because members are destroyed in reverse
    // order: their log callbacks point here until they are gone.
    LogSink sink;
    // The handler runs on a server thread; the reply reaches the test over a socket, an
    // ordering the thread sanitizer cannot see, so the test reads these under the lock too,
    // and takes deep copies: the reference counts of shared texts live in Qt's own code,
    // which the sanitizer does not see either.
    TRemoteCall seenCall()
    {
        const auto deep = [](const QString& text) { return QString(text.constData(), text.size()); };
        std::lock_guard<std::mutex> guard(seenLock);
        TRemoteCall copy = seen;
        for (QString* text : {&copy.sessionToken, &copy.peerAddress, &copy.encodingType, &copy.applicationName})
            *text = deep(*text);
        return copy;
    }
    // The counter is changed on a server thread, so it is read under the same lock as the recorded
    // call.
    int executedCount()
    {
        std::lock_guard<std::mutex> guard(seenLock);
        return executed;
    }

    // The handler stored in the service writes this group of members through the fixture, so they
    // too come before the service and outlive it.
    std::mutex seenLock;
    TRemoteCall seen;
    int executed = 0;
    TZentraService service{sink.log()};
    TROClientPool pool{2, sink.log()};
    // Last of the three, so it is destroyed first, while the service it refers to still exists.
    TROServer server{service, sink.log()};
    TRemoteEndpoint endpoint;
};

TEST_F(RemoteServiceTest, EachEncodingRoundTripsAndTheReplyKeepsTheRequestEncoding)
{
    // Values that break careless text handling: one with a leading zero byte, kept by the explicit
    // length 4, one in Greek code page 1253, an empty one in the middle and one of 300 bytes.
    const QList<QByteArray> parameters = {"agent_execute", QByteArray("\0a\x01\xff", 4),
                                          cp1253::encode(QStringLiteral("Καλημέρα")), QByteArray(),
                                          QByteArray(300, 'x')};
    for (const QString& encoding : {kEncodingUntyped, kEncodingStandard0, kEncodingStandard1}) {
        SCOPED_TRACE(encoding.toStdString());
        const std::optional<TCommand> reply = roundTrip(commandOf(parameters), encoding);
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->encodingType, encoding);
        EXPECT_EQ(GetCommandString(*reply, 2), QStringLiteral("ok"));
        // Skips the leading parameter and "ok". Five parameters sent come back as seven, and the
        // last five must match in order, the empty one included.
        EXPECT_EQ(parametersOf(*reply).mid(2), parameters);
        EXPECT_EQ(seenCall().encodingType, encoding);
        EXPECT_EQ(seenCall().replyFlag, 1);
        // The application name is checked only for the two standard encodings; the untyped one is
        // left out of this expectation.
        if (encoding != kEncodingUntyped) {
            EXPECT_EQ(seenCall().applicationName, QStringLiteral("APP"));
            EXPECT_EQ(reply->applicationName, QStringLiteral("APP"));
        }
    }
}

TEST_F(RemoteServiceTest, LargeMessagesRoundTrip)
{
    // Megabytes in both directions take a loaded machine longer than the request time a
    // server grants by default: what is tested here is that they arrive whole.
    server.Stop();
    TROServerOptions options;
    options.requestTimeoutSeconds = 120;
    start(options);
    // The fixed seed makes the noise the same on each run, so a failure can be repeated.
    QRandomGenerator random(42);
    auto noiseOf = [&](qsizetype size) {
        QByteArray noise(size, '\0');
        // fillRange counts 32-bit words, hence the division: 256 KiB is 65,536 words. A size that
        // is not a multiple of four would leave its last bytes zero.
        random.fillRange(reinterpret_cast<quint32*>(noise.data()), size / 4);
        return noise;
    };
    // "standard1" compresses both ways, so its message stays moderate; "standard0" carries
    // the bulk as it is.
    const struct {
        QString encoding;
        QByteArray noise;
        QByteArray text;
    } cases[] = {
        {kEncodingStandard1, noiseOf(256 * 1024), QByteArray("SELECT * FROM OV_AGENT;").repeated(20000)},
        {kEncodingStandard0, noiseOf(12 * 1024 * 1024), QByteArray("SELECT * FROM OV_AGENT;").repeated(200000)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.encoding.toStdString());
        const auto started = std::chrono::steady_clock::now();
        // The client is given 60 s, as the default of 10 s in roundTrip could end the larger case
        // early. That case carries 12,582,912 bytes of noise and 4,600,000 of text, and the echo
        // brings them all back.
        const std::optional<TCommand> reply = roundTrip(commandOf({c.noise, c.text}), c.encoding, 1, {}, 60);
        std::cout
            << c.encoding.toStdString() << " round trip of " << (c.noise.size() + c.text.size()) << " bytes: "
            << std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count()
            << " ms\n";
        ASSERT_TRUE(reply);
        // The leading parameter, "ok", the noise and the text.
        ASSERT_EQ(reply->count, 4);
        // Compared inside EXPECT_TRUE so that a mismatch does not print megabytes of bytes into
        // the test's output.
        EXPECT_TRUE(GetCommandBytes(*reply, 3) == c.noise);
        EXPECT_TRUE(GetCommandBytes(*reply, 4) == c.text);
    }
}

// Enabled once the "standard1" compressor bounds its output: today NRV2B writes past the
// frame buffer for incompressible input of about 1.2 MB and more (the heap is corrupted).
TEST_F(RemoteServiceTest, IncompressibleMegabytesTravelAsStandard1)
{
    QByteArray noise(3 * 1024 * 1024, '\0');
    QRandomGenerator(7).fillRange(reinterpret_cast<quint32*>(noise.data()), noise.size() / 4);
    const std::optional<TCommand> reply = roundTrip(commandOf({noise}), kEncodingStandard1, 1, {}, 60);
    ASSERT_TRUE(reply);
    EXPECT_TRUE(GetCommandBytes(*reply, 3) == noise);
}

TEST_F(RemoteServiceTest, RepliesToThisMachineTravelStoredAndToOthersCompressed)
{
    // About 58,000 bytes of one repeated row, which any working compression shrinks far below the
    // quarter demanded further down.
    const QByteArray rows = QByteArray("1;IT-1;Προϊόν 1;1_ds_5;").repeated(2000);
    TCommand command = commandOf({rows});
    const QByteArray request = EncodeCommand(kEncodingStandard1, QStringLiteral("APP"), command, 1, 0);
    // Takes four zero bytes at offset 50 of the encoded reply as the mark of a stored frame. A
    // reply too short to hold them yields fewer than four bytes and does not count as stored.
    const auto frameIsStored = [](const QByteArray& reply) { return reply.mid(50, 4) == QByteArray(4, '\0'); };
    const auto echoed = [](const QByteArray& reply) {
        TCommand decoded;
        int flag = 0, queue = 0;
        DecodeCommand(reply, decoded, flag, queue);
        return GetCommandBytes(decoded, 3);
    };

    // Called on the client directly, since roundTrip would return the decoded command and hide the
    // frame that is examined here.
    const QByteArray overLoopback = pool.Acquire(endpoint)->Call(endpoint, request, true, 10, {});
    EXPECT_TRUE(frameIsStored(overLoopback));
    EXPECT_EQ(echoed(overLoopback), rows);

    // A peer beyond this machine gets the same reply compressed, whatever the setting.
    for (const TCompressScope scope : {TCompressScope::BeyondMachine, TCompressScope::BeyondLocalNetwork}) {
        service.SetReplyCompression(QStringLiteral("app"), scope);
        // A client on loopback cannot show a distant address, so the call is handed to the service
        // directly with the peer address filled in.
        TRemoteCall far;
        far.peerAddress = test::FarAddress();
        const QByteArray farReply = service.Send(request, far).reply.Bytes();
        EXPECT_FALSE(frameIsStored(farReply));
        EXPECT_LT(farReply.size(), rows.size() / 4);
        EXPECT_EQ(echoed(farReply), rows);
    }
}

TEST_F(RemoteServiceTest, TokenAndPeerReachTheHandler)
{
    ASSERT_TRUE(roundTrip(commandOf({"x"}), kEncodingStandard1, 1, QStringLiteral("tok-9f2Ab_0")));
    EXPECT_EQ(seenCall().sessionToken, QStringLiteral("tok-9f2Ab_0"));
    EXPECT_EQ(seenCall().peerAddress, QStringLiteral("127.0.0.1"));
    EXPECT_GT(seenCall().peerPort, 0);

    // The pool hands out the same idle client again, so this also shows that the token of the
    // previous call does not stick to it.
    ASSERT_TRUE(roundTrip(commandOf({"x"}), kEncodingStandard1));
    EXPECT_TRUE(seenCall().sessionToken.isEmpty()) << "no token sent, none received";

    // A token that could end the header line never leaves the client.
    EXPECT_THROW(roundTrip(commandOf({"x"}), kEncodingStandard1, 1, QStringLiteral("a\r\nX-Evil: 1")),
                 ERemoteServiceError);
}

TEST_F(RemoteServiceTest, FailingExecutionAnswersErrorWithTheReasonNeverOk)
{
    // Replaces the echo handler. The exception has to be caught on the server's side and turned
    // into a reply: the client sees a normal answer whose second parameter is "error" and whose
    // third is the message.
    service.SetHandler([](TCommand&, const TRemoteCall&) -> std::optional<TCommand> {
        throw Exception(QStringLiteral("table OV_USER is locked"));
    });
    const std::optional<TCommand> reply = roundTrip(commandOf({"agent_execute"}), kEncodingStandard1);
    ASSERT_TRUE(reply);
    EXPECT_EQ(GetCommandString(*reply, 2), QStringLiteral("error"));
    EXPECT_EQ(GetCommandString(*reply, 3), QStringLiteral("table OV_USER is locked"));
    EXPECT_TRUE(sink.all().contains(QStringLiteral("table OV_USER is locked"))) << "the failure is logged";

    // A sender that wants no reply gets none, failure or not.
    EXPECT_FALSE(roundTrip(commandOf({"agent_execute"}), kEncodingStandard1, 0));

    // Without an executor at all, the answer is an error too.
    service.SetHandler({});
    // A service with an empty handler still answers with a decodable command, so the sender can
    // tell this from silence.
    const std::optional<TCommand> unserved = roundTrip(commandOf({"agent_execute"}), kEncodingStandard1);
    ASSERT_TRUE(unserved);
    EXPECT_EQ(GetCommandString(*unserved, 2), QStringLiteral("error"));
}

TEST_F(RemoteServiceTest, ReplyFlagZeroExecutesButAnswersNothing)
{
    EXPECT_FALSE(roundTrip(commandOf({"update_info"}), kEncodingStandard1, 0));
    // Read as soon as the call has returned, so the test relies on the command having been
    // executed by then, even though no answer was wanted.
    EXPECT_EQ(executedCount(), 1);
    EXPECT_EQ(seenCall().replyFlag, 0);
}

TEST_F(RemoteServiceTest, RequestWithoutApplicationIsForTheMainApplication)
{
    TCommand command = commandOf({"x"});
    // The empty application name is the case under test. The service fills in "MAIN", the name set
    // in SetUp, both in the call the handler sees and in the reply.
    const QByteArray request = EncodeCommand(kEncodingStandard1, QString(), command, 1, 0);
    const QByteArray reply = pool.Acquire(endpoint)->Call(endpoint, request, true, 10);
    EXPECT_EQ(seenCall().applicationName, QStringLiteral("MAIN"));
    TCommand decoded;
    int flag = 0, queue = 0;
    DecodeCommand(reply, decoded, flag, queue);
    EXPECT_EQ(decoded.applicationName, QStringLiteral("MAIN"));
    // The reply goes out with flag 0, so it does not itself ask for an answer.
    EXPECT_EQ(flag, 0);
}

TEST_F(RemoteServiceTest, ClosingServiceAnswersNothingAndExecutesNothing)
{
    service.SetClosing(true);
    // The closing service gives an empty answer, not an error: an exception here would fail the
    // test. The state can be undone, and the same server then serves the next request.
    EXPECT_FALSE(roundTrip(commandOf({"x"}), kEncodingStandard1));
    EXPECT_EQ(executedCount(), 0);
    service.SetClosing(false);
    EXPECT_TRUE(roundTrip(commandOf({"x"}), kEncodingStandard1));
}

TEST_F(RemoteServiceTest, MalformedBodiesAreRefusedAndTheServerServesOn)
{
    TCommand valid = commandOf({QByteArray(400, 'q')});
    // A well-formed message that one of the cases cuts seven bytes short, so its start is right
    // and only its end is missing.
    const QByteArray standard1 = EncodeCommand(kEncodingStandard1, QStringLiteral("APP"), valid, 1, 0);
    const struct {
        const char* name;
        QByteArray body;
    } cases[] = {
        {"empty", QByteArray()},
        {"not a message", QByteArray("GET / HTTP/1.1\r\n\r\n")},
        {"truncated standard1", standard1.left(standard1.size() - 7)},
        {"count beyond the body", QByteArray("         1109999999999")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString refusal = refusalOf(c.body);
        EXPECT_TRUE(refusal.contains(QStringLiteral("HTTP 400"))) << refusal.toStdString();
        EXPECT_TRUE(refusal.contains(QStringLiteral("Malformed command message"))) << refusal.toStdString();
    }
    // None of the four bodies reached the handler: decoding fails before execution starts.
    EXPECT_EQ(executedCount(), 0);
    EXPECT_TRUE(roundTrip(commandOf({"x"}), kEncodingStandard1));
}

TEST_F(RemoteServiceTest, OversizedBodyIsRefusedBeforeItIsRead)
{
    server.Stop();
    TROServerOptions options;
    options.maxRequestBytes = 4096;
    start(options);
    // 8000 bytes of payload exceed the limit of 4096 only if they travel at full size. "standard0"
    // sends them as they are, while "standard1" would compress the repeated letter.
    TCommand big = commandOf({QByteArray(8000, 'b')});
    const QByteArray request = EncodeCommand(kEncodingStandard0, QStringLiteral("APP"), big, 1, 0);
    const QString refusal = refusalOf(request);
    EXPECT_TRUE(refusal.contains(QStringLiteral("HTTP 413"))) << refusal.toStdString();
    EXPECT_EQ(executedCount(), 0);
}

TEST_F(RemoteServiceTest, OtherPathsAndBrokenRequestsGetHttpAnswers)
{
    // The raw request bypasses the client, which would build its own path and headers. The two
    // bytes of body match the Content-Length, so the 501 is about the path and not about a broken
    // request.
    const QByteArray soap = test::rawExchange(
        endpoint.port, "POST /SOAP HTTP/1.1\r\nHost: x\r\nContent-Length: 2\r\nConnection: close\r\n\r\n<a");
    EXPECT_TRUE(soap.startsWith("HTTP/1.1 501")) << soap.toStdString();
    EXPECT_TRUE(soap.contains("post the command bytes to /BIN"));
    const QByteArray other = test::rawExchange(
        endpoint.port, "POST /etc/passwd HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    EXPECT_TRUE(other.startsWith("HTTP/1.1 404")) << other.toStdString();
    // A sender that promises a body and hangs up halfway leaves the server as it was.
    test::rawExchange(endpoint.port, "POST /BIN HTTP/1.1\r\nHost: x\r\nContent-Length: 100000\r\n\r\n0000000010", true);
    EXPECT_EQ(executedCount(), 0);
    EXPECT_TRUE(roundTrip(commandOf({"x"}), kEncodingStandard1));
}

TEST_F(RemoteServiceTest, SlowServerEndsTheCallAfterFetchTimeout)
{
    // The handler may still be waking on the server's thread when the test ends: what it
    // waits on lives as long as the handler, not on this test's stack.
    struct Gate {
        std::mutex lock;
        std::condition_variable wake;
        bool released = false;
        bool answered = false;
    };
    // Captured by value in the handler, so the gate stays alive until both the test and the
    // handler have let go of it.
    const auto gate = std::make_shared<Gate>();
    service.SetHandler([gate](TCommand&, const TRemoteCall&) -> std::optional<TCommand> {
        std::unique_lock<std::mutex> guard(gate->lock);
        // The limit of 60 s only keeps a server thread from waiting forever; in a normal run the
        // test opens the gate long before.
        gate->wake.wait_for(guard, 60s, [&] { return gate->released; });
        gate->answered = true;
        return NewErrorReply(QStringLiteral("too late"));
    });
    const auto started = std::chrono::steady_clock::now();
    QString failure;
    try {
        roundTrip(commandOf({"x"}), kEncodingStandard1, 1, {}, 1);
    } catch (const ERemoteServiceError& e) {
        failure = e.message();
    }
    const auto elapsed = std::chrono::steady_clock::now() - started;
    bool answeredFirst = false;
    {
        std::lock_guard<std::mutex> guard(gate->lock);
        // Read before released is set, under the same lock. In the other order the handler could
        // wake and set answered first, and a correct timeout would look like a late answer.
        answeredFirst = gate->answered;
        gate->released = true;
    }
    // Lets the handler finish now; without it the server's thread would stay in the wait for up to
    // 60 s.
    gate->wake.notify_all();
    EXPECT_TRUE(failure.contains(QStringLiteral("no answer within 1 s"))) << failure.toStdString();
    // Slightly less than the second asked for, to allow for timer rounding. Together with the
    // upper bound the call must take between 0.9 s and 4 s.
    EXPECT_GE(elapsed, 900ms) << "not before its time";
    EXPECT_FALSE(answeredFirst) << "the call ended while the server still worked, not when it answered";
    // The HTTP library's own read time is 5 s: a client that did not pass its own would take
    // that long. Three seconds past the one asked for are ample on a loaded machine.
    EXPECT_LT(elapsed, 4s);
    EXPECT_EQ(pool.BusyCount(), 0) << "the client went back to the pool";
}

TEST(RemoteClientTest, PeersThatFailGiveClearErrors)
{
    TROClient client(QStringLiteral("0"));
    const TCommand command = [] {
        TCommand c = NewCommand(0);
        AddCommandString(c, QStringLiteral("x"));
        return c;
    }();
    TCommand copy = command;
    const QByteArray request = EncodeCommand(kEncodingStandard1, QStringLiteral("APP"), copy, 1, 0);
    // Gives the text of the failure, or an empty string when the call unexpectedly succeeds, so
    // the checks on its content fail in that case. Each call may wait one second.
    auto failureOf = [&](int port) {
        try {
            client.Call({QStringLiteral("127.0.0.1"), port}, request, true, 1);
        } catch (const ERemoteServiceError& e) {
            return e.message();
        }
        return QString();
    };

    {
        test::SilentPeer neverAnswers(false);
        const auto started = std::chrono::steady_clock::now();
        const QString failure = failureOf(neverAnswers.port());
        EXPECT_TRUE(failure.contains(QStringLiteral("no answer within 1 s"))) << failure.toStdString();
        // Short of the HTTP library's own read time (5 s), ample past the one second asked for.
        EXPECT_LT(std::chrono::steady_clock::now() - started, 4s);
    }
    {
        test::SilentPeer closesAtOnce(true);
        const QString failure = failureOf(closesAtOnce.port());
        EXPECT_FALSE(failure.isEmpty());
        // Only the start of the message is checked. The wording after the address is left open,
        // because the connection may break while sending or while reading.
        EXPECT_TRUE(failure.contains(QStringLiteral("Remote service 127.0.0.1:"))) << failure.toStdString();
    }
    {
        int freePort = 0;
        {
            // Exists just long enough to obtain a port number. It is gone at the end of the block,
            // so nothing listens there when the client tries to connect.
            test::SilentPeer gone(false);
            freePort = gone.port();
        }
        const QString failure = failureOf(freePort);
        EXPECT_TRUE(failure.contains(QStringLiteral("cannot connect"))) << failure.toStdString();
    }
}

TEST(RemoteClientPoolTest, IdleClientsAreReusedAndAFullPoolGrowsByOneWithATrace)
{
    LogSink sink;
    TROClientPool pool(2, sink.log());
    const TRemoteEndpoint a{QStringLiteral("127.0.0.1"), 1111};
    const TRemoteEndpoint b{QStringLiteral("127.0.0.1"), 2222};

    QString first;
    for (int i = 0; i < 5; ++i) {
        // Released at the end of each pass, so each Acquire finds the client of the pass before
        // idle and returns the same one.
        TROClientPool::Lease lease = pool.Acquire(a);
        if (first.isEmpty())
            first = lease->Number();
        EXPECT_EQ(lease->Number(), first);
    }
    EXPECT_EQ(pool.Count(), 2);
    EXPECT_EQ(pool.BusyCount(), 0);

    TROClientPool::Lease one = pool.Acquire(a);
    TROClientPool::Lease two = pool.Acquire(b);
    // Two leases are held and both initial clients, "0" and "1", are busy, but the pool has not
    // grown yet and so has logged nothing.
    EXPECT_TRUE(sink.all().isEmpty());
    TROClientPool::Lease three = pool.Acquire(a);
    // A new client takes the old count as its number: with two clients present the third is "2".
    EXPECT_EQ(three->Number(), QStringLiteral("2"));
    EXPECT_EQ(pool.Count(), 3);
    EXPECT_EQ(sink.all(), TROClientPool::kGrowthTrace);
    three.Release();
    // The other two are still leased, so the released client is the only idle one. It was last
    // used for endpoint a and now serves b: clients are not tied to an endpoint.
    TROClientPool::Lease again = pool.Acquire(b);
    EXPECT_EQ(again->Number(), QStringLiteral("2"));
    EXPECT_EQ(pool.Count(), 3) << "the pool never shrinks and grows only when all are busy";

    // The process's pool starts with 50 clients; the 51st caller at once gets client "50".
    LogSink standardSink;
    TROClientPool standard(50, standardSink.log());
    std::vector<TROClientPool::Lease> held;
    // The vector keeps the leases alive. Otherwise each client would go straight back and the pool
    // would never run out.
    for (int i = 0; i < 51; ++i)
        held.push_back(standard.Acquire());
    EXPECT_EQ(held.back()->Number(), QStringLiteral("50"));
    EXPECT_EQ(standard.Count(), 51);
    EXPECT_EQ(standardSink.all(), TROClientPool::kGrowthTrace);
}

TEST_F(RemoteServiceTest, ConcurrentSendersShareThePool)
{
    std::vector<std::thread> senders;
    std::atomic<int> good{0};
    for (int t = 0; t < 6; ++t) {
        senders.emplace_back([&, t] {
            for (int i = 0; i < 10; ++i) {
                // Each sender and pass has its own number, for example 207 for sender 2 in pass 7,
                // so a reply that reached the wrong sender would not be counted.
                TCommand command = commandOf({QByteArray::number(t * 100 + i)});
                TSendTarget target;
                target.endpoint = endpoint;
                target.applicationName = QStringLiteral("APP");
                target.timeoutSeconds = 10;
                // SendCommand puts the reply into the command, so parameter 3 read afterwards is
                // the echo and not what was sent.
                if (SendCommand(pool, target, command, true)
                    && GetCommandString(command, 3) == QString::number(t * 100 + i))
                    ++good;
            }
        });
    }
    for (std::thread& s : senders)
        s.join();
    EXPECT_EQ(good.load(), 60);
    EXPECT_EQ(pool.BusyCount(), 0);
    // Each of the six threads leases one client at a time, so a pool that started with two has no
    // reason to pass six.
    EXPECT_LE(pool.Count(), 6);
}

TEST_F(RemoteServiceTest, SendCommandOverwritesTheCommandWithTheReplyOrLogsTheFailure)
{
    TSendTarget target;
    target.endpoint = endpoint;
    target.applicationName = QStringLiteral("APP");
    target.sessionToken = QStringLiteral("s1");
    TCommand command = commandOf({"agent_execute", "SERVER_AG"});
    ASSERT_TRUE(SendCommand(pool, target, command, true, sink.log()));
    EXPECT_EQ(GetCommandString(command, 2), QStringLiteral("ok"));
    // The second parameter sent comes back as the fourth: the leading one, "ok", "agent_execute",
    // "SERVER_AG".
    EXPECT_EQ(GetCommandString(command, 4), QStringLiteral("SERVER_AG"));
    EXPECT_EQ(seenCall().sessionToken, QStringLiteral("s1"));
    // The target names no encoding, so this pins down the one SendCommand chooses by itself.
    EXPECT_EQ(seenCall().encodingType, kEncodingStandard1);

    TCommand quiet = commandOf({"update_info"});
    // False here is not a failure: the result says whether a reply replaced the command, and none
    // was asked for. A caller that wants no reply cannot learn from it whether the send worked.
    EXPECT_FALSE(SendCommand(pool, target, quiet, false, sink.log()));
    EXPECT_EQ(GetCommandString(quiet, 1), QStringLiteral("update_info")) << "no reply, command untouched";

    server.Stop();
    TCommand lost = commandOf({"x"});
    // Unlike a direct Call, SendCommand does not throw when the server is gone: it logs the reason
    // and returns false.
    EXPECT_FALSE(SendCommand(pool, target, lost, true, sink.log()));
    EXPECT_TRUE(sink.all().contains(QStringLiteral("SendCommand: Remote service"))) << sink.all().toStdString();
    EXPECT_EQ(pool.BusyCount(), 0);
}

TEST(SendCommandTest, HostedApplicationRunsInProcessWithoutTheNetwork)
{
    TZentraService local;
    local.SetHandler([](TCommand& request, const TRemoteCall&) -> std::optional<TCommand> {
        TCommand reply = NewCommand(0);
        AddCommandString(reply, QStringLiteral("ok"));
        AddCommandString(reply, GetCommandString(request, 1));
        return reply;
    });
    // Starts without clients, so a count still at 0 at the end proves that none was ever leased.
    TROClientPool pool(0);
    TSendTarget target;
    target.applicationName = QStringLiteral("APP");
    target.endpoint = {QStringLiteral("127.0.0.1"), 1};  // nothing listens: a network send would fail
    // The local path receives the encoded request and returns an encoded reply, so a hosted
    // application goes through the same encoding and decoding as a remote one.
    target.executeLocally = [&](const QByteArray& encoded, bool) { return local.Send(encoded, {}).reply.Bytes(); };
    TCommand command = commandOf({"hello"});
    ASSERT_TRUE(SendCommand(pool, target, command, true));
    EXPECT_EQ(GetCommandString(command, 3), QStringLiteral("hello"));
    EXPECT_EQ(pool.Count(), 0);
}

class RemoteServiceTlsTest : public ::testing::Test {
protected:
    // Writes a certificate and key for loopback into a temporary folder but does not start the
    // server, since each test chooses its own files for Setup.
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        certificate = folder.filePath(QStringLiteral("server.pem"));
        key = folder.filePath(QStringLiteral("server.key"));
        ASSERT_TRUE(test::writeLoopbackCertificate(certificate, key));
        service.SetHandler([](TCommand& request, const TRemoteCall&) -> std::optional<TCommand> {
            TCommand reply = NewCommand(0);
            AddCommandString(reply, QStringLiteral("ok"));
            AddCommandString(reply, GetCommandString(request, 1));
            return reply;
        });
    }
    // Deletes its files when destroyed. As the first member it goes last, after the server that
    // was given their paths.
    QTemporaryDir folder;
    QString certificate;
    QString key;
    TZentraService service;
    TROServer server{service};
};

TEST_F(RemoteServiceTlsTest, CommandsTravelOverTlsToAVerifiedServer)
{
    TROServerOptions options;
    options.listenAddress = QStringLiteral("127.0.0.1");
    options.certificateFile = certificate;
    options.privateKeyFile = key;
    server.Setup(options);
    ASSERT_TRUE(server.UsesTls());

    TROClientPool pool(1);
    TSendTarget target;
    // The third value turns TLS on and the fourth names the certificate to verify against: here
    // the server's own, as no public authority has signed it.
    target.endpoint = {QStringLiteral("127.0.0.1"), server.Port(), true, certificate};
    target.applicationName = QStringLiteral("APP");
    target.timeoutSeconds = 10;
    TCommand command = commandOf({"secret"});
    ASSERT_TRUE(SendCommand(pool, target, command, true));
    EXPECT_EQ(GetCommandString(command, 3), QStringLiteral("secret"));

    // A client that cannot verify the certificate sends nothing.
    TROClient unverified(QStringLiteral("u"));
    TCommand other = commandOf({"x"});
    const QByteArray request = EncodeCommand(kEncodingStandard1, QStringLiteral("APP"), other, 1, 0);
    try {
        // Same server, but with no certificate to verify against. The call has to throw; returning
        // at all reaches the failure on the next line.
        unverified.Call({QStringLiteral("127.0.0.1"), server.Port(), true, QString()}, request, true, 5);
        ADD_FAILURE() << "an unverifiable server was trusted";
    } catch (const ERemoteServiceError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("TLS"))) << e.message().toStdString();
    }
    // Nor does a plain client reach a TLS server.
    EXPECT_THROW(unverified.Call({QStringLiteral("127.0.0.1"), server.Port()}, request, true, 5), ERemoteServiceError);
}

TEST_F(RemoteServiceTlsTest, MissingCertificateFailsSetup)
{
    TROServerOptions options;
    options.listenAddress = QStringLiteral("127.0.0.1");
    // Only the certificate is missing while the key is real, so the error can come from nothing
    // else in the options.
    options.certificateFile = folder.filePath(QStringLiteral("none.pem"));
    options.privateKeyFile = key;
    EXPECT_THROW(server.Setup(options), EOSError);
    EXPECT_FALSE(server.IsRunning());
}

TEST(RemoteServerTest, BusyPortFailsSetupAndAServerStartsOnlyOnce)
{
    TZentraService service;
    TROServer first(service);
    TROServerOptions options;
    options.listenAddress = QStringLiteral("127.0.0.1");
    first.Setup(options);
    // The server is already running, so even the same options are refused. The busy port further
    // down is a different case and gives EOSError, an error of the operating system.
    EXPECT_THROW(first.Setup(options), Exception);

    TROServer second(service);
    options.port = first.Port();
    EXPECT_THROW(second.Setup(options), EOSError);
    first.Stop();
    // A stopped server reports port 0, so the port must be read while it runs.
    EXPECT_EQ(first.Port(), 0);
}

TEST(RemoteServiceHostTest, OnlyTheFirstStartActsAndAFailedStartLeavesTheClientPoolEmpty)
{
    TROServerOptions options;
    options.listenAddress = QStringLiteral("127.0.0.1");

    TRemoteServiceHost host;
    host.Start(options);
    ASSERT_TRUE(host.Server().IsRunning());
    EXPECT_EQ(host.Pool().Count(), TRemoteServiceHost::kInitialClients);
    const int port = host.Server().Port();
    // Unlike TROServer::Setup, a second Start does not throw. The unchanged port and client count
    // show that it neither restarted the server nor filled the pool again.
    host.Start(options);
    EXPECT_EQ(host.Server().Port(), port);
    EXPECT_EQ(host.Pool().Count(), TRemoteServiceHost::kInitialClients);

    LogSink sink;
    TRemoteServiceHost blocked(sink.log());
    options.port = port;  // taken by the first host
    EXPECT_THROW(blocked.Start(options), EOSError);
    // A failed start still counts as the one start, which is why the next call does nothing
    // instead of trying the port again.
    EXPECT_TRUE(blocked.Started());
    // The initial clients are created only once the server is up, so a failed Setup leaves none
    // behind.
    EXPECT_EQ(blocked.Pool().Count(), 0);
    blocked.Start(options);  // does nothing, raises nothing
    EXPECT_FALSE(blocked.Server().IsRunning());

    // Sends still work; the empty pool grows as they need clients.
    host.Service().SetHandler([](TCommand& request, const TRemoteCall&) -> std::optional<TCommand> { return request; });
    TSendTarget target;
    target.endpoint = {QStringLiteral("127.0.0.1"), port};
    TCommand command = commandOf({"ping"});
    ASSERT_TRUE(SendCommand(blocked.Pool(), target, command, true));
    // The handler returns the request itself, with no leading parameter or "ok" added, so "ping"
    // is still number 1.
    EXPECT_EQ(GetCommandString(command, 1), QStringLiteral("ping"));
    EXPECT_EQ(blocked.Pool().Count(), 1);
    // The one entry comes from growing from zero clients to one. The failed start reached the
    // caller as an exception and wrote nothing to this log.
    EXPECT_EQ(sink.all(), TROClientPool::kGrowthTrace);
}

}  // namespace
