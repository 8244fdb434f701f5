/*
 * Answers the mail requests of a client on the server, and asks them on the client's side. The
 * server's functions read the mail tables for the user RequestUserKey finds; the Ask functions
 * send an action's name through AskMailServer and cut the flat list of texts in the reply back
 * into the same structures. That list carries no field names, so its order and group size must
 * match what the handlers in mail/mail_actions.cpp append. ServerSendStoredDraft rebuilds a draft
 * as an outgoing-mail file and passes it to SendUploadedMail.
 */
#include "mail/mail_client_requests.h"

#include "agents/agent_messages.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "mail/mail_actions.h"
#include "mail/mail_rows.h"
#include "mail/mime_builder.h"
#include "mail/stored_mail.h"
#include "mail/stored_mail_ini.h"
#include "platform/base/exception.h"
#include "platform/base/ini_file.h"
#include "platform/base/path_resolver.h"
#include "platform/db/field.h"
#include "remote/request_identity.h"
#include "storage/query/logged_refusal.h"
#include "storage/query/service_queries.h"
#include "storage/query/zquery.h"

#include <QDir>
#include <QFile>

namespace zentra {

namespace {

// Both the draft's description and the outgoing file keep their values in this section.
const QString kSection = QStringLiteral("OPTIONS");

// The mails of a user: sent by him, or fetched for an account of his or of his positions.
const char* const kOwnMail =
    "((OV_MAIL.OV_USER = :U) OR (OV_MAIL.OV_MAIL_POP3_MBOX IN (SELECT OV_MAIL_POP3_MBOX.OV_MAIL_POP3_MBOX FROM "
    "OV_MAIL_POP3_MBOX, OV_MAIL_POP3 WHERE (OV_MAIL_POP3_MBOX.OV_MAIL_POP3 = OV_MAIL_POP3.OV_MAIL_POP3) AND "
    "((OV_MAIL_POP3.OV_USER = :V) OR (OV_MAIL_POP3.OV_POS IN (SELECT OV_POS FROM OV_ORGAN WHERE KUSER = :W))))))";

// The account of `user` (or, for an administrator or the hosting instance, any) whose
// sender is the draft's FROM, as it stands or as its address in "<>".
QString draftAccount(TZThread& session, const QString& from, const QString& user, bool anyAccount)
{
    // The whole FROM is tried first, then the address in its "<>", so a sender with a display name
    // can match in the second round. In each round the user's own accounts come first, compared
    // without regard to case; the query over all accounts runs only when none of them matches and
    // anyAccount is set.
    for (const QString& sender : {from.trimmed(), AngleAddress(from)}) {
        for (const MailAccountOfUser& account : MailAccountsOfUser(session, user))
            if (account.sender.compare(sender, Qt::CaseInsensitive) == 0)
                return account.key;
        if (anyAccount)
            if (const QString key = QueryValue(
                    &session, QStringLiteral("SELECT OV_MAIL_POP3 FROM OV_MAIL_POP3 WHERE (SMTP_USER=:F)"), {sender});
                !key.isEmpty())
                return key;
    }
    throw Exception(QStringLiteral("No mail account of yours sends as \"%1\"").arg(from));
}

}  // namespace

QString OwnMailCondition()
{
    return QString::fromLatin1(kOwnMail);
}

// An identity with an empty key answers an empty key; it does not fall back to the session's user.
QString RequestUserKey(const TZThread& session, const TSessionIdentity* identity)
{
    return (identity ? identity->userKey : session.UserKey).trimmed();
}

// The user is bound twice, once for his own accounts and once for his positions. Both conditions
// stand in one WHERE, so an account that meets both is listed once. The account's key as second
// sort field fixes the order of equal senders.
QList<MailAccountOfUser> MailAccountsOfUser(TZThread& session, const QString& user)
{
    QList<MailAccountOfUser> accounts;
    for (const ServiceRow& row :
         QueryRows(&session,
                   QStringLiteral("SELECT OV_MAIL_POP3, SMTP_USER, POP3_HOST FROM OV_MAIL_POP3 WHERE (OV_USER = :U) OR "
                                  "(OV_POS IN (SELECT OV_POS FROM OV_ORGAN WHERE KUSER = :V)) ORDER BY SMTP_USER, "
                                  "OV_MAIL_POP3"),
                   {user, user}))
        accounts << MailAccountOfUser{row.value(QStringLiteral("OV_MAIL_POP3")),
                                      row.value(QStringLiteral("SMTP_USER")).trimmed(),
                                      !row.value(QStringLiteral("POP3_HOST")).trimmed().isEmpty()};
    return accounts;
}

QList<MailFolderRow> MailFolderRows(TZThread& session, const QString& user, const QString& folder)
{
    TZQuery query(&session);
    // IS_DELETED needs its own NULL test because in SQL a comparison of NULL with '1' is not true,
    // and such mails would drop out. "Newest" means the highest key, not the latest MDATE.
    query.SQL = QStringList{
        QStringLiteral("SELECT OV_MAIL.OV_MAIL, OV_MAIL.OV_DOC, OV_MAIL.READ_FLAG, OV_MAIL.MDATE, OV_MAIL.MAIL_FROM, "
                       "OV_MAIL.SUBJECT FROM OV_MAIL WHERE (OV_MAIL.MFOLDER = :F) AND ((OV_MAIL.IS_DELETED IS NULL) "
                       "OR (OV_MAIL.IS_DELETED <> '1')) AND ")
        + QString::fromLatin1(kOwnMail) + QStringLiteral(" ORDER BY OV_MAIL.OV_MAIL DESC")};
    // One value for each mark in the order of the text: the folder, then the user for :U, :V and
    // :W of the condition.
    query.ParamValues = {folder, user, user, user};
    query.Activate(true);
    // A query that did not open is raised as an error, so that a failed read is not taken for an
    // empty folder.
    if (!query.IsOpen())
        RaiseLoggedRefusal(QStringLiteral("The mail folder could not be read"), query);
    QList<MailFolderRow> rows;
    for (query.First(); !query.Eof(); query.Next())
        rows << MailFolderRow{
            query.Field(0).asString(), query.Field(1).asString(),
            query.Field(2).asString(), query.Field(3).asDateTime().date().toString(QStringLiteral("dd/MM/yyyy")),
            query.Field(4).asString(), query.Field(5).asString()};
    return rows;
}

QString ServerSendStoredDraft(TZThread& session, const QString& document, const TSessionIdentity* identity)
{
    const QString key = document.trimmed();
    // A text that is no mail key is not looked up at all and ends in the same refusal as a
    // document without a mail.
    const QString mail =
        IsMailKey(key) ? QueryValue(&session, QStringLiteral("SELECT OV_MAIL FROM OV_MAIL WHERE (OV_DOC=:D)"), {key})
                       : QString();
    if (mail.isEmpty())
        throw Exception(QStringLiteral("The document %1 is no stored mail").arg(document));
    // The right to the mail is checked before its description is read or a file written.
    if (const QString refusal = StoredMailRefusal(session, mail, identity); !refusal.isEmpty())
        throw Exception(refusal);
    if (!session.Application || session.Application->ResourceFolder.isEmpty())
        throw Exception(QStringLiteral("The application has no resource folder"));

    const QString description = StoredMailIni(session, key);
    const auto read = [&description](const QString& name) { return ReadIniValue(description, kSection, name); };
    const QString user = RequestUserKey(session, identity);
    // The hosting instance's own call, which has no identity, and an administrator may use any
    // account.
    const QString account = draftAccount(session, read(QStringLiteral("FROM")), user, !identity || identity->isAdmin);
    // A name of its own per draft: two drafts of one account sent at once do not share a file.
    const QString outbox = ResolvePath(JoinPath(session.Application->ResourceFolder, QStringLiteral("MAILOUTBOX")));
    QDir().mkpath(outbox);
    // Account A1 and draft D7 give "MailOut_A1.draftD7.INI".
    const QString path = QDir(outbox).filePath(QStringLiteral("MailOut_%1.draft%2.INI").arg(account, key));
    // A file left by an earlier sending of this draft could hold more body lines or attachments
    // than are written now.
    QFile::remove(path);
    const auto write = [&path](const QString& name, const QString& value) {
        WriteIniValue(path, kSection, name, value);
    };
    // Only the values named from here on are copied. DRAFT_FLAG is not among them, so the new file
    // does not carry the draft's mark.
    write(QStringLiteral("SUBJECT"), read(QStringLiteral("SUBJECT")));
    // The user is the one who asks, not one the description names.
    write(QStringLiteral("USERID"), user);
    for (const char* name : {"FROM", "TO", "CC", "PROCESS", "NUMATT"})
        write(QString::fromLatin1(name), read(QString::fromLatin1(name)));
    // A missing or unreadable count reads as 0 and copies no attachment. A count of 2 copies
    // ATT_NAME0, ATT_ID0, ATT_NAME1 and ATT_ID1.
    const int attachments = read(QStringLiteral("NUMATT")).toInt();
    for (int i = 0; i < attachments; ++i)
        for (const QString& name : {QStringLiteral("ATT_NAME%1").arg(i), QStringLiteral("ATT_ID%1").arg(i)})
            write(name, read(name));
    const int lines = read(QStringLiteral("BODYLINES")).toInt();
    // The count is written as it was parsed, so it agrees with the lines copied below: 3 goes with
    // BODY0 to BODY2, and a missing count becomes "0".
    write(QStringLiteral("BODYLINES"), QString::number(lines));
    for (int i = 0; i < lines; ++i)
        write(QStringLiteral("BODY%1").arg(i), read(QStringLiteral("BODY%1").arg(i)));
    // The read helper opens this file by its path, so it can go only after the last value is
    // copied.
    QFile::remove(description);
    // With an identity, SendUploadedMail also requires the edit right on the draft's document. The
    // file lies in MAILOUTBOX, not MAILDRAFT, so it is not marked as a draft there.
    return SendUploadedMail(session, path, key, identity);
}

QStringList AskMailServer(TZThread& session, const QString& action, const QStringList& parameters)
{
    const QStringList reply = ServerAgentReplyTexts(session, action, parameters);
    // A refusal comes as the text "error" followed by the reason; value() keeps an empty reply
    // from being read out of range.
    if (reply.value(0) == u"error")
        throw Exception(reply.value(1));
    return reply;
}

QList<MailAccountOfUser> AskMailAccounts(TZThread& session)
{
    const QStringList texts = AskMailServer(session, QStringLiteral("mail_accounts"), {});
    QList<MailAccountOfUser> accounts;
    // Three texts make an account. The bound skips an incomplete group at the end: seven texts
    // give two accounts.
    for (qsizetype i = 0; i + 2 < texts.size(); i += 3)
        accounts << MailAccountOfUser{texts[i], texts[i + 1], texts[i + 2] == u"1"};
    return accounts;
}

QList<MailFolderRow> AskMailFolder(TZThread& session, const QString& folder)
{
    const QStringList texts = AskMailServer(session, QStringLiteral("mail_folder"), {folder});
    QList<MailFolderRow> rows;
    // Six texts make a row, in the order of MailFolderRow's fields; thirteen texts give two rows
    // and the last is left out.
    for (qsizetype i = 0; i + 5 < texts.size(); i += 6)
        rows << MailFolderRow{texts[i], texts[i + 1], texts[i + 2], texts[i + 3], texts[i + 4], texts[i + 5]};
    return rows;
}

// The reply holds one text, the sent mail's document; an empty reply gives an empty string.
QString AskSendStoredDraft(TZThread& session, const QString& document)
{
    return AskMailServer(session, QStringLiteral("mail_send_draft"), {document.trimmed()}).value(0);
}

}  // namespace zentra
