#pragma once
// A mail prototype (an ".eml" file) sent to one address: every "@@@@@@" of it replaced by
// the address, its subject and body written as an outgoing mail of the user's first
// sending account (his own, or one of his positions') with the prototype's attachments,
// and handed to the server, which sends it over SMTP. No outside mailer runs.

#include <QByteArray>
#include <QString>

namespace zentra {

class TZThread;

// The prototype's file recorded as a document of the store; answers its key.
QString RecordMailPrototype(TZThread& session, const QString& path);

// The prototype's attachments stored as documents of the server (under plain names), in
// the message's order: what every mail of it then names, so many recipients share one
// upload. Raises when the server refuses one.
QStringList StorePrototypeAttachments(TZThread& session, const QByteArray& prototype);

// Raises when the user has no sending account or the server refused the mail.
// `attachmentDocuments`: what StorePrototypeAttachments answered for this prototype.
void SendPrototypeMail(TZThread& session, const QByteArray& prototype, const QString& address,
                       const QStringList& attachmentDocuments);

}  // namespace zentra
