#pragma once
// The rows fetching and sending both write: known addresses, the ties of mail documents, and
// the accounts' passwords moved out of their table.

#include "core/users/mail_account_secrets.h"

#include <QString>
#include <QStringList>

namespace zentra {

class TZThread;

// A key read from a row: neither empty nor "0".
bool IsMailKey(const QString& key);

// The OV_MAILADDRESS key of an address, inserted (with its display name) when unknown.
QString MailAddressKey(TZThread& session, const QString& address, const QString& name = {});

// Whether the server sent the mail of that Message-ID ("<...>", as SENT_MSGID keeps it) to
// the address (OV_MAILADDRESS key) as a recipient: what ties a bounce or a reply to a mail
// the office sent, rather than to headers anybody can write.
bool SentMailToAddress(TZThread& session, const QString& messageId, const QString& addressKey);

// The Message-IDs a mail answers: those of its In-Reply-To and References.
QStringList AnsweredMessageIds(const QString& inReplyTo, const QString& references);

// Ties a document to a record (OV_DOC_REL, dated today); `dataCollect` writes
// IS_DATACOLLECTMAIL "0", as the tie of a mail to a contact has. Answers the tie's key.
QString RelateMailDocument(TZThread& session, const QString& document, const QString& table, const QString& record,
                           const QString& type, bool dataCollect = false);

// The password of an account's login from its column's text: read from the secrets store
// when the column holds a reference; a password an old table still holds in the clear is
// moved there now and the column keeps the reference.
QString AccountLoginPassword(TZThread& session, const QString& account, const QString& column, MailLogin login,
                             const QString& value);

}  // namespace zentra
