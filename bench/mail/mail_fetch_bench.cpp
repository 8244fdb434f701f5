// Fetching and filing 1,000 messages of 20 KB from a real dovecot on 127.0.0.1 (started
// here, in a private folder): the mail manager's pass (`ServerGetMail`: Message-IDs and sizes
// first, the new messages fetched with BODY.PEEK[] up to 50 a command, each parsed and
// stored as a document with its rows, one transaction a message, the documents' files synced
// once a batch) against a bare loop fetching the same 1,000 messages, 50 a command as the
// pass asks, over one IMAPS connection libcurl makes and logs in. The figure is the pass's time over the loop's (aim: at most 3).
// Beside it is printed the time of a pass over an unchanged mailbox of 10,000 messages, which
// asks only for what it has not stored.

#include "bench/support/ratio_reporter.h"
#include "core/users/mail_account_secrets.h"
#include "mail/mail_fetch.h"
#include "platform/base/registry.h"
#include "tests/mail/mail_fixture.h"
#include "tests/support/mail_servers.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>

#include <curl/curl.h>
#include <poll.h>

#include <benchmark/benchmark.h>

using namespace zentra;

namespace {

constexpr int kMessages = 1000;
constexpr int kBytes = 20 * 1024;
constexpr int kLargeMailbox = 10000;
// Both sides must have brought every message's bytes: the pass stored them as documents,
// the loop received them.
bool sameWork = true;
qint64 messageBytes = 0;  // of the 1,000 messages as appended

class Office : public test::MailFixture {
public:
    Office()
    {
        SetUp();
        startError = servers.Start(folder.path());
        if (!startError.isEmpty())
            return;
        RegistryKey key(process->Registry, "Software\\zentravel\\DEMO\\", true);
        key.WriteString("MAIL_TLS_CA_FILE", servers.caFile);
        key.Close();
        user = test::MailServers::User(1);
        execute("INSERT INTO OV_MAIL_POP3 (OV_MAIL_POP3, POP3_HOST, POP3_PORT, POP3_USER, SSL_FLAG, OV_USER, OV_POS) "
                "VALUES (1, '127.0.0.1', :P, :U, '1', 1, 10)",
                {QString::number(servers.imapsPort), user});
        execute("UPDATE OV_MAIL_POP3 SET POP3_PASS = :R",
                {StoreMailAccountPassword(*db, "1", MailLogin::Imap, servers.password)});
        QStringList files;
        const QByteArray body = QByteArray(kBytes, 'x').replace(QByteArray(76, 'x'), QByteArray(74, 'y') + "\r\n");
        for (int i = 1; i <= kMessages; ++i) {
            files << dir.filePath(QString("m%1.eml").arg(i));
            const QByteArray message = "From: anna@client.test\r\nTo: " + user.toUtf8() + "\r\nSubject: Message "
                                       + QByteArray::number(i) + "\r\nMessage-ID: <m" + QByteArray::number(i)
                                       + "@client.test>\r\nDate: Tue, 15 Dec 2026 09:00:00 +0000\r\nMIME-Version: "
                                         "1.0\r\nContent-Type: text/plain\r\n\r\n"
                                       + body.left(kBytes);
            write(files.last(), message);
            messageBytes += message.size();
        }
        // In batches: the helper that appends them has a time limit per call.
        for (qsizetype i = 0; i < files.size() && startError.isEmpty(); i += 100)
            startError = servers.Append(user, "INBOX", files.mid(i, 100));
        // The first pass records the mailboxes; only INBOX is fetched from then on.
        ServerGetMail("1", "ALL", *db);
        execute("UPDATE OV_MAIL_POP3_MBOX SET SYNCH_FLAG = '1', IN_FLAG = '1', OUT_FLAG = '0' WHERE MBNAME = 'INBOX'");
    }
    ~Office() override { TearDown(); }

    // A second account whose mailbox holds 10,000 short messages, all stored once: what an
    // unchanged pass then costs is the list of what the server has, not the messages.
    QString fillLargeMailbox()
    {
        const QString other = test::MailServers::User(2);
        execute("INSERT INTO OV_MAIL_POP3 (OV_MAIL_POP3, POP3_HOST, POP3_PORT, POP3_USER, SSL_FLAG, OV_USER, OV_POS) "
                "VALUES (2, '127.0.0.1', :P, :U, '1', 1, 10)",
                {QString::number(servers.imapsPort), other});
        execute("UPDATE OV_MAIL_POP3 SET POP3_PASS = :R WHERE OV_MAIL_POP3 = 2",
                {StoreMailAccountPassword(*db, "2", MailLogin::Imap, servers.password)});
        QDir().mkpath(dir.filePath("large"));
        QStringList files;
        for (int i = 1; i <= kLargeMailbox; ++i) {
            files << dir.filePath(QString("large/l%1.eml").arg(i));
            write(files.last(),
                  "From: bob@client.test\r\nTo: " + other.toUtf8() + "\r\nSubject: Note " + QByteArray::number(i)
                      + "\r\nMessage-ID: <l" + QByteArray::number(i)
                      + "@client.test>\r\nDate: Tue, 15 Dec 2026 09:00:00 +0000\r\n\r\nA short note.\r\n");
        }
        for (qsizetype i = 0; i < files.size(); i += 500)
            if (QString error = servers.Append(other, "INBOX", files.mid(i, 500)); !error.isEmpty())
                return error;
        ServerGetMail("2", "ALL", *db);
        execute("UPDATE OV_MAIL_POP3_MBOX SET SYNCH_FLAG = '1', IN_FLAG = '1', OUT_FLAG = '0' WHERE MBNAME = 'INBOX'");
        if (const MailFetchCount first = ServerGetMail("2", "ALL", *db); first.stored != kLargeMailbox)
            return QString("the first pass stored %1 of %2").arg(first.stored).arg(kLargeMailbox);
        return {};
    }
    void TestBody() override {}

    // The bytes of the stored mail documents (each message's own file).
    qint64 storedMessageBytes() const
    {
        qint64 total = 0;
        QDirIterator it(dir.filePath("DOCS/OrvoDocuments"), {"Mail.eml"}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            total += it.nextFileInfo().size();
        return total;
    }

    // Forgets what the last pass stored, so the next one fetches everything again.
    void forget()
    {
        execute("DELETE FROM OV_MAIL");
        execute("DELETE FROM OV_MAIL_ADDR");
        execute("DELETE FROM OV_DOC");
        execute("DELETE FROM OV_DOC_REL");
        QDir(dir.filePath("DOCS/OrvoDocuments")).removeRecursively();
    }

    using test::MailFixture::db;
    using test::MailFixture::value;
    QTemporaryDir folder;
    test::MailServers servers;
    QString startError, user;
};

Office& office()
{
    static Office instance;
    return instance;
}

void ThroughTheMailManager(benchmark::State& state)
{
    Office& o = office();
    if (!o.startError.isEmpty()) {
        state.SkipWithError(o.startError.toStdString().c_str());
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        o.forget();
        state.ResumeTiming();
        const MailFetchCount count = ServerGetMail("1", "ALL", *o.db);
        state.PauseTiming();
        sameWork = sameWork && count.stored == kMessages && o.storedMessageBytes() == messageBytes;
        state.ResumeTiming();
    }
}

// Runs once, after the full fetches (which forget what they stored between their runs).
void AnUnchangedMailboxOf10000(benchmark::State& state)
{
    Office& o = office();
    QString error = o.startError.isEmpty() ? o.fillLargeMailbox() : o.startError;
    if (!error.isEmpty()) {
        std::printf("no pass over an unchanged mailbox of 10,000 messages: %s\n", qPrintable(error));
        state.SkipWithError(error.toStdString().c_str());
        return;
    }
    int stored = 0;
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state)
        stored = ServerGetMail("2", "ALL", *o.db).stored;
    std::printf("a pass over an unchanged mailbox of 10,000 messages: %lld ms, %d stored\n",
                static_cast<long long>(timer.elapsed()), stored);
}

// A program's IMAP conversation over libcurl's connection: libcurl connects, makes the TLS
// session and logs in; the commands are written and their responses read by hand, as
// libcurl's own transfer keeps at most 300 KB of a custom command's response.
class BareImap {
public:
    BareImap(const QByteArray& url, const QByteArray& ca, const QByteArray& login, const QByteArray& password)
        : m_curl(curl_easy_init())
    {
        curl_easy_setopt(m_curl, CURLOPT_URL, url.constData());
        curl_easy_setopt(m_curl, CURLOPT_CAINFO, ca.constData());
        curl_easy_setopt(m_curl, CURLOPT_USERNAME, login.constData());
        curl_easy_setopt(m_curl, CURLOPT_PASSWORD, password.constData());
        curl_easy_setopt(m_curl, CURLOPT_CONNECT_ONLY, 1L);
        m_ok = curl_easy_perform(m_curl) == CURLE_OK
               && curl_easy_getinfo(m_curl, CURLINFO_ACTIVESOCKET, &m_socket) == CURLE_OK;
    }
    ~BareImap() { curl_easy_cleanup(m_curl); }
    BareImap(const BareImap&) = delete;
    BareImap& operator=(const BareImap&) = delete;

    // Sends `command` and reads its response to the tagged reply; each literal that
    // follows a FETCH line counts as a message, its size added to `bytes`. False when the
    // command failed or the connection did.
    bool run(const QByteArray& command, int& messages, qint64& bytes)
    {
        const QByteArray tag = "Z" + QByteArray::number(++m_tags);
        if (!m_ok || !send(tag + " " + command + "\r\n"))
            return false;
        m_buffer.clear();
        qsizetype at = 0;
        for (;;) {
            const qsizetype end = m_buffer.indexOf("\r\n", at);
            if (end < 0) {
                if (!receive())
                    return false;
                continue;
            }
            if (m_buffer.mid(at, tag.size() + 1) == tag + " ")
                return m_buffer.mid(at + tag.size() + 1, 2) == "OK";
            qsizetype next = end + 2;
            if (m_buffer.at(at) == '*' && end > at && m_buffer.at(end - 1) == '}') {
                const qsizetype open = m_buffer.lastIndexOf('{', end);
                const qint64 size = m_buffer.mid(open + 1, end - 2 - open).toLongLong();
                while (m_buffer.size() < next + size)
                    if (!receive())
                        return false;
                ++messages;
                bytes += size;
                next += size;
            }
            at = next;
        }
    }

private:
    bool wait(short events)
    {
        pollfd descriptor{int(m_socket), events, 0};
        return poll(&descriptor, 1, 10000) > 0;
    }
    bool send(const QByteArray& bytes)
    {
        for (qsizetype at = 0; at < bytes.size();) {
            size_t sent = 0;
            const CURLcode code = curl_easy_send(m_curl, bytes.constData() + at, size_t(bytes.size() - at), &sent);
            if (code == CURLE_AGAIN ? !wait(POLLOUT) : code != CURLE_OK)
                return false;
            at += qsizetype(sent);
        }
        return true;
    }
    bool receive()
    {
        char chunk[65536];
        for (;;) {
            size_t read = 0;
            const CURLcode code = curl_easy_recv(m_curl, chunk, sizeof chunk, &read);
            if (code == CURLE_OK && read > 0) {
                m_buffer.append(chunk, qsizetype(read));
                return true;
            }
            if (code != CURLE_AGAIN || !wait(POLLIN))
                return false;
        }
    }

    CURL* m_curl;
    curl_socket_t m_socket = CURL_SOCKET_BAD;
    bool m_ok = false;
    int m_tags = 0;
    QByteArray m_buffer;
};

// The loop a program on libcurl writes to fetch the same messages: one IMAPS connection,
// the mailbox selected once, "UID FETCH" of 50 messages a command as the pass asks, the
// bytes of each message taken from the command's response.
void BareLibcurl(benchmark::State& state)
{
    Office& o = office();
    if (!o.startError.isEmpty()) {
        state.SkipWithError(o.startError.toStdString().c_str());
        return;
    }
    const QByteArray url = QString("imaps://127.0.0.1:%1/").arg(o.servers.imapsPort).toUtf8();
    constexpr int kPerCommand = 50;
    for (auto _ : state) {
        BareImap imap(url, o.servers.caFile.toUtf8(), o.user.toUtf8(), o.servers.password.toUtf8());
        int fetched = 0, none = 0;
        qint64 bytes = 0, noBytes = 0;
        bool ok = imap.run("SELECT INBOX", none, noBytes);
        for (int first = 1; first <= kMessages && ok; first += kPerCommand)
            ok = imap.run("UID FETCH " + QByteArray::number(first) + ":"
                              + QByteArray::number(std::min(first + kPerCommand - 1, kMessages)) + " (UID BODY.PEEK[])",
                          fetched, bytes);
        sameWork = sameWork && ok && fetched == kMessages && bytes == messageBytes;
    }
}

BENCHMARK(ThroughTheMailManager)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(BareLibcurl)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(AnUnchangedMailboxOf10000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    curl_global_init(CURL_GLOBAL_DEFAULT);
    benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (!sameWork)
        std::printf("the two sides did not bring the same messages' bytes: no ratio\n");
    reporter.PrintRatio(sameWork, "ThroughTheMailManager", "BareLibcurl",
                        "fetching and filing 1,000 messages of 20 KB over a bare loop on libcurl (aim <= 3)");
    benchmark::Shutdown();
    return 0;
}
