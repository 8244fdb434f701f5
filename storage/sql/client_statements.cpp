/*
 * Runs one SQL statement with its values through a client-mode query that lives only for the call.
 */
#include "storage/sql/client_statements.h"

#include "storage/query/zquery.h"

namespace zentra {

// The query is destroyed on return, so `row` must not keep it, nor move it, since the loop itself
// steps to the next row.
void ForEachClientRow(TZThread& session, const QString& sql, const QStringList& values,
                      const std::function<void(TZQuery& query)>& row)
{
    TZQuery query(&session);
    query.UseClientMode();
    query.SQL = QStringList{sql};
    query.ParamValues = values;
    query.Activate(true);
    for (query.first(); !query.eof(); query.next())
        row(query);
}

void ExecuteClientStatement(TZThread& session, const QString& sql, const QStringList& values)
{
    TZQuery query(&session);
    query.UseClientMode();
    query.SQL = QStringList{sql};
    query.ParamValues = values;
    query.Execute();
}

}  // namespace zentra
