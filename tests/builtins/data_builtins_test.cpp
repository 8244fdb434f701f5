// The storage layer's data built-ins reached from scripts under their built-in names.

#include "app/builtin_ports_wiring.h"
#include "builtins/appl_script_host.h"
#include "storage/query/zquery.h"
#include "storage/schema/schema_table_rows.h"
#include "storage/tables/flat_table.h"
#include "storage/tables/table_builtins.h"
#include "tests/builtins/builtins_fixture.h"
#include "tests/storage/schema_fixture.h"

#include <QFile>

namespace zentra::test {
namespace {

using DataBuiltins = BuiltinsFixture;

// The script's order carries its results: the insert yields the key that the update uses, and B2
// is deleted only after the last id is read, leaving A1 and C3 as the two rows.
TEST_F(DataBuiltins, ScriptsReadAndWriteRows)
{
    run(QStringLiteral(R"(r = SelectFrom("SELECT CODE, NAME FROM CUST WHERE ", "CODE = 'A1'")
k = InsertInto("CUST", "CODE", "C3", "NAME", "Cy", "AMOUNT", "9")
call UpdateTable("CUST", k, "NAME", "Cyd")
last = SelectLastId("CUST")
call ExecuteSQL("DELETE FROM CUST WHERE CODE = ", "'B2'")
found = LookUp("CUST", "CUST_CODE", "A1", "NAME", "none")
other = LookUp("CUST", "CUST_CODE", "ZZ", "NAME", "none")
t = OpenTable("CUST")
call CloseTable(t))"));
    EXPECT_EQ(RunState().ErrorCount, 0) << RunState().LastError.toStdString();
    EXPECT_EQ(var(QStringLiteral("r")), QStringLiteral("A1") + QChar(1) + QStringLiteral("Ann"));
    EXPECT_EQ(var(QStringLiteral("k")), QStringLiteral("3"));
    EXPECT_EQ(var(QStringLiteral("last")), QStringLiteral("3"));
    EXPECT_EQ(row(QStringLiteral("SELECT NAME, AMOUNT FROM CUST WHERE CODE = 'C3'")), QStringLiteral("Cyd|9"));
    EXPECT_EQ(countOutside(QStringLiteral("CUST")), 2);
    EXPECT_EQ(var(QStringLiteral("found")), QStringLiteral("Ann"));
    EXPECT_EQ(var(QStringLiteral("other")), QStringLiteral("none"));
    const QString table = var(QStringLiteral("t"));
    // The script variable still holds the handle's text after CloseTable, so the test sees first
    // that opening gave something other than 0, then that the handle no longer finds a table.
    EXPECT_NE(table, QStringLiteral("0"));
    EXPECT_FALSE(storage_handles::Find<TSessionTable>(table));  // closed and freed
}

// Tables are numbered from 0 to the count less one: with two tables, 0 gives CUST, 1 gives ITEM
// and 2 is refused. The single error also shows that the other calls raised none.
TEST_F(DataBuiltins, TheSchemasTablesByNumber)
{
    run(QStringLiteral(R"(n = SysDbGet("TableCount1")
first = SysDbGet("TABLENAME", 0)
last = SysDbGet("TABLENAME", 1)
beyond = SysDbGet("TABLENAME", 2))"));
    EXPECT_EQ(var(QStringLiteral("n")), QStringLiteral("2"));
    EXPECT_EQ(var(QStringLiteral("first")) + u',' + var(QStringLiteral("last")), QStringLiteral("CUST,ITEM"));
    EXPECT_EQ(RunState().ErrorCount, 1);  // the index equal to the count is out of range
}

TEST_F(DataBuiltins, ObjectArgumentsAreConvertedStrictly)
{
    for (const char* command : {"CloseTable(\"t\")", "TMoveData(\"1\", \"x\")", "TSetUniqueField(\"\")"}) {
        // Each command must leave exactly one error, and the count would otherwise carry over from
        // the command before.
        RunState() = ScriptRunState{};
        run(QStringLiteral("call ") + QString::fromLatin1(command));
        EXPECT_EQ(RunState().ErrorCount, 1) << command;
    }
}

TEST_F(DataBuiltins, LookupTablesAreReadFromTbl)
{
    schema = std::make_shared<TRdb>();
    BuildSchema(*schema, {
                             {"CUST",
                              "CUST_ID",
                              {{"CUST_ID", 14}, {"CODE", 1, 10}, {"NAME", 1, 40}, {"AMOUNT", 6}},
                              {{"CUST_KEY", "CUST_ID"}}},
                             {"TBL",
                              "TBL_C",
                              {{"TBL_C", 1, 20}, {"FIELDS", 1, 100}, {"INTERPOL", 3}, {"VALUES1", 1, 250}},
                              {{"TBL_C", "TBL_C"}}},
                         });
    server->Schema = schema;
    exec(QStringLiteral("CREATE TABLE TBL (TBL_C VARCHAR(20), FIELDS VARCHAR(100), INTERPOL INTEGER, VALUES1 TEXT)"));
    TZQuery insert(ctx);
    insert.SQL = QStringList{
        QStringLiteral("INSERT INTO TBL (TBL_C, FIELDS, INTERPOL, VALUES1) VALUES ('RATES', 'A;B;', 2, :V)")};
    // Each line of the value is one row for the fields A and B. Bound as a parameter, its line
    // breaks need no quoting in the statement.
    insert.ParamValues = QStringList{QStringLiteral("1;10;\r\n3;30;\r\n")};
    insert.Execute();
    run(QStringLiteral(R"(v = LLookUp("RATES", "A", "2", "B", "dflt")
w = LLookUp("NOPE", "A", "2", "B", "dflt"))"));
    EXPECT_EQ(RunState().ErrorCount, 0) << RunState().LastError.toStdString();
    // 2 lies between the rows 1;10 and 3;30, so B is interpolated: 10 + (2 - 1) * (30 - 10) / (3 -
    // 1) = 20.
    EXPECT_EQ(var(QStringLiteral("v")), QStringLiteral("20"));
    EXPECT_EQ(var(QStringLiteral("w")), QStringLiteral("dflt"));

    // A changed table is not read again while the session lasts; the next session reads it.
    WireScriptServices(app, *engine);
    // The new rows give 200 at A = 2, halfway between 100 and 300, so a kept answer of 20 cannot
    // be mistaken for a fresh one.
    exec(QStringLiteral("UPDATE TBL SET VALUES1 = '1;100;' || char(13, 10) || '3;300;' WHERE TBL_C = 'RATES'"));
    const QString lookup = QStringLiteral("v = LLookUp(\"RATES\", \"A\", \"2\", \"B\", \"dflt\")");
    // A new procedure runs here, but on the same engine, so the new procedure alone does not cause
    // a fresh read.
    run(lookup);
    EXPECT_EQ(var(QStringLiteral("v")), QStringLiteral("20"));
    app.ShutDown(*ctx);
    EXPECT_EQ(engine->tables().Count(), 0);
    app.Services.CreateLookupCache(app);
    run(lookup);
    EXPECT_EQ(var(QStringLiteral("v")), QStringLiteral("200"));
}

TEST_F(DataBuiltins, RowsGoToFilesAndConnectionsAScriptOpens)
{
    const QString file = dir.filePath(QStringLiteral("cust.dat"));
    // The block named ALL has to run before QueryByName can hand its rows on: to the file, which
    // OpenClientTable reads back, and to the copy. Both uses of %1 become the same path.
    run(QStringLiteral(R"(start_sql "ALL" "ZENTRA"
  SELECT CODE, NAME FROM CUST ORDER BY CODE
end_sql
call RunEmbSQL("ALL")
q = QueryByName("ALL")
call TSaveToFile(q, "%1")
f = OpenClientTable("%1")
copy = SaveToClientDataSet(q, "1")
c = OpenDBConnection("%2")
t = OpenConnTable(c, "ITEM")
call CloseConnTable(t)
call CloseDBConnection(t, c)
call CloseClientTable(f))")
            .arg(file, connectionString()));
    EXPECT_EQ(RunState().ErrorCount, 0) << RunState().LastError.toStdString();
    for (const char* handle : {"f", "copy", "c", "t"})
        EXPECT_FALSE(var(QString::fromLatin1(handle)).isEmpty()) << handle;
    EXPECT_TRUE(QFile::exists(file));
    EXPECT_FALSE(storage_handles::Find<TZFlatTable>(var(QStringLiteral("f"))));  // closed
    // The script closes f but not copy, so copy's handle is still live for counting the two seeded
    // rows, and the test has to release it itself.
    const auto copy = storage_handles::Find<TZFlatTable>(var(QStringLiteral("copy")));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->recordCount(), 2);
    storage_handles::Release(var(QStringLiteral("copy")));
}

}  // namespace
}  // namespace zentra::test
