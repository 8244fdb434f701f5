// The largest message the mail pass takes from an IMAP server, at its edge: a peer the test
// starts on 127.0.0.1 announces a body of exactly the bound or one byte more, then sends a
// few bytes and hangs up. The bound itself is taken on trust until the bytes fail to come;
// one byte more is refused for its size before a byte of it is read. Either way the pass
// stores nothing, counts the message failed and says why.

#include "mail/mail_fetch.h"
#include "platform/base/registry.h"
#include "tests/mail/mail_fixture.h"
#include "tests/support/reserved_port.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>

namespace zentra::test {
namespace {

constexpr qint64 kLargestBody = 256LL * 1024 * 1024;

// One IMAP connection answered from a script: every command the pass sends gets its canned
// reply, and the whole message's FETCH gets `announced` as its literal's size, a few bytes of
// it, and the end of the connection. Every read waits at most ten seconds.
class CannedImapPeer {
public:
    explicit CannedImapPeer(qint64 announced) : m_announced(announced)
    {
        port = ReservedPort();
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int yes = 1;
        ::setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (port == 0 || ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
            || ::listen(m_listener, 1) != 0) {
            port = 0;
            return;
        }
        m_thread = std::thread([this] { serve(); });
    }

    ~CannedImapPeer()
    {
        ::shutdown(m_listener, SHUT_RDWR);  // an accept still waiting returns
        if (m_thread.joinable())
            m_thread.join();
        ::close(m_listener);
    }

    quint16 port = 0;
    std::atomic<bool> bodyAnnounced{false};

private:
    void serve()
    {
        const int peer = ::accept(m_listener, nullptr, nullptr);
        if (peer < 0)
            return;
        const timeval wait{10, 0};
        ::setsockopt(peer, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        send(peer, "* OK canned IMAP ready\r\n");
        std::string pending;
        for (;;) {
            const std::string line = readLine(peer, pending);
            if (line.empty())
                break;
            const std::string tag = line.substr(0, line.find(' '));
            const std::string command = line.substr(tag.size() + 1);
            const std::string ok = tag + " OK done\r\n";
            if (command.starts_with("CAPABILITY")) {
                send(peer, "* CAPABILITY IMAP4rev1\r\n" + ok);
            } else if (command.starts_with("LIST")) {
                send(peer, "* LIST () \"/\" INBOX\r\n" + ok);
            } else if (command.starts_with("UID SEARCH")) {
                send(peer, "* SEARCH 7\r\n" + ok);
            } else if (command.starts_with("UID FETCH") && command.find("MESSAGE-ID") != std::string::npos) {
                const std::string header = "Message-ID: <large@client.test>\r\n\r\n";
                send(peer, "* 1 FETCH (UID 7 RFC822.SIZE " + std::to_string(m_announced)
                               + " BODY[HEADER.FIELDS (MESSAGE-ID)] {" + std::to_string(header.size()) + "}\r\n"
                               + header + ")\r\n" + ok);
            } else if (command.starts_with("UID FETCH")) {
                bodyAnnounced = true;
                send(peer, "* 1 FETCH (UID 7 BODY[] {" + std::to_string(m_announced) + "}\r\n"
                               + "Message-ID: <large@client.test>\r\nSubject: Large\r\n\r\n");
                break;
            } else if (command.starts_with("LOGOUT")) {
                send(peer, "* BYE\r\n" + ok);
                break;
            } else {
                send(peer, ok);  // LOGIN, EXAMINE
            }
        }
        ::close(peer);
    }

    static void send(int peer, const std::string& text) { (void)!::write(peer, text.data(), text.size()); }

    // The next command line without its line end; empty when the client left or went quiet.
    static std::string readLine(int peer, std::string& pending)
    {
        for (;;) {
            if (const std::size_t end = pending.find("\r\n"); end != std::string::npos) {
                std::string line = pending.substr(0, end);
                pending.erase(0, end + 2);
                return line;
            }
            char buffer[4096];
            const ssize_t got = ::read(peer, buffer, sizeof buffer);
            if (got <= 0)
                return {};
            pending.append(buffer, std::size_t(got));
        }
    }

    qint64 m_announced;
    int m_listener = -1;
    std::thread m_thread;
};

class ImapLiteralBound : public MailFixture {};

TEST_F(ImapLiteralBound, TheLargestBodyIsAwaitedAndOneByteMoreIsRefusedBeforeItsFirstByte)
{
    struct Case {
        qint64 announced;
        const char* said;
    };
    for (const Case& c : {Case{kLargestBody, "the server did not send the whole message"},
                          Case{kLargestBody + 1, "the server sent a value larger than the fetch allows"}}) {
        SCOPED_TRACE(c.announced);
        CannedImapPeer peer(c.announced);
        ASSERT_NE(peer.port, 0) << "the IMAP peer found no port";
        execute("DELETE FROM OV_MAIL_POP3");
        execute("DELETE FROM OV_MAIL_POP3_MBOX");
        execute("INSERT INTO OV_MAIL_POP3 (OV_MAIL_POP3, POP3_HOST, POP3_PORT, POP3_USER, POP3_PASS, SSL_FLAG, "
                "OV_USER, OV_POS) VALUES (1, '127.0.0.1', :P, 'anna', 'secret', '', 1, 10)",
                {QString::number(peer.port)});
        execute("INSERT INTO OV_MAIL_POP3_MBOX (OV_MAIL_POP3_MBOX, OV_MAIL_POP3, MBNAME, SYNCH_FLAG, IN_FLAG) "
                "VALUES (1, 1, 'INBOX', '1', '1')");
        // The peer speaks no TLS: this account may log in without it.
        RegistryKey key(process->Registry, "Software\\zentravel\\DEMO\\", true);
        key.WriteString("MAIL_CLEAR_TEXT_ACCOUNTS", "1");
        key.Close();
        sink.lines.clear();

        const MailFetchCount count = ServerGetMail("1", "ALL", *db);
        ASSERT_TRUE(peer.bodyAnnounced) << sink.lines.join('\n').toStdString();
        EXPECT_EQ(count.stored, 0);
        EXPECT_EQ(count.failed, 1);
        const qsizetype at = sink.lines.indexOf("get mail pos (7)");
        ASSERT_GE(at, 0) << sink.lines.join('\n').toStdString();
        EXPECT_TRUE(sink.lines.value(at + 1).startsWith(c.said)) << sink.lines.value(at + 1).toStdString();
        EXPECT_EQ(rowsOf("SELECT COUNT(*) FROM OV_MAIL"), "0");
    }
}

}  // namespace
}  // namespace zentra::test
