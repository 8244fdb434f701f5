#pragma once
// What the mail viewer and composer read of the server's tables, asked of the server and
// answered there with the request's user, because a client of another computer reads
// none of the mail, document or contact tables itself:
//   the records of a sender's address (its key, its contact and business) — only of an
//   address in one of the user's own mails —,
//   the file names of a document he may read (a stored mail, a prototype's page),
//   the mail prototypes every composer offers, with their documents,
//   the signature template of the user's own organisation unit,
//   and a contact's wish for no mail and the contact log of a mass mail the user sent.

#include <QList>
#include <QString>
#include <QStringList>

namespace zentra {

class TZThread;
struct TSessionIdentity;

struct MailSenderRecords {
    QString address;   // OV_MAILADDRESS
    QString contact;   // the address's contact, empty when none
    QString business;  // the business of the address's tie to that contact, empty when none
    QString role;      // the user's default position: a contact made from the address is filed under it
};

struct MailDocumentNames {
    QString stored;  // STORED_FILE_NAME
    QString file;    // FILE_NAME
};

struct MailPrototypeDocument {
    QString document, fileName;
};

struct MailPrototype {
    QString key, document, subject;
    QList<MailPrototypeDocument> attachments;
};

struct MailSignature {
    QString page;     // the unit's MAIL_SIGNATURE_HTM, a page template of the resources
    QString picture;  // the unit's UIMAGE
};

// Raises "None of your mail has this address" for an address no mail of the user's
// (sent by him, or fetched for an account of his or his positions') names; an
// administrator's request and the hosting instance's own call reach every address.
MailSenderRecords SenderRecordsOfUser(TZThread& session, const QString& address, const TSessionIdentity* identity);

// Raises with the refusal when the user may not read the document.
MailDocumentNames ReadableDocumentNames(TZThread& session, const QString& document, const TSessionIdentity* identity);

// The titles of the prototypes, in order.
QStringList MailPrototypeTitles(TZThread& session);
// The prototype of that title; an empty key when there is none.
MailPrototype MailPrototypeOfTitle(TZThread& session, const QString& title);

// The signature of the unit of `user`'s default position; empty when he has none or the
// application keeps no organisation units.
MailSignature MailSignatureOfUser(TZThread& session, const QString& user);

// Whether the contact asked for no mail (NOMAILS or DENIEDMAILS neither empty nor "0"); a
// contact table the application lacks asks nothing.
bool ContactRefusesMail(TZThread& session, const QString& contact);

// Logs in the contact's log (OV_CONT_EVENT, "MAIL_SENDING") that the mass-mail prototype
// `prototype` went to `address`. Raises, writing nothing, unless the address is in one of the
// user's own mails (as SenderRecordsOfUser) and he may read the prototype's document.
void LogContactMailing(TZThread& session, const QString& contact, const QString& address, const QString& prototype,
                       const TSessionIdentity* identity);

// The client's side: the same asked of the session's server (the hosting instance answers
// its own). Raise with the server's reason.
MailSenderRecords AskSenderRecords(TZThread& session, const QString& address);
MailDocumentNames AskDocumentNames(TZThread& session, const QString& document);
QStringList AskMailPrototypeTitles(TZThread& session);
MailPrototype AskMailPrototype(TZThread& session, const QString& title);
MailSignature AskMailSignature(TZThread& session);
bool AskContactRefusesMail(TZThread& session, const QString& contact);
void AskLogContactMailing(TZThread& session, const QString& contact, const QString& address, const QString& prototype);

}  // namespace zentra
