/*
 * Answers the mail viewer's and composer's questions from the server's tables, and puts the same
 * questions from a client. The first group of functions runs on the server; where an answer
 * depends on rights, it checks the request's identity before it reads or writes the records. The
 * Ask functions send their arguments as a list of texts and rebuild the record from the returned
 * texts by position, so both sides must keep the same order of fields. A null identity is the
 * hosting instance's own call and skips the checks on addresses and documents.
 */
#include "mail/mail_reading_requests.h"

#include "core/context/zthread.h"
#include "documents/document_rights.h"
#include "mail/mail_client_requests.h"
#include "mail/mail_rows.h"
#include "platform/base/exception.h"
#include "platform/base/log_sink.h"
#include "remote/request_identity.h"
#include "storage/query/service_queries.h"

#include <QDate>
#include <QTime>

namespace zentra {

namespace {

// A key a lookup answered; the dictionary's "0" for none is none.
QString keyOrEmpty(const QString& value)
{
    // Trimmed before the comparison, so a padded "0" counts as no key too.
    const QString key = value.trimmed();
    return key == u"0" ? QString() : key;
}

// Raises unless an administrator asks, the hosting instance itself, or one of the user's own
// mails names the address; answers the address's key, empty when it has none.
QString requireAddressInOwnMail(TZThread& session, const QString& address, const TSessionIdentity* identity)
{
    const QString user = RequestUserKey(session, identity);
    const QString key = keyOrEmpty(
        QueryValue(&session, QStringLiteral("SELECT OV_MAILADDRESS FROM OV_MAILADDRESS WHERE (MADDRESS = :A)"),
                   {address.trimmed()}));
    // An address the table does not know raises the same text as one found only in other users'
    // mail, so the message does not tell the two apart. The bound values follow the placeholders
    // in the text: the address key first, then the user three times for the condition appended at
    // the end.
    if (identity && !identity->isAdmin
        && (key.isEmpty()
            || QueryValue(&session,
                          QStringLiteral("SELECT OV_MAIL.OV_MAIL FROM OV_MAIL WHERE (OV_MAIL.OV_MAIL IN (SELECT "
                                         "OV_MAIL_ADDR.OV_MAIL FROM OV_MAIL_ADDR WHERE (OV_MAIL_ADDR.OV_MAILADDRESS = "
                                         ":A))) AND ")
                              + OwnMailCondition(),
                          {key, user, user, user})
                   .isEmpty()))
        throw Exception(QStringLiteral("None of your mail has this address"));
    return key;
}

}  // namespace

MailSenderRecords SenderRecordsOfUser(TZThread& session, const QString& address, const TSessionIdentity* identity)
{
    const QString user = RequestUserKey(session, identity);
    const QString key = requireAddressInOwnMail(session, address, identity);
    MailSenderRecords records;
    records.address = key;
    // Only an administrator or the hosting instance gets this far with an unknown address. Contact
    // and business then stay empty, while the role is still looked up.
    if (IsMailKey(key)) {
        // The business is the tie's, as fetching and sending file the mail under it.
        const QList<ServiceRow> rows = QueryRows(
            &session,
            QStringLiteral("SELECT OV_CONTACT, OV_BUSINESS FROM OV_CONTACT_MAILADDR WHERE (OV_MAILADDRESS = :A) ORDER "
                           "BY OV_CONTACT_MAILADDR"),
            {key});
        // With several ties the first in key order decides. Contact and business are taken from
        // the same row, so the business belongs to the tie with that contact.
        if (!rows.isEmpty()) {
            records.contact = keyOrEmpty(rows.front().value(QStringLiteral("OV_CONTACT")));
            records.business = keyOrEmpty(rows.front().value(QStringLiteral("OV_BUSINESS")));
        }
    }
    // The role depends on the user alone, not on the address. Without a user it stays empty.
    if (!user.isEmpty()) {
        try {
            records.role =
                QueryValue(&session, QStringLiteral("SELECT DEFAULT_ROLE FROM OV_USER WHERE (OV_USER = :U)"), {user})
                    .trimmed();
        } catch (const std::exception& e) {
            LogError(e);  // an application without default positions files new contacts without one
        }
    }
    return records;
}

// The right is checked before the row is read, so a refused user does not get as far as the names.
// An empty or "0" key is turned away before either step.
MailDocumentNames ReadableDocumentNames(TZThread& session, const QString& document, const TSessionIdentity* identity)
{
    const QString key = document.trimmed();
    if (!IsMailKey(key))
        throw Exception(QStringLiteral("No document is given"));
    if (identity)
        if (const QString refusal = DocumentAccessRefusal(session, key, *identity, DocumentAccess::Read);
            !refusal.isEmpty())
            throw Exception(refusal);
    const QList<ServiceRow> rows = QueryRows(
        &session, QStringLiteral("SELECT STORED_FILE_NAME, FILE_NAME FROM OV_DOC WHERE (OV_DOC = :D)"), {key});
    if (rows.isEmpty())
        throw Exception(QStringLiteral("The document %1 does not exist").arg(key));
    return {rows.front().value(QStringLiteral("STORED_FILE_NAME")), rows.front().value(QStringLiteral("FILE_NAME"))};
}

// Titles need not be unique: two prototypes of one title are listed twice, and
// MailPrototypeOfTitle then answers the one with the first key.
QStringList MailPrototypeTitles(TZThread& session)
{
    QStringList titles;
    for (const ServiceRow& row :
         QueryRows(&session, QStringLiteral("SELECT TITLE FROM OV_MAILPROT ORDER BY TITLE, OV_MAILPROT")))
        titles << row.value(QStringLiteral("TITLE"));
    return titles;
}

// The title is compared as given, without trimming, so it should be passed on exactly as
// MailPrototypeTitles listed it.
MailPrototype MailPrototypeOfTitle(TZThread& session, const QString& title)
{
    const QList<ServiceRow> rows = QueryRows(
        &session,
        QStringLiteral("SELECT OV_MAILPROT, OV_DOC, SUBJECT FROM OV_MAILPROT WHERE (TITLE = :T) ORDER BY OV_MAILPROT"),
        {title});
    if (rows.isEmpty())
        return {};
    MailPrototype prototype{rows.front().value(QStringLiteral("OV_MAILPROT")).trimmed(),
                            keyOrEmpty(rows.front().value(QStringLiteral("OV_DOC"))),
                            rows.front().value(QStringLiteral("SUBJECT")),
                            {}};
    // The inner join leaves out an attachment whose document row no longer exists, so the list can
    // be shorter than the rows of OV_MAILPROT_ATT.
    for (const ServiceRow& row : QueryRows(
             &session,
             QStringLiteral("SELECT OV_MAILPROT_ATT.OV_DOC, OV_DOC.FILE_NAME FROM OV_MAILPROT_ATT INNER JOIN OV_DOC ON "
                            "OV_MAILPROT_ATT.OV_DOC = OV_DOC.OV_DOC WHERE (OV_MAILPROT_ATT.OV_MAILPROT = :P) ORDER BY "
                            "OV_MAILPROT_ATT.OV_DOC"),
             {prototype.key}))
        prototype.attachments << MailPrototypeDocument{row.value(QStringLiteral("OV_DOC")).trimmed(),
                                                       row.value(QStringLiteral("FILE_NAME"))};
    return prototype;
}

// Follows the user's DEFAULT_ROLE to the position and the position to its organisation unit. A gap
// in that chain, such as a user without a default position, yields no row and so an empty
// signature. A failing query ends the same way, with a trace line in place of an exception.
MailSignature MailSignatureOfUser(TZThread& session, const QString& user)
{
    try {
        const QList<ServiceRow> rows = QueryRows(
            &session,
            QStringLiteral("SELECT OV_ORGAN_UNIT.MAIL_SIGNATURE_HTM, OV_ORGAN_UNIT.UIMAGE FROM (OV_ORGAN_UNIT "
                           "INNER JOIN OV_POS ON OV_ORGAN_UNIT.OV_ORGAN_UNIT = OV_POS.OV_ORGAN_UNIT) INNER "
                           "JOIN OV_USER ON OV_POS.OV_POS = OV_USER.DEFAULT_ROLE WHERE (OV_USER.OV_USER = :U)"),
            {user.trimmed()});
        if (rows.isEmpty())
            return {};
        return {rows.front().value(QStringLiteral("MAIL_SIGNATURE_HTM")).trimmed(),
                rows.front().value(QStringLiteral("UIMAGE")).trimmed()};
    } catch (const std::exception& e) {
        // An application without organisation units or default positions signs nothing.
        LogTrace(QStringLiteral("No mail signature: %1").arg(QString::fromUtf8(e.what())));
        return {};
    }
}

// A contact that does not exist and a query that fails both answer false, so true means that a
// stored flag was really read.
bool ContactRefusesMail(TZThread& session, const QString& contact)
{
    QList<ServiceRow> rows;
    try {
        rows =
            QueryRows(&session, QStringLiteral("SELECT NOMAILS, DENIEDMAILS FROM OV_CONTACT WHERE (OV_CONTACT = :C)"),
                      {contact.trimmed()});
    } catch (const std::exception& e) {
        LogTrace(QStringLiteral("The contact's mail flags were not read: %1").arg(QString::fromUtf8(e.what())));
        return false;
    }
    if (rows.isEmpty())
        return false;
    // One set flag is enough: NOMAILS empty with DENIEDMAILS "1" gives true. The flag need not be
    // "1"; a text such as "N" counts as set as well.
    for (const char* column : {"NOMAILS", "DENIEDMAILS"}) {
        const QString flag = rows.first().value(QString::fromLatin1(column)).trimmed();
        if (!flag.isEmpty() && flag != u"0")
            return true;
    }
    return false;
}

// `prototype` is the key of the prototype's document, not of its OV_MAILPROT row: it is checked as
// a document and stored as REC_ID beside the table name 'OV_DOC'.
void LogContactMailing(TZThread& session, const QString& contact, const QString& address, const QString& prototype,
                       const TSessionIdentity* identity)
{
    if (!IsMailKey(contact.trimmed()))
        throw Exception(QStringLiteral("No contact is given"));
    // This call and the next are made for the exceptions they raise; their answers are not used.
    // Both must stay ahead of the insert.
    requireAddressInOwnMail(session, address, identity);
    ReadableDocumentNames(session, prototype, identity);
    ExecuteStatement(
        &session,
        QStringLiteral("INSERT INTO OV_CONT_EVENT (EDATE, ETIME, OV_CONTACT, ECOMM, ETYPE, RECNAME, REC_ID) "
                       "VALUES (:D, :T, :C, :A, 'MAIL_SENDING', 'OV_DOC', :P)"),
        {QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")),
         QTime::currentTime().toString(QStringLiteral("HH:mm:ss")), contact.trimmed(), address.trimmed(),
         prototype.trimmed()});
}

MailSenderRecords AskSenderRecords(TZThread& session, const QString& address)
{
    // The texts come in the order of the record's fields: address, contact, business, role. A
    // missing one reads as empty, so a short answer leaves fields empty and does not fail.
    const QStringList texts = AskMailServer(session, QStringLiteral("mail_sender_records"), {address.trimmed()});
    return {texts.value(0), texts.value(1), texts.value(2), texts.value(3)};
}

MailDocumentNames AskDocumentNames(TZThread& session, const QString& document)
{
    const QStringList texts = AskMailServer(session, QStringLiteral("mail_document_names"), {document.trimmed()});
    return {texts.value(0), texts.value(1)};
}

QStringList AskMailPrototypeTitles(TZThread& session)
{
    return AskMailServer(session, QStringLiteral("mail_prototypes"), {});
}

MailPrototype AskMailPrototype(TZThread& session, const QString& title)
{
    const QStringList texts = AskMailServer(session, QStringLiteral("mail_prototype"), {title});
    MailPrototype prototype{texts.value(0), texts.value(1), texts.value(2), {}};
    // The first three texts are key, document and subject; after them each attachment takes two,
    // its document and its file name. Seven texts give two attachments (i = 3 and 5). With six, i
    // = 5 fails the test, so a last text without its partner is dropped.
    for (qsizetype i = 3; i + 1 < texts.size(); i += 2)
        prototype.attachments << MailPrototypeDocument{texts[i], texts[i + 1]};
    return prototype;
}

MailSignature AskMailSignature(TZThread& session)
{
    const QStringList texts = AskMailServer(session, QStringLiteral("mail_signature"), {});
    return {texts.value(0), texts.value(1)};
}

bool AskContactRefusesMail(TZThread& session, const QString& contact)
{
    // Only "1" means a refusal; an empty answer reads as false.
    return AskMailServer(session, QStringLiteral("mail_contact_refuses"), {contact.trimmed()}).value(0) == u"1";
}

void AskLogContactMailing(TZThread& session, const QString& contact, const QString& address, const QString& prototype)
{
    AskMailServer(session, QStringLiteral("mail_contact_sending"),
                  {contact.trimmed(), address.trimmed(), prototype.trimmed()});
}

}  // namespace zentra
