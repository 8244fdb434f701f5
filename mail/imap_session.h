#pragma once
// What the mail fetch needs of an IMAP server (RFC 3501), and our own client for it on
// Qt's sockets. Only the commands the fetch uses: LOGIN, LIST, EXAMINE, UID SEARCH and
// UID FETCH of BODY.PEEK[...] — a mailbox is opened read-only and every body is fetched
// with PEEK, so fetching never changes a message's \Seen flag on the server. Every
// failure raises MailError with the server's or the socket's words.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <stdexcept>

namespace zentra {

class MailError : public std::runtime_error {
public:
    explicit MailError(const QString& text) : std::runtime_error(text.toStdString()) {}
};

// How a connection is secured: TLS from the first byte, STARTTLS (the connection fails
// before anything is sent when the server offers none), or STARTTLS when offered and clear
// text otherwise (only for an account whose setting allows it).
enum class MailSecurity { Tls, StartTls, StartTlsIfOffered };

struct MailTlsSettings {
    QString caFile;  // certificates trusted besides the system's (empty: the system's only)
    int timeoutMs = 30000;
};

struct ImapMessageHead {
    QString messageId;
    qint64 size = 0;  // RFC822.SIZE
};

class ImapSession {
public:
    virtual ~ImapSession() = default;
    virtual void Connect(const QString& host, int port, MailSecurity security) = 0;
    // Whether the connection is encrypted now (after Connect).
    virtual bool Encrypted() const = 0;
    virtual void Login(const QString& user, const QString& password) = 0;
    // The mailbox names as the server lists them.
    virtual QStringList List(const QString& reference, const QString& pattern) = 0;
    // Opens a mailbox read-only.
    virtual void Examine(const QString& mailbox) = 0;
    virtual QList<qint64> UidSearch(const QString& criterion) = 0;
    // The "Message-ID" header value (empty when it has none) and the size of each UID the
    // server has.
    virtual QHash<qint64, ImapMessageHead> UidMessageHeads(const QList<qint64>& uids) = 0;
    // Asks for the whole messages of the UIDs in one command, their flags untouched, without
    // waiting for them: the server sends them while the caller files what came before.
    // Never raises; a command that could not be sent fails its ReceiveUidFetch.
    virtual void AskUidFetch(const QList<qint64>& uids) = 0;
    // The messages of the oldest fetch asked and not yet received, by UID; a UID the server
    // has not is missing.
    virtual QHash<qint64, QByteArray> ReceiveUidFetch() = 0;
    virtual void Logout() = 0;
};

std::unique_ptr<ImapSession> MakeImapClient(const MailTlsSettings& tls);

// "1:3,7" for the UIDs 1, 2, 3 and 7.
QString UidSetText(QList<qint64> uids);

}  // namespace zentra
