#pragma once
// A mail prototype (an ".eml" file) sent to one address: every "@@@@@@" of it replaced by
// the address, its subject and body written as an outgoing mail of the user's first
// sending account (his own, or one of his positions') and handed to the server, which sends
// it over SMTP. No outside mailer runs.

#include <QByteArray>
#include <QString>

namespace zentra {

class TZThread;

// The prototype's file recorded as a document of the store; answers its key.
QString RecordMailPrototype(TZThread& session, const QString& path);

// Raises when the user has no sending account or the server refused the mail.
void SendPrototypeMail(TZThread& session, const QByteArray& prototype, const QString& address);

}  // namespace zentra
