/*
 * Speaks IMAP over one blocking QSslSocket. A command gets a numbered tag in send(), and receive()
 * gathers the untagged responses until the line with that tag arrives; the public methods pick
 * their results out of those lines. Callers connect first, then log in, open a mailbox and search
 * or fetch. Message fetches may be sent ahead with AskUidFetch and are read later in the same
 * order. Failures surface as MailError, apart from those Logout swallows.
 */
#include "mail/imap_session.h"

#include "platform/base/log_sink.h"

#include <QFile>
#include <QRegularExpression>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslSocket>

#include <algorithm>
#include <utility>

namespace zentra {

namespace {

// One response line of the server with the literals it carried, in order.
struct Response {
    // For "* 3 FETCH (UID 17 BODY[] {5}", five bytes and ")", the line is "* 3 FETCH (UID 17
    // BODY[] {5})" and the bytes are in `literals`. Mail content thus never mixes with the
    // protocol text that the patterns below search.
    QByteArray line;  // the literals' places hold "{n}"
    QList<QByteArray> literals;
};

// Limit for a single literal, 256 MiB, checked against the announced size before any of its bytes
// are read.
constexpr qint64 kMaxLiteralBytes = 256LL * 1024 * 1024;
constexpr qint64 kReservedUpFront = 1024 * 1024;

// While a fetch asked with AskUidFetch is unread, no other command may be issued: receive() would
// take the fetch's responses, and its tagged line, for untagged ones of the new command. Each
// asked fetch is to be collected with ReceiveUidFetch first.
class ImapClient : public ImapSession {
public:
    explicit ImapClient(const MailTlsSettings& tls) : m_tls(tls)
    {
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        // The extra certificates are added to the default authorities and do not replace them. The
        // same configuration serves both direct TLS and STARTTLS.
        if (!tls.caFile.isEmpty()) {
            QList<QSslCertificate> cas = config.caCertificates();
            cas += QSslCertificate::fromPath(tls.caFile);
            config.setCaCertificates(cas);
        }
        config.setPeerVerifyMode(QSslSocket::VerifyPeer);
        m_socket.setSslConfiguration(config);
    }

    // With Tls the handshake comes before the greeting. Otherwise the greeting and the
    // capabilities are read in clear text and the connection is upgraded if the server offers it.
    // Only StartTls insists on that; in the remaining case the session goes on unencrypted, which
    // Encrypted() tells the caller.
    void Connect(const QString& host, int port, MailSecurity security) override
    {
        m_host = host;
        if (security == MailSecurity::Tls) {
            m_socket.connectToHostEncrypted(host, static_cast<quint16>(port));
            if (!m_socket.waitForEncrypted(m_tls.timeoutMs))
                fail(QStringLiteral("TLS connection to %1:%2 failed").arg(host).arg(port));
        } else {
            m_socket.connectToHost(host, static_cast<quint16>(port));
            if (!m_socket.waitForConnected(m_tls.timeoutMs))
                fail(QStringLiteral("connection to %1:%2 failed").arg(host).arg(port));
        }
        const Response greeting = readResponse();
        // PREAUTH is the greeting of a server that regards the connection as already logged in.
        if (!greeting.line.startsWith("* OK") && !greeting.line.startsWith("* PREAUTH"))
            throw MailError(QStringLiteral("the server greeted with: ") + QString::fromUtf8(greeting.line));
        if (security == MailSecurity::Tls)
            return;
        // This list only decides whether to upgrade and is not kept, so nothing learned before the
        // handshake is used after it.
        const QList<Response> caps = command("CAPABILITY");
        bool offered = false;
        for (const Response& r : caps)
            offered = offered || r.line.toUpper().contains("STARTTLS");
        if (!offered) {
            if (security == MailSecurity::StartTls)
                throw MailError(QStringLiteral("the server offers no STARTTLS, and TLS is required"));
            return;
        }
        // Returns only after the tagged OK; a refusal throws here, before any handshake is
        // started.
        command("STARTTLS");
        // Bytes already behind the go-ahead came in clear text, yet the socket would hand
        // them out after the handshake as if they had come over TLS: a peer on the path
        // answering our next commands. Nothing of them is read; the connection ends.
        if (const qint64 injected = m_socket.bytesAvailable(); injected > 0) {
            m_socket.abort();
            LogNotice(QStringLiteral("IMAP server %1: %2 bytes came in clear text before the TLS handshake "
                                     "(injected by an attacker on the path?); the connection is dropped")
                          .arg(host)
                          .arg(injected));
            throw MailError(
                QStringLiteral("STARTTLS with %1 failed: clear text came before the TLS handshake").arg(host));
        }
        m_socket.startClientEncryption();
        if (!m_socket.waitForEncrypted(m_tls.timeoutMs))
            fail(QStringLiteral("STARTTLS with %1 failed").arg(host));
    }

    bool Encrypted() const override { return m_socket.isEncrypted(); }

    void Login(const QString& user, const QString& password) override
    {
        command("LOGIN " + argument(user) + ' ' + argument(password));
    }

    QStringList List(const QString& reference, const QString& pattern) override
    {
        QStringList names;
        for (const Response& r : command("LIST " + argument(reference) + ' ' + argument(pattern))) {
            if (!r.line.startsWith("* LIST "))
                continue;
            // readString takes literals by this running index, which has to start anew for each
            // response line.
            m_literalIndex = 0;
            // * LIST (flags) delimiter name
            qsizetype at = r.line.indexOf(')');
            if (at < 0)
                continue;
            at = skipSpaces(r.line, at + 1);
            readString(r, at, nullptr);  // the delimiter: a quoted character or NIL
            at = skipSpaces(r.line, at);
            QByteArray name;
            readString(r, at, &name);
            names << QString::fromUtf8(name);
        }
        return names;
    }

    // EXAMINE opens the mailbox read-only, so reading here does not change message flags.
    void Examine(const QString& mailbox) override { command("EXAMINE " + argument(mailbox)); }

    QList<qint64> UidSearch(const QString& criterion) override
    {
        QList<qint64> uids;
        // The criterion is sent as it stands, without quoting, so callers pass finished IMAP
        // search syntax.
        for (const Response& r : command("UID SEARCH " + criterion.toLatin1())) {
            if (!r.line.startsWith("* SEARCH"))
                continue;
            // "* SEARCH 4 9" leaves " 4 9" after eight characters and gives 4 and 9. A bare "*
            // SEARCH", the answer when nothing matches, gives one empty word, which fails the
            // number test.
            for (const QByteArray& word : r.line.mid(8).simplified().split(' '))
                if (bool ok = false; word.toLongLong(&ok) > 0 && ok)
                    uids << word.toLongLong();
        }
        return uids;
    }

    QHash<qint64, ImapMessageHead> UidMessageHeads(const QList<qint64>& uids) override
    {
        static const QRegularExpression size(QStringLiteral("\\bRFC822\\.SIZE (\\d+)"));
        QHash<qint64, ImapMessageHead> heads;
        // IMAP has no empty UID set, so no command is sent for an empty list.
        if (uids.isEmpty())
            return heads;
        for (const Response& r : command("UID FETCH " + UidSetText(uids).toLatin1()
                                         + " (UID RFC822.SIZE BODY.PEEK[HEADER.FIELDS (MESSAGE-ID)])")) {
            // A server may slip in FETCH responses of its own, such as flag changes; those without
            // a UID are skipped. UIDs the server does not know are simply absent from the result.
            const qint64 uid = fetchUid(r.line);
            if (uid <= 0)
                continue;
            ImapMessageHead& head = heads[uid];
            // Without a size in the line the capture is empty and the size becomes 0.
            head.size = size.match(QString::fromLatin1(r.line)).captured(1).toLongLong();
            if (r.literals.isEmpty())
                continue;
            // The header lines, folded or not: "Message-ID: <...>".
            QByteArray header = r.literals.first();
            // A folded header continues on a line starting with a space or tab. Joining those
            // lines first keeps an id that stands on the line below "Message-ID:" with its name.
            header.replace("\r\n ", " ").replace("\r\n\t", " ");
            for (const QByteArray& line : header.split('\n')) {
                const qsizetype colon = line.indexOf(':');
                if (colon > 0 && line.left(colon).trimmed().toLower() == "message-id") {
                    head.messageId = QString::fromUtf8(line.mid(colon + 1).trimmed());
                    break;
                }
            }
        }
        return heads;
    }

    // Adds exactly one entry per call, even for an empty list or a failed send, so that the caller
    // can pair each call with one ReceiveUidFetch. BODY.PEEK leaves the messages unmarked as seen.
    void AskUidFetch(const QList<qint64>& uids) override
    {
        AskedFetch asked;
        try {
            if (!uids.isEmpty())
                asked.tag = send("UID FETCH " + UidSetText(uids).toLatin1() + " (UID BODY.PEEK[])");
        } catch (const MailError& e) {
            asked.failure = QString::fromUtf8(e.what());
        }
        m_askedFetches << asked;
    }

    QHash<qint64, QByteArray> ReceiveUidFetch() override
    {
        if (m_askedFetches.isEmpty())
            throw MailError(QStringLiteral("no fetch was asked"));
        // The entry is taken off before its outcome is looked at, so a failed fetch is reported
        // once and the next call moves on to the following one.
        const AskedFetch asked = m_askedFetches.takeFirst();
        if (!asked.failure.isEmpty())
            throw MailError(asked.failure);
        QHash<qint64, QByteArray> messages;
        if (asked.tag.isEmpty())
            return messages;  // no UID was asked for
        // The body is moved out of the response because it may be large. Responses without a UID
        // or a literal carry no message and are passed over.
        for (Response& r : receive(asked.tag))
            if (const qint64 uid = fetchUid(r.line); uid > 0 && !r.literals.isEmpty())
                messages.insert(uid, std::move(r.literals.first()));
        return messages;
    }

    void Logout() override
    {
        // Calling this on a closed or never opened connection does nothing.
        if (m_socket.state() != QAbstractSocket::ConnectedState)
            return;
        try {
            command("LOGOUT");
        } catch (const MailError&) {
            // the server may close first; nothing is lost
        }
        m_socket.disconnectFromHost();
    }

    // Drops the connection without a LOGOUT; an orderly end needs Logout() before destruction.
    ~ImapClient() override { m_socket.abort(); }

private:
    // Call it directly after the failing socket operation, since errorString() tells only the last
    // error. Certificate problems are appended one by one.
    [[noreturn]] void fail(const QString& what)
    {
        QString text = what + QStringLiteral(": ") + m_socket.errorString();
        const QList<QSslError> errors = m_socket.sslHandshakeErrors();
        for (const QSslError& e : errors)
            text += QStringLiteral("; ") + e.errorString();
        throw MailError(text);
    }

    // A string argument: quoted, or as a literal when it holds what a quoted string may not.
    QByteArray argument(const QString& text)
    {
        const QByteArray utf8 = text.toUtf8();
        const bool plain = std::all_of(utf8.begin(), utf8.end(), [](char c) {
            return static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x7f;
        });
        // Text a"b goes out as "a\"b", and an empty text as "". Control characters and non-ASCII
        // bytes force a literal: "ü" is two bytes and gives "{2}" plus the \x01 mark. The mark
        // cannot occur in quoted text, which holds nothing below 0x20.
        if (plain) {
            QByteArray quoted = utf8;
            quoted.replace('\\', "\\\\").replace('"', "\\\"");
            return '"' + quoted + '"';
        }
        m_literals << utf8;
        return "{" + QByteArray::number(utf8.size()) + "}\x01";  // sent in parts by command()
    }

    QList<Response> command(const QByteArray& text) { return receive(send(text)); }

    // Sends the command and answers its tag; the responses are read by receive().
    QByteArray send(const QByteArray& text)
    {
        const QByteArray tag = "Z" + QByteArray::number(++m_tag);
        // Taking the list out empties it at once, so a command that fails halfway leaves no
        // literals to the next one.
        const QList<QByteArray> literals = std::exchange(m_literals, {});
        // "LOGIN {2}\x01 "pw"" under tag Z7 becomes the pieces "Z7 LOGIN {2}" and " "pw"". After
        // each piece but the last the server must answer with "+" before the literal may follow.
        QList<QByteArray> pieces = (tag + ' ' + text).split('\x01');
        for (int i = 0; i < pieces.size(); ++i) {
            write(pieces[i] + "\r\n");
            if (i + 1 < pieces.size()) {
                const Response go = readResponse();
                if (!go.line.startsWith('+'))
                    throw MailError(QString::fromUtf8(go.line));
                // The literal gets no line end of its own, as its length was announced; the next
                // piece continues the command line.
                m_socket.write(literals.value(i));
            }
        }
        return tag;
    }

    // The untagged responses up to the tagged one of `tag`, which must be the oldest command
    // still unanswered: a server answers commands in the order they were sent.
    QList<Response> receive(const QByteArray& tag)
    {
        QList<Response> untagged;
        for (;;) {
            Response r = readResponse();
            // The space after the tag matters: without it, Z1 would also match a line beginning
            // with "Z12". A status other than OK throws, and the untagged lines gathered so far
            // are dropped.
            if (r.line.startsWith(tag + ' ')) {
                const QByteArray status = r.line.mid(tag.size() + 1);
                if (!status.startsWith("OK"))
                    throw MailError(QString::fromUtf8(status));
                return untagged;
            }
            untagged << std::move(r);
        }
    }

    void write(const QByteArray& bytes)
    {
        m_socket.write(bytes);
        // waitForBytesWritten also returns false when there is nothing left to wait for, so only
        // bytes still queued count as a failure.
        if (!m_socket.waitForBytesWritten(m_tls.timeoutMs) && m_socket.bytesToWrite() > 0)
            fail(QStringLiteral("the server did not take the command"));
    }

    QByteArray readLine()
    {
        while (!m_socket.canReadLine()) {
            // Data that arrived before the server closed is still handed out; only a closed and
            // drained socket ends here. The timeout applies to each wait, not to the whole line.
            if (m_socket.state() != QAbstractSocket::ConnectedState && m_socket.bytesAvailable() == 0)
                throw MailError(QStringLiteral("the server closed the connection"));
            if (!m_socket.waitForReadyRead(m_tls.timeoutMs))
                fail(QStringLiteral("the server did not answer"));
        }
        QByteArray line = m_socket.readLine();
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
        return line;
    }

    QByteArray readBytes(qint64 count)
    {
        QByteArray bytes;
        // What a server announces is not yet sent: memory grows with the bytes that come.
        bytes.reserve(std::min(count, kReservedUpFront));
        // Reads no more than is missing, since the bytes after the literal belong to the rest of
        // the line. The timeout starts again with each arrival, so a long message may take longer
        // than timeoutMs as long as data keeps coming. A count of 0 reads nothing.
        while (bytes.size() < count) {
            if (m_socket.bytesAvailable() == 0 && !m_socket.waitForReadyRead(m_tls.timeoutMs))
                fail(QStringLiteral("the server did not send the whole message"));
            bytes += m_socket.read(count - bytes.size());
        }
        return bytes;
    }

    Response readResponse()
    {
        static const QRegularExpression literal(QStringLiteral("\\{(\\d+)\\}$"));
        Response r;
        for (;;) {
            const QByteArray line = readLine();
            r.line += line;
            // Matched against the piece just read, not r.line: when nothing follows a literal,
            // r.line still ends in its "{5}" and the same literal would be expected a second time.
            const QRegularExpressionMatch m = literal.match(QString::fromLatin1(line));
            if (!m.hasMatch())
                return r;
            const qint64 size = m.captured(1).toLongLong();
            if (size > kMaxLiteralBytes)
                throw MailError(QStringLiteral("the server sent a value larger than the fetch allows"));
            r.literals << readBytes(size);
        }
    }

    static qsizetype skipSpaces(const QByteArray& s, qsizetype at)
    {
        while (at < s.size() && s[at] == ' ')
            ++at;
        return at;
    }

    // A quoted string, an atom, NIL or a literal at `at` of the line; moves past it.
    void readString(const Response& r, qsizetype& at, QByteArray* out)
    {
        const QByteArray& s = r.line;
        QByteArray value;
        // Inside quotes a backslash makes the next character literal, so an escaped quote does not
        // end the string.
        if (at < s.size() && s[at] == '"') {
            for (++at; at < s.size() && s[at] != '"'; ++at) {
                if (s[at] == '\\' && at + 1 < s.size())
                    ++at;
                value += s[at];
            }
            ++at;
        } else if (at < s.size() && s[at] == '{') {
            const qsizetype end = s.indexOf('}', at);
            at = end < 0 ? s.size() : end + 1;
            // The line holds only "{n}"; the content is the next unused literal. The index moves
            // on even when the caller passes no `out`, so a skipped string does not shift the
            // later ones.
            value = r.literals.value(m_literalIndex++);
        } else {
            const qsizetype start = at;
            while (at < s.size() && s[at] != ' ')
                ++at;
            value = s.mid(start, at - start);
            if (value.toUpper() == "NIL")
                value.clear();
        }
        if (out)
            *out = value;
    }

    static qint64 fetchUid(const QByteArray& line)
    {
        // "* 3 FETCH (UID 17 ..." gives 17: the 3 is the message's position in the mailbox, not
        // its UID. 0 stands for no UID, as real ones start at 1.
        static const QRegularExpression uid(QStringLiteral("^\\* \\d+ FETCH \\(.*\\bUID (\\d+)"));
        const QRegularExpressionMatch m = uid.match(QString::fromLatin1(line));
        return m.hasMatch() ? m.captured(1).toLongLong() : 0;
    }

    MailTlsSettings m_tls;
    QSslSocket m_socket;
    QString m_host;
    int m_tag = 0;
    // Filled by argument() while a command is being built and emptied by send().
    QList<QByteArray> m_literals;
    int m_literalIndex = 0;
    // The fetches sent and not yet read, oldest first; a failure to send is told on reading.
    struct AskedFetch {
        QByteArray tag;  // empty when no UID was asked for
        QString failure;
    };
    QList<AskedFetch> m_askedFetches;
};

}  // namespace

std::unique_ptr<ImapSession> MakeImapClient(const MailTlsSettings& tls)
{
    return std::make_unique<ImapClient>(tls);
}

// {5, 3, 4, 9, 4} is sorted, freed of duplicates and written as "3:5,9", which keeps the command
// short for long runs. The list is taken by value, so the caller's order stays. An empty list
// gives an empty text, which the fetch methods here avoid sending.
QString UidSetText(QList<qint64> uids)
{
    std::sort(uids.begin(), uids.end());
    uids.erase(std::unique(uids.begin(), uids.end()), uids.end());
    QStringList ranges;
    for (qsizetype i = 0; i < uids.size();) {
        qsizetype j = i;
        // Moves j to the end of the run of consecutive UIDs that starts at i; a run of one is
        // written as a single number.
        while (j + 1 < uids.size() && uids[j + 1] == uids[j] + 1)
            ++j;
        ranges << (i == j ? QString::number(uids[i]) : QStringLiteral("%1:%2").arg(uids[i]).arg(uids[j]));
        i = j + 1;
    }
    return ranges.join(u',');
}

}  // namespace zentra
