#pragma once
// The passwords of an application's mail accounts (OV_MAIL_POP3's IMAP and SMTP logins).
// They live in the application registry key's owner-only secrets file, named after the
// account's key; the table's password columns keep only that name, so no query of the
// table, a client's included, reads a password. Every password read or written is masked
// in the log from then on.

#include <QString>

namespace zentra {

class TZThread;

enum class MailLogin { Imap, Smtp };

// The text the table keeps in place of the password ("MAIL_ACCOUNT_12_IMAP_PASS").
QString MailPasswordReference(const QString& accountKey, MailLogin login);
// Whether a column's text is such a reference (rather than a password written before).
bool IsMailPasswordReference(const QString& columnText);

// Writes the password into the secrets file of the session's application; answers the
// reference for the table. Raises when the application has no registry key.
QString StoreMailAccountPassword(TZThread& session, const QString& accountKey, MailLogin login,
                                 const QString& password);
// The password a column's reference names (empty when the secret is missing).
QString ReadMailAccountPassword(TZThread& session, const QString& reference);

}  // namespace zentra
