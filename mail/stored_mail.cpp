/*
 * Deletes stored mail, marks it read, and refiles the incoming mail of an address. Administrators
 * and calls without an identity are unrestricted; other users are held to their own mail by the
 * kOwnMail condition. ServerDeleteMail and ServerUserViewedMsg take no identity and judge nobody,
 * so a caller acting for a user asks StoredMailRefusal first, while ServerChangeMailFolder applies
 * the condition itself. Each change runs in one transaction and stands only once Commit is
 * reached.
 */
#include "mail/stored_mail.h"

#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "mail/mail_rows.h"
#include "platform/base/exception.h"
#include "platform/base/path_resolver.h"
#include "remote/request_identity.h"
#include "storage/query/service_queries.h"
#include "storage/sql/session_transaction.h"

#include <QDir>

namespace zentra {

namespace {

// The mails of a user: those he sent and those the accounts he owns fetched.
const char* const kOwnMail = "((OV_MAIL.OV_USER = :U) OR (OV_MAIL.OV_MAIL_POP3_MBOX IN (SELECT "
                             "OV_MAIL_POP3_MBOX.OV_MAIL_POP3_MBOX FROM OV_MAIL_POP3_MBOX, OV_MAIL_POP3 WHERE "
                             "(OV_MAIL_POP3_MBOX.OV_MAIL_POP3 = OV_MAIL_POP3.OV_MAIL_POP3) AND (OV_MAIL_POP3.OV_USER = "
                             ":U))))";

bool checksRights(const TSessionIdentity* identity)
{
    return identity && !identity->isAdmin;
}

}  // namespace

QString StoredMailRefusal(TZThread& session, const QString& mail, const TSessionIdentity* identity)
{
    if (!checksRights(identity))
        return {};
    // Existence is settled before ownership, so "not yours" is only ever said of a mail that is
    // there.
    if (!IsMailKey(mail)
        || QueryValue(&session, QStringLiteral("SELECT OV_MAIL FROM OV_MAIL WHERE (OV_MAIL = :M)"), {mail.trimmed()})
               .isEmpty())
        return {};
    const QString user = identity->userKey.trimmed();
    // kOwnMail names :U twice, and each occurrence takes its own value: the mail's key is followed
    // by the user's key two times.
    const QString own =
        QueryValue(&session, QStringLiteral("SELECT OV_MAIL FROM OV_MAIL WHERE (OV_MAIL = :M) AND %1").arg(kOwnMail),
                   {mail.trimmed(), user, user});
    return own.isEmpty() ? QStringLiteral("The mail is not yours") : QString();
}

void ServerDeleteMail(TZThread& session, const QString& mail)
{
    const QString key = mail.trimmed();
    const QList<ServiceRow> rows = QueryRows(
        &session,
        QStringLiteral("SELECT IN_FLAG, OUT_FLAG, OV_DOC, DRAFT_FLAG, IS_DELETED FROM OV_MAIL WHERE (OV_MAIL=:M)"),
        {key});
    // Leaving before the transaction opens makes a repeated deletion do nothing, also for an
    // incoming mail whose marked row is still there.
    if (rows.isEmpty() || rows.front().value(QStringLiteral("IS_DELETED")).trimmed() == u"1")
        return;
    const ServiceRow& row = rows.front();
    // The document's key is taken from the row read above, since the row itself may be gone before
    // the key is needed.
    const QString document = row.value(QStringLiteral("OV_DOC")).trimmed();
    TSessionTransaction transaction(&session);
    // An incoming mail's row stays behind, so that the next fetch does not store it again.
    if (row.value(QStringLiteral("IN_FLAG")).trimmed() == u"1")
        ExecuteStatement(&session, QStringLiteral("UPDATE OV_MAIL SET IS_DELETED = '1' WHERE (OV_MAIL = :M)"), {key});
    else
        ExecuteStatement(&session, QStringLiteral("DELETE FROM OV_MAIL WHERE (OV_MAIL = :M)"), {key});
    ExecuteStatement(&session, QStringLiteral("DELETE FROM OV_MAIL_ADDR WHERE (OV_MAIL = :M)"), {key});
    // The mail's row and addresses have been changed by now, but only inside the transaction: the
    // exception leaves before Commit, so those changes are undone.
    if (!IsMailKey(document))
        throw Exception(QStringLiteral("The mail %1 has no document").arg(key));
    // For document 415 the folder tried below is "OrvoDocuments/DOC415" under the documents
    // folder. The answer of rmdir is ignored, so a folder that still holds files, or is already
    // gone, does not stop the deletion.
    ExecuteStatement(&session, QStringLiteral("DELETE FROM OV_DOC WHERE (OV_DOC = :D)"), {document});
    // Only an empty folder goes: the files of the mail are left where they lie.
    if (session.Application && !session.Application->DocumentsFolder.isEmpty())
        QDir().rmdir(ResolvePath(
            JoinPath(session.Application->DocumentsFolder, QStringLiteral("OrvoDocuments/DOC") + document)));
    ExecuteStatement(&session, QStringLiteral("DELETE FROM OV_DOC_REL WHERE (OV_DOC = :D)"), {document});
    transaction.Commit();
}

void ServerUserViewedMsg(TZThread& session, const QString& mail)
{
    try {
        // The transaction is opened inside the try, so a failure to begin it is swallowed like one
        // of the update. When the update throws, the transaction is destroyed without Commit
        // before the handler runs.
        TSessionTransaction transaction(&session);
        ExecuteStatement(&session, QStringLiteral("UPDATE OV_MAIL SET READ_FLAG = '1' WHERE (OV_MAIL = :M)"),
                         {mail.trimmed()});
        transaction.Commit();
    } catch (const std::exception&) {
        // Whether a mail shows as read is not worth an error on the reader's screen.
    }
}

void ServerChangeMailFolder(TZThread& session, const QString& address, const QString& folder, const QString& expression,
                            const TSessionIdentity* identity)
{
    // Despite its name, the parameter holds the key of an OV_MAILADDRESS row and not a written
    // mail address, which the next test would refuse.
    const QString key = address.trimmed();
    if (!IsMailKey(key))
        throw Exception(QStringLiteral("No mail address is given"));
    const QString mailsOfAddress = QStringLiteral(
        "(OV_MAIL.IN_FLAG = '1') AND (OV_MAIL.OV_MAIL IN (SELECT OV_MAIL_ADDR.OV_MAIL FROM OV_MAIL_ADDR WHERE "
        "(OV_MAIL_ADDR.OV_MAILADDRESS = :A)))");
    // The condition and its values grow together and serve both the check and the final update, so
    // a placeholder added to one needs its value in the other at the same position.
    QString where = mailsOfAddress;
    QStringList values{key};
    if (checksRights(identity)) {
        // A user blocks only an address he has mail of, and moves only his own mail.
        where += QStringLiteral(" AND ") + QString::fromLatin1(kOwnMail);
        values << identity->userKey.trimmed() << identity->userKey.trimmed();
        // This refusal comes before the transaction opens, so neither a block nor a folder has
        // been changed.
        if (QueryValue(&session, QStringLiteral("SELECT OV_MAIL FROM OV_MAIL WHERE ") + where, values).isEmpty())
            throw Exception(QStringLiteral("None of your mail has this address"));
    }
    TSessionTransaction transaction(&session);
    // The comparison is exact: "Junk" gives "1" and "Inbox" gives "0", but "junk" counts as
    // another folder and gives an empty flag.
    const QString flag = folder == u"Junk" ? QStringLiteral("1") : folder == u"Inbox" ? QStringLiteral("0") : QString();
    if (checksRights(identity)) {
        // A user's block is his own: the address's flag would file everybody's mail as Junk.
        const QString user = identity->userKey.trimmed();
        // The old row goes first for both folders, so blocking twice leaves one row with the newer
        // expression. For "Inbox" the deletion is the whole unblocking, and for another folder his
        // block stays as it is.
        if (!flag.isEmpty())
            ExecuteStatement(&session,
                             QStringLiteral("DELETE FROM OV_MAILADDRESS_BLOCK WHERE (OV_MAILADDRESS = :A) AND "
                                            "(OV_USER = :U)"),
                             {key, user});
        if (flag == u"1")
            ExecuteStatement(&session,
                             QStringLiteral("INSERT INTO OV_MAILADDRESS_BLOCK (OV_MAILADDRESS, OV_USER, BLOCK_EXPR) "
                                            "VALUES (:A, :U, :E)"),
                             {key, user, expression});
    } else if (flag.isEmpty())
        ExecuteStatement(&session,
                         QStringLiteral("UPDATE OV_MAILADDRESS SET BLOCK_REASON = 'user blocked mail address', "
                                        "BLOCK_EXPR = :E WHERE (OV_MAILADDRESS = :A)"),
                         {expression, key});
    else
        ExecuteStatement(&session,
                         QStringLiteral("UPDATE OV_MAILADDRESS SET BLOCK_FLAG = :F, BLOCK_REASON = 'user blocked mail "
                                        "address', BLOCK_EXPR = :E WHERE (OV_MAILADDRESS = :A)"),
                         {flag, expression, key});
    // The folder's placeholder stands before those of the condition, so its value leads the list:
    // folder, address for an administrator, and folder, address, user, user for anyone else.
    ExecuteStatement(&session, QStringLiteral("UPDATE OV_MAIL SET MFOLDER = :F WHERE ") + where,
                     QStringList{folder} + values);
    transaction.Commit();
}

}  // namespace zentra
