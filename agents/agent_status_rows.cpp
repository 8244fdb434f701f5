/*
 * Stores agent variables as rows of OV_STATUS, one statement for each call, on the session it is
 * given. Insert returns the key of the new row, which Update later needs to find it, and Load
 * returns the keys with the values. Insert and Update open no transaction of their own: a caller
 * who wants several rows to stand or fall together puts them between Begin and Commit, or
 * Rollback.
 */
#include "agents/agent_status_rows.h"

#include "platform/base/exception.h"
#include "platform/db/field.h"
#include "storage/query/zquery.h"
#include "storage/sql/db_connection.h"
#include "storage/tables/table_builtins_datasets.h"

namespace zentra {

void TZQueryAgentStatusStore::Begin(TZThread& session)
{
    SessionBeginTrans(&session);
}

void TZQueryAgentStatusStore::Commit(TZThread& session)
{
    SessionCommitTrans(&session);
}

void TZQueryAgentStatusStore::Rollback(TZThread& session)
{
    SessionRollbackTrans(&session);
}

QString TZQueryAgentStatusStore::Insert(TZThread& session, const QString& aname, const QString& avo,
                                        const QString& value)
{
    TZQuery query(&session);
    query.SQL = QStringList{QStringLiteral("INSERT INTO OV_STATUS (ANAME, AVO, VVAL)"),
                            QStringLiteral("VALUES (:ANAME, :AVO, :VVAL)")};
    query.ParamValues = QStringList{aname, avo, value};
    query.Execute();
    // Asked on the same session right after the insert; another insert in between could change the
    // answer.
    const QString id = SelectIdentity(&session);
    // The row is already inserted at this point, so the caller's Rollback has to take it back.
    if (id.isEmpty())
        throw Exception(QStringLiteral("The database gave no key for the new OV_STATUS row of %1").arg(aname));
    return id;
}

void TZQueryAgentStatusStore::Update(TZThread& session, const QString& id, const QString& value)
{
    bool isKey = false;
    // "12" passes; an empty text, "12a" or a number too large for 64 bits raises before any
    // statement runs.
    id.toLongLong(&isKey);
    if (!isKey)
        throw Exception(QStringLiteral("\"%1\" is not the key of an OV_STATUS row").arg(id));
    TZQuery query(&session);
    query.SQL = QStringList{QStringLiteral("UPDATE OV_STATUS SET VVAL = :VVAL"), QStringLiteral("WHERE (ID = :ID)")};
    query.ParamValues = QStringList{value, id};
    query.Execute();
}

QList<AgentStatusStore::Row> TZQueryAgentStatusStore::Load(TZThread& session, const QString& aname, bool backup)
{
    TZQuery query(&session);
    // A table name cannot be bound as a parameter, so it is picked from two fixed texts.
    query.SQL = QStringList{backup ? QStringLiteral("SELECT ID, AVO, VVAL FROM OV_STATUS2")
                                   : QStringLiteral("SELECT ID, AVO, VVAL FROM OV_STATUS"),
                            QStringLiteral("WHERE (ANAME = :ANAME)")};
    query.ParamValues = QStringList{aname};
    query.Activate(true);
    // Raising here keeps a table that cannot be read from looking like an agent without variables.
    if (!query.IsOpen())
        throw Exception(query.LastError);
    QList<Row> rows;
    // Fields are read by position, in the order of the SELECT list. No order of rows is asked for,
    // so callers must not count on one.
    for (query.First(); !query.Eof(); query.Next())
        rows.append({query.Field(0).asString(), query.Field(1).asString(), query.Field(2).asString()});
    query.Close();
    return rows;
}

}  // namespace zentra
