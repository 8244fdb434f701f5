/*
 * Runs SQL and reads tables through one session, handing most results back as plain text lists so
 * that callers hold no dataset. SQL that selects rows goes through openOrRaise, which turns a
 * failed open into an exception before a field or row is touched. Whole tables are read through a
 * dataset on the session's connection, which connectionOf checks first. ExecuteStatement differs
 * from the rest: it returns the error text.
 */
#include "storage/query/zquery_services.h"

#include "core/context/zthread.h"
#include "platform/base/exception.h"
#include "platform/db/connection.h"
#include "platform/db/field.h"
#include "storage/query/zquery.h"
#include "storage/schema/schema_model.h"
#include "storage/tables/ztable.h"

namespace zentra {

namespace {

// The error text is tested before IsOpen because it tells the caller why the open failed; the
// second test catches a query that stayed closed without leaving a text.
void openOrRaise(TZQuery& query, const QStringList& lines)
{
    query.SQL = lines;
    query.Activate(true);
    if (!query.LastError.isEmpty())
        throw Exception(query.LastError);
    if (!query.IsOpen())
        throw Exception(QStringLiteral("The query did not open"));
}

// Rewinds with first(), so the cursor's place on entry does not matter, and leaves the dataset at
// its end. Value i of a row belongs to column i. An empty dataset still gives its column names.
TSysRows rowsOf(db::Dataset& data)
{
    TSysRows out;
    for (int i = 0; i < data.fieldCount(); ++i)
        out.columns << data.field(i).fieldName();
    for (data.first(); !data.eof(); data.next()) {
        QStringList row;
        for (int i = 0; i < data.fieldCount(); ++i)
            row << data.field(i).asString();
        out.rows << row;
    }
    return out;
}

// Raises for a null session as well as for one without a connection, so callers can take the
// result's address untested.
db::Connection& connectionOf(TZThread* session)
{
    if (!session || !session->Connection)
        throw Exception(QStringLiteral("The session has no database connection"));
    return *session->Connection;
}

QStringList columnsOf(db::Dataset& data)
{
    QStringList names;
    for (int i = 0; i < data.fieldCount(); ++i)
        names << data.field(i).fieldName();
    return names;
}

}  // namespace

QList<ResultRow> SelectRows(TZThread& context, const QStringList& sql)
{
    TZQuery query(&context);
    openOrRaise(query, sql);
    QList<ResultRow> rows;
    for (query.First(); !query.Eof(); query.Next()) {
        ResultRow row;
        for (int i = 0; i < query.FieldCount(); ++i)
            row.insert(query.Field(i).fieldName(), query.Field(i).asString());
        rows << row;
    }
    return rows;
}

// onRow is called while the query is still open, so an exception from it ends the run with the
// later rows unread.
void TZQueryRowSource::Run(const QStringList& sqlLines, const std::function<void(const TextRow&)>& onRow)
{
    TZQuery query(m_session);
    openOrRaise(query, sqlLines);
    QStringList names;
    for (int i = 0; i < query.FieldCount(); ++i)
        names << query.Field(i).fieldName();
    for (query.First(); !query.Eof(); query.Next()) {
        QStringList values;
        for (int i = 0; i < query.FieldCount(); ++i)
            values << query.Field(i).asString();
        onRow(TextRow(names, values));
    }
}

// A table that is already active is used as it stands, and it is left open until CloseTable.
QStringList TZQueryDdlTarget::OpenTable(TSTable& table)
{
    if (!table.TableData)
        throw Exception(QStringLiteral("Table '%1' has no dataset").arg(table.name));
    db::Dataset& data = table.TableData->Data();
    if (!data.isActive())
        data.open();
    return columnsOf(data);
}

// Without a dataset this does nothing, where OpenTable raises.
void TZQueryDdlTarget::CloseTable(TSTable& table)
{
    if (table.TableData)
        table.TableData->Activate(false);
}

QStringList TZQueryDdlTarget::DatabaseIndexNames(const QString& tableName)
{
    QStringList names;
    for (const db::IndexInfo& index : connectionOf(m_session).indexes(tableName))
        names << index.name;
    return names;
}

QStringList TZQueryDdlTarget::TableColumns(const QString& tableName)
{
    db::SqlDataset data(&connectionOf(m_session));
    data.setTableName(tableName);
    data.open();
    return columnsOf(data);
}

// Does not raise on LastError: the caller must test the returned text, which is empty when the
// query recorded no error.
QString TZQueryDdlTarget::ExecuteStatement(const QStringList& lines)
{
    TZQuery query(m_session);
    query.SQL = lines;
    query.ExecuteStatement(false);
    return query.LastError;
}

QStringList TZQueryDdlTarget::SelectFirstColumn(const QStringList& lines)
{
    TZQuery query(m_session);
    openOrRaise(query, lines);
    QStringList values;
    // Tested before the loop, which reads Field(0) without a check.
    if (query.FieldCount() == 0)
        return values;
    for (query.First(); !query.Eof(); query.Next())
        values << query.Field(0).asString();
    return values;
}

TSysRows TZQuerySysDictSource::TableRows(const QString& table)
{
    db::SqlDataset data(&connectionOf(m_session));
    data.setTableName(table);
    data.open();
    return rowsOf(data);
}

TSysRows TZQuerySysDictSource::QueryRows(const QStringList& lines)
{
    TZQuery query(m_session);
    openOrRaise(query, lines);
    return rowsOf(query.Data());
}

}  // namespace zentra
