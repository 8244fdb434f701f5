#include "mail/mail_rows.h"

#include "agents/workflow_sql.h"
#include "storage/query/service_queries.h"

namespace zentra {

bool IsMailKey(const QString& key)
{
    return !key.isEmpty() && key != u"0";
}

QString MailAddressKey(TZThread& session, const QString& address, const QString& name)
{
    const QString key = QueryValue(
        &session, QStringLiteral("SELECT OV_MAILADDRESS FROM OV_MAILADDRESS WHERE (MADDRESS=:A)"), {address});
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
    const QString reference = StoreMailAccountPassword(session, account, login, value);
    ExecuteStatement(&session, QStringLiteral("UPDATE OV_MAIL_POP3 SET %1=:R WHERE (OV_MAIL_POP3=:K)").arg(column),
                     {reference, account});
    return value;
}

}  // namespace zentra
