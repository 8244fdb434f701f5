/*
 * Holds the small lookups and inserts that fetching and sending share, so that both write
 * addresses and document ties in the same way. The functions keep no state; each works on the
 * session it is given and joins whatever transaction the caller has open there.
 */
#include "mail/mail_rows.h"

#include "agents/workflow_sql.h"
#include "storage/query/service_queries.h"

#include <QRegularExpression>

namespace zentra {

bool IsMailKey(const QString& key)
{
    return !key.isEmpty() && key != u"0";
}

QString MailAddressKey(TZThread& session, const QString& address, const QString& name)
{
    const QString key = QueryValue(
        &session, QStringLiteral("SELECT OV_MAILADDRESS FROM OV_MAILADDRESS WHERE (MADDRESS=:A)"), {address});
    // A known address keeps the display name it has; `name` is used only for a new row.
    if (IsMailKey(key))
        return key;
    RowWrite()
        .Set(QStringLiteral("MADDRESS"), address)
        .Set(QStringLiteral("MNAME"), name)
        .Insert(session, QStringLiteral("OV_MAILADDRESS"));
    return LastInsertedKey(&session);
}

QString RelateMailDocument(TZThread& session, const QString& document, const QString& table, const QString& record,
                           const QString& type, bool dataCollect)
{
    RowWrite row;
    row.Set(QStringLiteral("OV_DOC"), document)
        .Set(QStringLiteral("REL_TABLE_NAME"), table)
        .Set(QStringLiteral("REL_REC_ID"), record)
        .Set(QStringLiteral("RTYPE"), type)
        .Literal(QStringLiteral("RELDATE"), DateLiteral(session, WorkflowToday()));
    // Without `dataCollect` the column is left out of the insert altogether.
    if (dataCollect)
        row.Set(QStringLiteral("IS_DATACOLLECTMAIL"), QStringLiteral("0"));
    row.Insert(session, QStringLiteral("OV_DOC_REL"));
    return LastInsertedKey(&session);
}

QString AccountLoginPassword(TZThread& session, const QString& account, const QString& column, MailLogin login,
                             const QString& value)
{
    if (IsMailPasswordReference(value) || value.isEmpty())
        return ReadMailAccountPassword(session, value);
    // Stored before the column is overwritten, so a failure here leaves the old password in place.
    // `column` goes into the statement as text, not as a bound value, so it must be a fixed column
    // name from the code.
    const QString reference = StoreMailAccountPassword(session, account, login, value);
    ExecuteStatement(&session, QStringLiteral("UPDATE OV_MAIL_POP3 SET %1=:R WHERE (OV_MAIL_POP3=:K)").arg(column),
                     {reference, account});
    return value;
}

bool SentMailToAddress(TZThread& session, const QString& messageId, const QString& addressKey)
{
    // Mail that was not sent is saved with an empty SENT_MSGID, so a blank id must not reach the
    // query.
    if (messageId.trimmed().isEmpty() || !IsMailKey(addressKey))
        return false;
    return IsMailKey(QueryValue(
        &session,
        QStringLiteral(
            "SELECT OV_MAIL.OV_MAIL FROM OV_MAIL INNER JOIN OV_MAIL_ADDR ON OV_MAIL.OV_MAIL = "
            "OV_MAIL_ADDR.OV_MAIL WHERE (OV_MAIL.SENT_MSGID = :I) AND (OV_MAIL_ADDR.OV_MAILADDRESS = :A) AND "
            "(OV_MAIL_ADDR.MTYPE <> 'FROM')"),
        {messageId.trimmed(), addressKey}));
}

QStringList AnsweredMessageIds(const QString& inReplyTo, const QString& references)
{
    static const QRegularExpression id(QStringLiteral("<[^<>\\s]+>"));
    QStringList ids;
    // "<a@x>" with references "<b@x> <a@x>" gives "<a@x>", "<b@x>": In-Reply-To comes first, and
    // the brackets stay.
    for (const QString& header : {inReplyTo, references})
        for (auto it = id.globalMatch(header); it.hasNext();)
            ids << it.next().captured(0);
    ids.removeDuplicates();
    return ids;
}

}  // namespace zentra
