#include "storage/query/service_queries.h"

#include "platform/db/field.h"
#include "storage/query/logged_refusal.h"
#include "storage/query/zquery.h"
#include "storage/tables/table_builtins_datasets.h"

namespace zentra {

namespace {

// What is raised may reach a user of another computer, and names neither the statement
// nor its values.
const QString kRefused = QStringLiteral("The database refused a statement of the service");

}  // namespace

ServiceRow CurrentServiceRow(TZQuery& query)
{
    ServiceRow row;
    const int count = query.FieldCount();
    row.reserve(count);
    for (int i = 0; i < count; ++i) {
        db::Field& field = query.Field(i);
        row.insert(field.fieldName().toUpper(), field.asString());
    }
    return row;
}

QList<ServiceRow> QueryRows(TZThread* session, const QString& sql, const QStringList& values)
{
    TZQuery query(session);
    query.SQL = QStringList{sql};
    query.ParamValues = values;
    query.Activate(true);
    if (!query.IsOpen())
        RaiseLoggedRefusal(kRefused, query);
    QList<ServiceRow> rows;
    for (query.First(); !query.Eof(); query.Next())
        rows << CurrentServiceRow(query);
    return rows;
}

ServiceRow FirstRowOf(TZQuery& query, const QStringList& values)
{
    query.Activate(false);
    query.ParamValues = values;
    query.Activate(true);
    if (!query.IsOpen())
        RaiseLoggedRefusal(kRefused, query);
    query.First();
    return query.Eof() ? ServiceRow() : CurrentServiceRow(query);
}

QString QueryValue(TZThread* session, const QString& sql, const QStringList& values)
{
    TZQuery query(session);
    query.SQL = QStringList{sql};
    query.ParamValues = values;
    query.Activate(true);
    if (!query.IsOpen())
        RaiseLoggedRefusal(kRefused, query);
    query.First();
    return query.Eof() ? QString() : query.Field(0).asString();
}

void ExecuteStatement(TZThread* session, const QString& sql, const QStringList& values)
{
    TZQuery query(session);
    query.SQL = QStringList{sql};
    query.ParamValues = values;
    try {
        query.Execute();
    } catch (const std::exception& e) {
        RaiseLoggedRefusal(kRefused, QString::fromUtf8(e.what()));
    }
}

QString LastInsertedKey(TZThread* session)
{
    return SelectIdentity(session);
}

}  // namespace zentra
