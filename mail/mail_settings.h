#pragma once
// The mail manager's settings in the installed application's registry key:
//   MAIL_TLS_CA_FILE          a file of certificates trusted besides the system's (a company's
//                             own authority, or the local test servers'); empty: the system's only
//   MAIL_CLEAR_TEXT_ACCOUNTS  the OV_MAIL_POP3 ids (separated by "," or spaces) whose servers may
//                             be spoken to without TLS when they offer none. Every other
//                             account needs TLS from the start (SSL_FLAG, SMTP_SSL_FLAG) or
//                             STARTTLS, so a peer that strips "STARTTLS" never sees a password.
//                             The setting lives with the host's configuration, not in a row a
//                             user could write, and each connection it lets through in clear
//                             is traced.

#include "mail/imap_session.h"

#include <QSet>

namespace zentra {

class TZThread;

struct MailSettings {
    MailTlsSettings tls;
    QSet<QString> clearTextAccounts;

    bool AllowsClearText(const QString& account) const { return clearTextAccounts.contains(account.trimmed()); }
};

MailSettings ReadMailSettings(const TZThread& session);

// The trace line of a connection made without TLS by the account's setting.
void TraceClearTextMail(const QString& account, const QString& what, const QString& host);

}  // namespace zentra
