/*
 * Runs SQL text with its parameter values on a session through a temporary TZQuery, and returns
 * all rows, a single value or nothing. The two reading functions raise when the query does not
 * open.
 */
#include "agents/service_queries.h"

#include "platform/base/exception.h"
#include "platform/db/field.h"
#include "storage/table_builtins_datasets.h"
#include "storage/zquery.h"

namespace zentra {

QList<ServiceRow> QueryRows(TZThread* session, const QString& sql, const QStringList& values)
{
    TZQuery query(session);
    query.SQL = QStringList{sql};
    query.ParamValues = values;
    query.Activate(true);
    // Checked because a query may still be closed after Activate. The exception carries the
    // query's own error, or the SQL text when there is none.
    if (!query.IsOpen())
        throw Exception(query.LastError.isEmpty() ? QStringLiteral("The query could not be opened: ") + sql
                                                  : query.LastError);
    QList<ServiceRow> rows;
    for (query.First(); !query.Eof(); query.Next()) {
        ServiceRow row;
        // Keys are upper case, so callers must look fields up that way whatever case the statement
        // used.
        for (int i = 0; i < query.FieldCount(); ++i)
            row.insert(query.Field(i).fieldName().toUpper(), query.Field(i).asString());
        rows << row;
    }
    return rows;
}

QString QueryValue(TZThread* session, const QString& sql, const QStringList& values)
{
    TZQuery query(session);
    query.SQL = QStringList{sql};
    query.ParamValues = values;
    query.Activate(true);
    if (!query.IsOpen())
        throw Exception(query.LastError.isEmpty() ? QStringLiteral("The query could not be opened: ") + sql
                                                  : query.LastError);
    query.First();
    // No row gives an empty string, the same as a first field whose text is empty.
    return query.Eof() ? QString() : query.Field(0).asString();
}

void ExecuteStatement(TZThread* session, const QString& sql, const QStringList& values)
{
    TZQuery query(session);
    query.SQL = QStringList{sql};
    query.ParamValues = values;
    query.Execute();
}

QString LastInsertedKey(TZThread* session)
{
    return SelectIdentity(session);
}

}  // namespace zentra
