// The web daemon on loopback, seen byte for byte through raw sockets: the status line
// without a reason phrase, the order of the headers, "Connection: close" only when the
// connection closes, keep-alive for HTTP/1.1, the status line of a request without a
// protocol; and the bounds: over-long lines, too many headers, half-sent and idle
// requests, more connections than allowed, in all and from one address, the short wait
// for a first byte under load; after each the next good request is served. With a
// certificate the same pages go over HTTPS only.

#include "comm/http_daemon.h"
#include "platform/base/exception.h"
#include "tests/comm/http_raw_client.h"
#include "tests/comm/loopback_peers.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <thread>
#include <vector>

namespace zentra::test {
namespace {

// Answers GET with the target as the body and anything else with 504, as the pages do.
THttpReply EchoTarget(const THttpRequest& request, const std::string&)
{
    THttpReply reply;
    if (request.method != "GET") {
        reply.status = 504;
        return reply;
    }
    reply.headers.push_back("Content-type: Text/Html");
    reply.body = "<p>" + request.target + "</p>\r\n";
    return reply;
}

class HttpDaemon : public ::testing::Test {
protected:
    void SetUp() override { start(THttpDaemonOptions{}); }
    void start(THttpDaemonOptions options)
    {
        daemon.Stop();
        options.port = 0;
        daemon.Start(options, EchoTarget);
    }
    std::string exchange(const std::string& request)
    {
        RawHttpClient client(daemon.Port());
        EXPECT_TRUE(client.Send(request));
        return WithoutDate(client.ReadUntilClosed(2000));
    }
    // A good request answered on a new connection.
    void expectServed()
    {
        RawHttpClient client(daemon.Port());
        ASSERT_TRUE(client.Send("GET /APP/MAINMENU HTTP/1.0\r\n\r\n"));
        EXPECT_EQ(client.ReadUntilClosed().substr(0, 13), "HTTP/1.0 200\r");
    }
    THttpDaemon daemon;
};

TEST_F(HttpDaemon, RepliesByteForByte)
{
    struct Case {
        const char* name;
        std::string request;
        std::string reply;
    };
    const std::string page = "<p>/APP/MAINMENU</p>\r\n";
    const std::vector<Case> cases = {
        {"HTTP/1.0 closes after its reply", "GET /APP/MAINMENU HTTP/1.0\r\nHost: x\r\n\r\n",
         "HTTP/1.0 200\r\nContent-type: Text/Html\r\nContent-length: 22\r\nConnection: close\r\nDate: *\r\n"
         "Server: zentra/VEL server\r\n\r\n"
             + page},
        {"HTTP/1.1 with a closing header", "GET /APP/MAINMENU HTTP/1.1\r\nconnection: Close\r\n\r\n",
         "HTTP/1.1 200\r\nContent-type: Text/Html\r\nContent-length: 22\r\nConnection: close\r\nDate: *\r\n"
         "Server: zentra/VEL server\r\n\r\n"
             + page},
        {"no protocol: a status line starting with the blank, no headers", "GET /APP/MAINMENU\r\n", " 200\r\n" + page},
        {"POST: 504, empty, only the daemon's headers", "POST /APP/MAINMENU HTTP/1.0\r\nContent-Length: 5\r\n\r\nabcde",
         "HTTP/1.0 504\r\nContent-length: 0\r\nConnection: close\r\nDate: *\r\nServer: zentra/VEL server\r\n\r\n"},
        {"a protocol that is not HTTP ends without a reply", "GET /APP/MAINMENU FTP/1.0\r\n\r\n", ""},
        {"an empty request line ends without a reply", "\r\nGET /APP/MAINMENU HTTP/1.0\r\n\r\n", ""},
        {"a method alone ends without a reply", "GET\r\n", ""},
        {"a bare LF ends lines too", "GET /x HTTP/1.0\n\n",
         "HTTP/1.0 200\r\nContent-type: Text/Html\r\nContent-length: 11\r\nConnection: close\r\nDate: *\r\n"
         "Server: zentra/VEL server\r\n\r\n<p>/x</p>\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // (A request without a protocol leaves the connection open: what came in the
        // first moments is the reply.)
        EXPECT_EQ(exchange(c.request), c.reply);
    }
}

TEST_F(HttpDaemon, Http11KeepsTheConnectionForTheNextRequest)
{
    RawHttpClient client(daemon.Port());
    ASSERT_TRUE(client.Send("GET /APP/MAINMENU HTTP/1.1\r\nHost: x\r\n\r\n"));
    const std::string first = WithoutDate(client.ReadReply());
    EXPECT_EQ(first, "HTTP/1.1 200\r\nContent-type: Text/Html\r\nContent-length: 22\r\nDate: *\r\n"
                     "Server: zentra/VEL server\r\n\r\n<p>/APP/MAINMENU</p>\r\n");
    // Two requests in one write are answered in order on the same connection.
    ASSERT_TRUE(client.Send("GET /a HTTP/1.1\r\n\r\nGET /b HTTP/1.1\r\nConnection: close\r\n\r\n"));
    EXPECT_NE(client.ReadReply().find("<p>/a</p>"), std::string::npos);
    const std::string last = client.ReadReply();
    EXPECT_NE(last.find("Connection: close\r\n"), std::string::npos);
    EXPECT_NE(last.find("<p>/b</p>"), std::string::npos);
    EXPECT_TRUE(client.ClosedByPeer());
}

// A request that breaks a bound ends at once: its daemon waits a minute for anything else,
// so an end within the test's wait can only be the bound's. One that never completes ends
// with the request or idle time, here short.
TEST_F(HttpDaemon, RefusesRequestsThatBreakABoundAndServesTheNext)
{
    const std::string manyHeaders = [] {
        std::string text = "GET /x HTTP/1.1\r\n";
        for (int i = 0; i < 5000; ++i)
            text += "X-Filler-" + std::to_string(i) + ": y\r\n";
        return text + "\r\n";
    }();
    struct Case {
        const char* name;
        std::string bytes;
        bool endsByTime;
    };
    const std::vector<Case> cases = {
        {"an over-long request line", "GET /" + std::string(5000, 'a') + " HTTP/1.1\r\n\r\n", false},
        {"an over-long header line", "GET /x HTTP/1.1\r\nX: " + std::string(5000, 'b') + "\r\n\r\n", false},
        {"thousands of headers", manyHeaders, false},
        {"a body larger than allowed", "GET /x HTTP/1.1\r\nContent-Length: 99999999\r\n\r\n", false},
        {"a request line without its end", "GET /x HTTP/1.1", true},
        {"headers without their empty line", "GET /x HTTP/1.1\r\nHost: x\r\n", true},
        {"a body shorter than declared", "GET /x HTTP/1.1\r\nContent-Length: 10\r\n\r\nabc", true},
        {"nothing at all", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        THttpDaemonOptions options;
        options.idleTimeoutMs = c.endsByTime ? 300 : 60000;
        options.requestTimeoutMs = c.endsByTime ? 600 : 60000;
        options.limits.maxLineBytes = 1024;
        options.limits.maxHeaderLines = 20;
        start(options);
        RawHttpClient client(daemon.Port());
        client.Send(c.bytes);
        EXPECT_EQ(client.ReadUntilClosed(10000), "");
        EXPECT_TRUE(client.ClosedByPeer(0));
        expectServed();
    }
}

TEST_F(HttpDaemon, AHalfSentRequestTimesOutEvenWhenItTrickles)
{
    THttpDaemonOptions options;
    options.requestTimeoutMs = 500;
    start(options);
    RawHttpClient client(daemon.Port());
    // One byte every 100 ms, never a whole line, for up to twenty times the request time: a
    // daemon that waited from byte to byte would keep it all along.
    bool closed = false;
    for (int i = 0; i < 100 && !closed; ++i) {
        client.Send("X");
        closed = client.ClosedByPeer(100);
    }
    EXPECT_TRUE(closed) << "cut while it still trickled";
    expectServed();
}

TEST_F(HttpDaemon, ManyIdleConnectionsAreBoundedAndLapse)
{
    THttpDaemonOptions options;
    options.maxConnections = 16;
    options.idleTimeoutMs = 400;
    start(options);
    std::vector<std::unique_ptr<RawHttpClient>> idle;
    for (int i = 0; i < 200; ++i) {
        idle.push_back(std::make_unique<RawHttpClient>(daemon.Port()));
        ASSERT_TRUE(idle.back()->Connected());
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_LE(daemon.OpenConnections(), 16);
    // Those beyond the bound were closed at once, the others lapse after the idle time.
    for (auto& client : idle)
        EXPECT_TRUE(client->ClosedByPeer(10000));
    for (int i = 0; i < 500 && daemon.OpenConnections() > 0; ++i)  // the threads end just after closing
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(daemon.OpenConnections(), 0);
    expectServed();
}

void sendRaw(int socket, const std::string& bytes)
{
    ASSERT_EQ(::send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL), ssize_t(bytes.size()));
}

// Each peer plays its own loopback address; the places are few, so that they fill.
TEST_F(HttpDaemon, ANewcomerTakesThePlaceOfTheConnectionIdleLongestAndABusyOneKeepsIt)
{
    THttpDaemonOptions options;
    options.maxConnections = 4;
    options.maxConnectionsPerAddress = 2;
    options.busyFirstByteTimeoutMs = 10000;  // nothing lapses while the test runs
    start(options);
    const auto connect = [this](const char* source) {
        const int socket = connectFrom(source, daemon.Port());
        EXPECT_GE(socket, 0) << source;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));  // admitted, in this order
        return socket;
    };
    const int first = connect("127.0.0.2");
    const int second = connect("127.0.0.2");
    // Its address is full: the newcomer takes the place of its own address's oldest idle one.
    const int third = connect("127.0.0.2");
    EXPECT_TRUE(closedByPeer(first, 10000));
    EXPECT_FALSE(closedByPeer(second, 200));
    EXPECT_FALSE(closedByPeer(third, 0));
    // Connections that have begun a request are not idle: with both busy the address has
    // no place to give, and a newcomer is closed at once.
    sendRaw(second, "GET /second HTTP/1.0\r\n");
    sendRaw(third, "GET /third HTTP/1.0\r\n");
    // Their threads see the bytes (nothing outside shows it; ample even on a loaded machine).
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const int fourth = connect("127.0.0.2");
    EXPECT_TRUE(closedByPeer(fourth, 10000));
    // The daemon is full: the idle one of another address goes, the busy ones stay.
    const int other = connect("127.0.0.3");
    const int another = connect("127.0.0.4");
    const int newcomer = connect("127.0.0.5");
    EXPECT_TRUE(closedByPeer(other, 10000));
    EXPECT_FALSE(closedByPeer(another, 200));
    EXPECT_FALSE(closedByPeer(newcomer, 0));
    EXPECT_EQ(daemon.OpenConnections(), 4);
    sendRaw(second, "\r\n");
    std::string reply(200, '\0');
    const ssize_t n = ::recv(second, reply.data(), reply.size(), 0);
    ASSERT_GT(n, 0);
    EXPECT_EQ(reply.substr(0, 13), "HTTP/1.0 200\r");
    for (const int socket : {first, second, third, fourth, other, another, newcomer})
        ::close(socket);
}

TEST_F(HttpDaemon, UnderLoadANewConnectionWaitsOnlyTheShortTimeForItsFirstByte)
{
    THttpDaemonOptions options;
    options.maxConnections = 4;
    options.maxConnectionsPerAddress = 4;
    // An idle time of a minute: a close within the test's wait is the short time's.
    options.idleTimeoutMs = 60000;
    options.busyFirstByteTimeoutMs = 300;
    start(options);
    RawHttpClient lone(daemon.Port());
    EXPECT_FALSE(lone.ClosedByPeer(800)) << "one of four places taken: the idle time";
    RawHttpClient second(daemon.Port());
    RawHttpClient third(daemon.Port());  // more than half the places taken
    EXPECT_TRUE(third.ClosedByPeer(10000));
    // Whoever sends at once is served.
    RawHttpClient prompt(daemon.Port());
    ASSERT_TRUE(prompt.Send("GET /APP/MAINMENU HTTP/1.0\r\n\r\n"));
    EXPECT_EQ(prompt.ReadUntilClosed().substr(0, 13), "HTTP/1.0 200\r");
}

// Resident memory of this process in kilobytes.
long residentKb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return 0;
}

// Bad requests by the thousand leave nothing behind: each connection's thread and buffers
// go with it, and the daemon still serves.
TEST_F(HttpDaemon, MemoryStaysFlatUnderRepeatedBadRequests)
{
    THttpDaemonOptions options;
    options.limits.maxLineBytes = 1024;
    options.limits.maxHeaderLines = 20;
    start(options);
    const std::string manyHeaders = [] {
        std::string text = "GET /x HTTP/1.1\r\n";
        for (int i = 0; i < 100; ++i)
            text += "X-" + std::to_string(i) + ": y\r\n";
        return text + "\r\n";
    }();
    const std::vector<std::string> bad = {"GET /" + std::string(4000, 'a') + " HTTP/1.1\r\n\r\n", manyHeaders,
                                          "GET /x FTP/1.0\r\n\r\n", "GET\r\n"};
    const auto round = [&](int count) {
        for (int i = 0; i < count; ++i) {
            RawHttpClient client(daemon.Port());
            client.Send(bad[std::size_t(i) % bad.size()]);
            client.ReadUntilClosed(2000);
        }
    };
    round(200);  // warms the allocator and the threads' stacks
    for (int i = 0; i < 50 && daemon.OpenConnections() > 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const long before = residentKb();
    round(2000);
    for (int i = 0; i < 50 && daemon.OpenConnections() > 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
#if defined(__SANITIZE_ADDRESS__)
    // The address checker keeps freed blocks in quarantine, so the resident size grows by design;
    // its leak check at exit stands in for this bound.
    (void)before;
#else
    EXPECT_LT(residentKb() - before, 8 * 1024) << "kB before: " << before;
#endif
    EXPECT_EQ(daemon.OpenConnections(), 0);
    expectServed();
}

TEST_F(HttpDaemon, AFailingHandlerEndsOnlyItsConnection)
{
    daemon.Stop();
    THttpDaemonOptions options;
    options.port = 0;
    daemon.Start(options, [](const THttpRequest& request, const std::string& peer) {
        if (request.target == "/fail")
            throw std::runtime_error("no page");
        return EchoTarget(request, peer);
    });
    EXPECT_EQ(exchange("GET /fail HTTP/1.1\r\n\r\n"), "");
    expectServed();
}

TEST(HttpDaemonStart, APortInUseIsRefusedWithItsNumber)
{
    THttpDaemon first, second;
    THttpDaemonOptions options;
    options.port = 0;
    first.Start(options, EchoTarget);
    options.port = first.Port();
    try {
        second.Start(options, EchoTarget);
        FAIL() << "a second daemon bound the same port";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.message().contains(QString::number(options.port)));
    }
    EXPECT_FALSE(second.IsRunning());
}

// Everything a TLS client reads from the daemon until it closes; empty when the handshake
// fails. The certificate is pinned: the client trusts only it.
std::string httpsExchange(int port, const QString& certificate, const std::string& request)
{
    SSL_CTX* context = SSL_CTX_new(TLS_client_method());
    SSL_CTX_load_verify_locations(context, certificate.toLocal8Bit().constData(), nullptr);
    SSL_CTX_set_verify(context, SSL_VERIFY_PEER, nullptr);
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    const timeval wait{5, 0};
    ::setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(quint16(port));
    std::string reply;
    SSL* ssl = SSL_new(context);
    if (::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && SSL_set_fd(ssl, socket) == 1
        && SSL_connect(ssl) == 1 && SSL_write(ssl, request.data(), int(request.size())) == int(request.size())) {
        char chunk[4096];
        for (int n; (n = SSL_read(ssl, chunk, sizeof chunk)) > 0;)
            reply.append(chunk, std::size_t(n));
    }
    SSL_free(ssl);
    ::close(socket);
    SSL_CTX_free(context);
    return reply;
}

TEST(HttpDaemonTls, WithACertificateThePagesGoOverHttpsOnly)
{
    QTemporaryDir dir;
    const QString certificate = dir.filePath(QStringLiteral("server.pem"));
    const QString key = dir.filePath(QStringLiteral("server.key"));
    ASSERT_TRUE(writeLoopbackCertificate(certificate, key));
    THttpDaemon daemon;
    THttpDaemonOptions options;
    options.port = 0;
    options.certificateFile = certificate;
    options.privateKeyFile = key;
    daemon.Start(options, EchoTarget);

    const std::string reply =
        WithoutDate(httpsExchange(daemon.Port(), certificate, "GET /APP/MAINMENU HTTP/1.0\r\n\r\n"));
    EXPECT_EQ(reply, "HTTP/1.0 200\r\nContent-type: Text/Html\r\nContent-length: 22\r\nConnection: close\r\n"
                     "Date: *\r\nServer: zentra/VEL server\r\n\r\n<p>/APP/MAINMENU</p>\r\n");
    // A request in clear text is no handshake: it ends without a page.
    RawHttpClient plain(daemon.Port());
    ASSERT_TRUE(plain.Send("GET /APP/MAINMENU HTTP/1.0\r\n\r\n"));
    EXPECT_EQ(plain.ReadUntilClosed(3000).find("MAINMENU"), std::string::npos);

    // A key that does not belong to the certificate starts nothing.
    THttpDaemon mismatched;
    const QString otherCertificate = dir.filePath(QStringLiteral("other.pem"));
    const QString otherKey = dir.filePath(QStringLiteral("other.key"));
    ASSERT_TRUE(writeLoopbackCertificate(otherCertificate, otherKey));
    options.privateKeyFile = otherKey;
    EXPECT_THROW(mismatched.Start(options, EchoTarget), EOSError);
    EXPECT_FALSE(mismatched.IsRunning());
}

TEST(HttpTargets, OnlyPlainTargetsNameAPage)
{
    for (const char* good :
         {"/APP/MAINMENU", "/APP/page.html?a=1&b=2", "/APP/MAINMENUITEM/SEARCHFIELD/NAME?title=a%20b"})
        EXPECT_TRUE(IsAcceptableTarget(good)) << good;
    for (const char* bad : {"/APP/../etc/passwd", "/APP/%2e%2e/x", "/APP%2Fpage.html", "/APP/a%5Cb", "/APP/a%00b",
                            "/APP/a\\b", "APP/page.html", ""})
        EXPECT_FALSE(IsAcceptableTarget(bad)) << bad;
    EXPECT_FALSE(IsAcceptableTarget(std::string("/APP/a\0b", 8)));
}

}  // namespace
}  // namespace zentra::test
