#pragma once
// Hands a built message to an SMTP server through libcurl, in process (no external mailer,
// no shell): TLS from the start ("smtps") or STARTTLS, the server's certificate and name
// always verified, a login when the account has one (libcurl reads no answer that came in
// clear text behind the go-ahead to STARTTLS: such a send fails). The message counts as sent once the
// server accepted its data; a connection that closes uncleanly afterwards changes nothing,
// so a retry never sends it twice. A refused recipient fails the whole send.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace zentra {

struct SmtpServer {
    QString host;
    int port = 0;  // 0: 465 with implicit TLS, else 25
    QString user, password;
    bool implicitTls = false;
    bool requireTls = false;  // without implicit TLS: STARTTLS must succeed
    QString caFile;           // trusted besides the system's certificates
    int timeoutSeconds = 60;
};

struct SmtpOutcome {
    bool accepted = false;
    QString error;  // the server's or the transport's words when not accepted
};

SmtpOutcome SmtpSendMessage(const SmtpServer& server, const QString& sender, const QStringList& recipients,
                            const QByteArray& message);

}  // namespace zentra
