/*
 * Prepares a connected session on a fresh database file for each test and takes it down again.
 * SetUp sets up the server and its main session, then the schema, then a pool that hands out ctx,
 * and last creates the tables through queries on ctx. The odbc flag must be set beforehand, as it
 * decides the connection string, the flavour and the source of the DDL. The two "outside" readers
 * open a second connection to the same file, so they show what has been committed.
 */
#include "tests/storage/session_fixture.h"

#include "platform/db/connection.h"
#include "platform/db/sql_dataset.h"
#include "storage/query/zquery.h"
#include "storage/schema/schema_ddl.h"
#include "tests/storage/schema_fixture.h"

#include <QFile>

namespace zentra::test {

// Returns the first path that exists, or an empty text, on which SetUp skips the test.
QString SqliteOdbcDriver()
{
    for (const char* path :
         {"/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so", "/usr/lib/aarch64-linux-gnu/odbc/libsqlite3odbc.so",
          "/usr/lib/odbc/libsqlite3odbc.so", "/usr/local/lib/libsqlite3odbc.so"})
        if (QFile::exists(QString::fromLatin1(path)))
            return QString::fromLatin1(path);
    return {};
}

void SessionFixture::SetUp()
{
    ASSERT_TRUE(dir.isValid());
    server = app.AddServer(QStringLiteral("demo"));
    server->Local = true;
    server->ResourceFolder = dir.path();
    const QString file = dir.filePath(QStringLiteral("data.mdb"));
    if (odbc) {
        const QString driver = SqliteOdbcDriver();
        if (driver.isEmpty())
            GTEST_SKIP() << "the SQLite ODBC driver is not installed";
        server->DbConnection = QStringLiteral("DRIVER=") + driver + QStringLiteral(";Database=") + file;
    } else {
        // This form of connection string leads to the SQLite provider in these tests.
        server->DbConnection = QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + file;
    }
    server->ServerContext = std::make_unique<TZThread>();
    app.MainContext = server->ServerContext.get();
    app.DebugLog = 1;
    // Traces go to a list of the fixture, which the tests clear and compare.
    app.SetTraceMemo([this](const QString& line) { traces << line; });

    schema = std::make_shared<TRdb>();
    // The two tables differ in their key: CUST has a counter (type 14), ITEM a text that the
    // caller supplies.
    BuildSchema(*schema, {
                             {"CUST",
                              "CUST_ID",
                              {{"CUST_ID", 14}, {"CODE", 1, 10}, {"NAME", 1, 40}, {"AMOUNT", 6}},
                              {{"CUST_KEY", "CUST_ID"}, {"CUST_CODE", "CODE", "Asc"}}},
                             {"ITEM", "ICODE", {{"ICODE", 1, 10}, {"DESCR", 1, 40}}, {{"ITEM_KEY", "ICODE"}}},
                         });
    server->Schema = schema;

    pool = std::make_unique<TSessionPool>(app);
    ctx = pool->AcquireSessionContext(QStringLiteral("DEMO"), QStringLiteral("exe"), server->ServerContext.get());
    ASSERT_TRUE(ctx && ctx->Connection && ctx->Connection->isConnected());
    // A generic ODBC data source reads as Oracle; the SQLite driver stands in for SQL Server.
    if (odbc)
        ctx->SqlFlavour = QStringLiteral("MSSQLSERVER");

    if (odbc) {
        // The dictionary's SQL Server DDL is not the driver's: the same tables in its own.
        for (const char* line :
             {"CREATE TABLE CUST (CUST_ID INTEGER PRIMARY KEY AUTOINCREMENT, CODE VARCHAR(10), NAME VARCHAR(40), "
              "AMOUNT DOUBLE)",
              "CREATE UNIQUE INDEX CUST_KEY ON CUST (CUST_ID)", "CREATE INDEX CUST_CODE ON CUST (CODE)",
              "CREATE TABLE ITEM (ICODE VARCHAR(10) NOT NULL, DESCR VARCHAR(40))",
              "CREATE UNIQUE INDEX ITEM_KEY ON ITEM (ICODE)"}) {
            TZQuery create(ctx);
            create.SQL = QStringList{QString::fromLatin1(line)};
            create.Execute();
        }
        return;
    }
    for (const char* name : {"CUST", "ITEM"}) {
        TSTable* table = schema->FindTable(QString::fromLatin1(name));
        // The table has to exist before its indexes are created. keyField is dereferenced, so each
        // table listed here needs a key.
        TZQuery create(ctx);
        create.SQL = ddl::CreateTableLines(ctx->SqlFlavour, *table, table->keyField->name);
        create.Execute();
        for (int i = 0; i < table->indcount; ++i) {
            TZQuery index(ctx);
            index.SQL = ddl::CreateIndexLines(ctx->SqlFlavour, *table, *table->IndexAt(i));
            index.Execute();
        }
    }
}

void SessionFixture::TearDown()
{
    // With the memo removed first, releasing the session adds no more lines.
    app.SetTraceMemo(nullptr);
    // SetUp can stop early, on a skip or a failed check, and leave these empty. The session goes
    // back while its pool still exists.
    if (pool && ctx)
        pool->ReleaseSessionContext(ctx);
    pool.reset();
}

int SessionFixture::countOutside(const QString& table)
{
    db::Connection other;
    other.setConnectionString(server->DbConnection);
    other.open();
    db::SqlDataset q(&other);
    q.setCommandText(QStringLiteral("SELECT COUNT(*) AS N FROM ") + table);
    q.open();
    return int(q.field(0).asInteger());
}

QStringList SessionFixture::rowsOutside(const QString& sql)
{
    db::Connection other;
    other.setConnectionString(server->DbConnection);
    other.open();
    db::SqlDataset q(&other);
    q.setCommandText(sql);
    q.open();
    QStringList rows;
    for (q.first(); !q.eof(); q.next()) {
        QStringList values;
        // NULL is shown as "<null>", so that it differs from an empty text.
        for (int i = 0; i < q.fieldCount(); ++i)
            values << (q.field(i).isNull() ? QStringLiteral("<null>") : q.field(i).asString());
        rows << values.join(u'|');
    }
    return rows;
}

}  // namespace zentra::test
