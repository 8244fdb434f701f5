/*
 * Sets up a local server on a temporary folder, builds the schema in memory and opens one pooled
 * session before creating the tables, because their statements are written in that session's SQL
 * flavour. All later statements, run for their effect or for a single value, use the same ctx, so
 * openApplication has to succeed first. TearDown hands ctx back while the pool still exists.
 */
#include "tests/forms/sqlite_app_fixture.h"

#include "platform/db/connection.h"
#include "storage/query/zquery.h"
#include "storage/schema/schema_ddl.h"

namespace zentra::test {

void SqliteAppFixture::openApplication(const QList<TableSpec>& tables)
{
    ASSERT_TRUE(dir.isValid());
    server = app.AddServer(QStringLiteral("demo"));
    server->Local = true;
    server->ResourceFolder = dir.path();
    server->DbConnection =
        QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + dir.filePath(QStringLiteral("data.mdb"));
    server->ServerContext = std::make_unique<TZThread>();
    app.MainContext = server->ServerContext.get();

    schema = std::make_shared<TRdb>();
    BuildSchema(*schema, tables);
    server->Schema = schema;
    pool = std::make_unique<TSessionPool>(app);
    ctx = pool->AcquireSessionContext(QStringLiteral("DEMO"), QStringLiteral("exe"), server->ServerContext.get());
    ASSERT_TRUE(ctx && ctx->Connection && ctx->Connection->isConnected());
    for (const TableSpec& spec : tables) {
        TSTable* table = schema->FindTable(spec.name);
        TZQuery create(ctx);
        create.SQL = ddl::CreateTableLines(ctx->SqlFlavour, *table, table->keyField->name);
        create.Execute();
    }
}

void SqliteAppFixture::TearDown()
{
    // Both can still be null here: TearDown also runs when an assertion in openApplication ended
    // the set-up early.
    if (pool && ctx)
        pool->ReleaseSessionContext(ctx);
}

void SqliteAppFixture::exec(const QString& sql)
{
    TZQuery query(ctx);
    query.SQL = QStringList{sql};
    query.Execute();
}

QString SqliteAppFixture::value(const QString& sql)
{
    TZQuery query(ctx);
    query.SQL = QStringList{sql};
    query.Activate(true);
    return query.IsOpen() && !query.eof() ? query.field(0).asString() : QStringLiteral("<none>");
}

}  // namespace zentra::test
