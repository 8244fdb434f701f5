#pragma once
// Real mail servers for the mail tests, each in a private folder on free ports of
// 127.0.0.1, from a configuration generated there, stopped by Stop and ended with the
// test process however it ends:
//  - dovecot (IMAP with STARTTLS and IMAPS, a passwd-file user, maildir with INBOX, Sent,
//    Junk and Archive), with a certificate made by openssl at start, which only the tests
//    trust (`caFile`);
//  - an SMTP sink on Debian's aiosmtpd (STARTTLS, AUTH with the password "sink-pw"), which
//    stores each message with its envelope and can refuse one recipient.
// Messages are seeded and their flags read through tests/support/mail_servers.py.

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class QProcess;

namespace zentra::test {

class MailServers {
public:
    MailServers();  // out of line: the processes' type is complete only there
    ~MailServers();
    MailServers(const MailServers&) = delete;
    MailServers& operator=(const MailServers&) = delete;

    // Starts both servers in `folder` (made when missing); empty answer on success, else why not.
    // `refusedRecipient`: an address the sink answers with 550.
    QString Start(const QString& folder, const QString& refusedRecipient = {});
    void Stop();

    // Appends the files to a mailbox of a user; `flags` like "\\Seen". Empty answer on success.
    QString Append(const QString& user, const QString& mailbox, const QStringList& files,
                   const QString& flags = {}) const;
    // "<n> (UID <uid> FLAGS (...))" lines of a user's mailbox, read without changing its flags.
    QStringList Flags(const QString& user, const QString& mailbox) const;
    // A peer in front of the server on `targetPort` that hides its "STARTTLS" and keeps what
    // the client sends (ClientBytesThroughStripper); its port, or 0 when it did not start.
    int StripStartTls(int targetPort);
    QByteArray ClientBytesThroughStripper(int targetPort) const;
    // A peer in front of the server on `targetPort` that sends `injected` in clear text right
    // behind the server's go-ahead to STARTTLS, as an attacker on the path would; its port, or
    // 0 when it did not start.
    int InjectAfterStartTls(int targetPort, const QByteArray& injected);
    // The messages the sink accepted, oldest first: the message text and its envelope (JSON).
    QStringList SinkMessages() const;
    QStringList SinkEnvelopes() const;

    // The IMAP users, each with a mailbox of its own (so tests sharing the servers never meet),
    // all with the same password.
    static QString User(int n) { return QStringLiteral("box%1@example.test").arg(n); }
    static constexpr int kUsers = 12;
    QString password = QStringLiteral("office-pw");
    static QString SinkPassword() { return QStringLiteral("sink-pw"); }
    int imapPort = 0, imapsPort = 0, smtpPort = 0;
    QString caFile;  // the servers' self-signed certificate: trust it in tests only

private:
    QString runHelper(const QStringList& arguments, QString* output) const;
    // Starts a peer of the helper script whose port it writes to "<stem>.port"; its port or 0.
    int startBetween(const QString& stem, const QStringList& arguments);
    QString m_folder;
    // Children of this process that die with it (a test killed at its time-out leaves no
    // server behind).
    std::unique_ptr<QProcess> m_dovecot, m_sink;
    std::vector<std::unique_ptr<QProcess>> m_peers;  // the peers between a client and a server
};

}  // namespace zentra::test
