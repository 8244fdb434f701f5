// The table and SQL built-ins and the parameter lookups on a session on a real SQLite
// database file: CUST and ITEM of the session fixture, plus the three parameter tables
// and a two-field index on CUST.

#include "platform/base/exception.h"
#include "platform/db/field.h"
#include "storage/query/param_lookup.h"
#include "storage/query/zquery.h"
#include "storage/schema/schema_table_rows.h"
#include "storage/tables/flat_table.h"
#include "storage/tables/flat_table_field.h"
#include "storage/tables/table_builtins.h"
#include "storage/tables/table_builtins_datasets.h"
#include "storage/tables/ztable.h"
#include "tests/storage/schema_fixture.h"
#include "tests/storage/session_fixture.h"

#include <QFile>

#include <thread>

namespace zentra::test {
namespace {

class TableBuiltins : public SessionFixture, public testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        odbc = GetParam();  // through ODBC the session speaks the "MSSQLSERVER" flavour
        SessionFixture::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        // The fixture's dictionary with a two-field index on CUST and the parameter tables.
        schema = std::make_shared<TRdb>();
        BuildSchema(
            *schema,
            {
                {"CUST",
                 "CUST_ID",
                 {{"CUST_ID", 14}, {"CODE", 1, 10}, {"NAME", 1, 40}, {"AMOUNT", 6}},
                 {{"CUST_KEY", "CUST_ID"}, {"CUST_CODE", "CODE", "Asc"}, {"CUST_CN", "CODE;NAME", "Asc"}}},
                {"ITEM", "ICODE", {{"ICODE", 1, 10}, {"DESCR", 1, 40}}, {{"ITEM_KEY", "ICODE"}}},
                {"OV_PARAMET",
                 "PARAMET_D",
                 {{"PARAMET_D", 1, 40}, {"PARAMET_V", 1, 40}},
                 {{"OV_PARAMET_D", "PARAMET_D"}}},
                {"PARAMET", "PARAMET_D", {{"PARAMET_D", 1, 40}, {"PARAMET_V", 1, 40}}, {{"PARAMET_D", "PARAMET_D"}}},
                {"e_PARAMET", "PARAMET_D", {{"PARAMET_D", 1, 40}, {"PARAMET_V", 1, 40}}, {{"PARAMET_D", "PARAMET_D"}}},
            });
        server->Schema = schema;
        for (const char* name : {"OV_PARAMET", "PARAMET", "e_PARAMET"})
            ExecuteSQL(QStringLiteral("CREATE TABLE %1 (PARAMET_D VARCHAR(40), PARAMET_V VARCHAR(40))")
                           .arg(QString::fromLatin1(name)),
                       ctx);
        for (const char* line : {"INSERT INTO CUST (CODE, NAME, AMOUNT) VALUES ('A1', 'O''Neil', 5)",
                                 "INSERT INTO CUST (CODE, NAME) VALUES ('B2', 'Bob')",
                                 "INSERT INTO OV_PARAMET (PARAMET_D, PARAMET_V) VALUES ('RATE', '7')",
                                 "INSERT INTO PARAMET (PARAMET_D, PARAMET_V) VALUES ('RATE', '99')",
                                 "INSERT INTO PARAMET (PARAMET_D, PARAMET_V) VALUES ('LOCAL', '3')",
                                 "INSERT INTO e_PARAMET (PARAMET_D, PARAMET_V) VALUES ('e_RATE', '0.5')",
                                 "INSERT INTO e_PARAMET (PARAMET_D, PARAMET_V) VALUES ('ee_X', 'own')"})
            ExecuteSQL(QString::fromLatin1(line), ctx);
    }

    QString first(const QString& sql) { return SelectFrom(sql, ctx); }
};

TEST_P(TableBuiltins, LookUpFindsOneValueOrGivesTheDefault)
{
    struct Case {
        const char* table;
        const char* index;
        QStringList keys;
        const char* field;
        const char* expected;
    };
    const Case cases[] = {
        {"CUST", "CUST_CODE", {"A1"}, "NAME", "O'Neil"},
        {"cust", "CUST_CODE", {"B2"}, "NAME", "Bob"},               // the table's name ignores case
        {"CUST", "CUST_KEY", {"1"}, "CODE", "A1"},                  // numeric key, unquoted
        {"CUST", "CUST_CN", {"A1", "O'Neil"}, "CUST_ID", "1"},      // two fields, quote doubled
        {"CUST", "CUST_CN", {"A1"}, "CUST_ID", "dflt"},             // fewer keys than fields
        {"CUST", "CUST_CODE", {"B2"}, "AMOUNT", "dflt"},            // empty value
        {"CUST", "CUST_CODE", {""}, "NAME", "dflt"},                // empty key
        {"CUST", "CUST_CODE", {"ZZ"}, "NAME", "dflt"},              // no row
        {"CUST", "cust_code", {"A1"}, "NAME", "dflt"},              // index name compares exactly
        {"CUST", "CUST_CODE", {"A1"}, "NOPE", "dflt"},              // no such field
        {"NOPE", "CUST_CODE", {"A1"}, "NAME", "dflt"},              // no such table
        {"CUST", "CUST_CODE", {"x' OR '1'='1"}, "NAME", "dflt"},    // a key cannot add SQL
        {"CUST", "CUST_KEY", {"1 OR 1=1"}, "CODE", "dflt"},         // nor a numeric one
        {"CUST", "CUST_CODE", {"A1"}, "NAME] FROM [CUST", "dflt"},  // nor a field name
    };
    for (const Case& c : cases)
        EXPECT_EQ(LookUp(c.table, c.index, c.keys, c.field, "dflt", ctx), QString::fromUtf8(c.expected))
            << c.table << " " << c.index << " " << c.keys.join(u',').toStdString() << " " << c.field;
}

TEST_P(TableBuiltins, LookUpBuiltinsByArgumentCount)
{
    EXPECT_EQ(LookUpBuiltin({"CUST", "CUST_CODE", "A1", "NAME", "d"}, ctx), "O'Neil");
    EXPECT_EQ(LookUpBuiltin({"CUST", "CUST_CN", "B2", "Bob", "CUST_ID", "d"}, ctx), "2");
    EXPECT_EQ(LookUpBuiltin({"CUST", "CUST_CODE", "A1", "NAME"}, ctx), "");
    // Through the key index the schema names (CUST_KEY over CUST_ID), whatever its name.
    EXPECT_EQ(LookUpId("PARAMET", "LOCAL", "PARAMET_V", ctx), "3");
    EXPECT_EQ(LookUpId("PARAMET", "NONE", "PARAMET_V", ctx), "");
    EXPECT_EQ(LookUpId("CUST", "2", "CODE", ctx), "B2");
    EXPECT_EQ(LookUpId("CUST", "9", "CODE", ctx), "");
    EXPECT_EQ(LookUpId("CUST", "2 OR 1=1", "CODE", ctx), "");
}

TEST_P(TableBuiltins, GetApplParameterLooksInTheTablesInOrder)
{
    const std::pair<const char*, const char*> cases[] = {
        {"RATE", "7"},                        // found in OV_PARAMET: PARAMET is not read
        {"LOCAL", "3"},                       // missing there: PARAMET
        {"e_RATE", "0.5"},                    // own names: e_PARAMET
        {"ee_X", "own"},     {"E_RATE", ""},  // the prefix test is case-sensitive: PARAMET has no E_RATE
        {"MISSING", ""},     {"a'b", ""},     // a quote in the name stays text
        {"OV_ANYTHING", ""},                  // application parameters only; none loaded
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(GetApplParameter(name, ctx), QString::fromUtf8(expected)) << name;
}

TEST_P(TableBuiltins, SelectFromJoinsTheFirstRow)
{
    EXPECT_EQ(first(QStringLiteral("SELECT CODE, NAME FROM CUST") + QStringLiteral(" WHERE CODE = 'A1'")),
              QStringLiteral("A1") + QChar(1) + QStringLiteral("O'Neil"));
    EXPECT_EQ(first("SELECT NAME FROM CUST WHERE CODE = 'a:b'"), "");  // no row; the colon is text
    EXPECT_EQ(first("SELECT NOPE FROM NOWHERE"), "");                  // cannot be opened
}

TEST_P(TableBuiltins, ExecuteSQLRaisesAndStoresTheError)
{
    ExecuteSQL("DELETE FROM CUST WHERE CODE = 'B2'", ctx);
    EXPECT_EQ(countOutside("CUST"), 1);
    EXPECT_THROW(ExecuteSQL("DELETE FROM NOWHERE", ctx), Exception);
    EXPECT_FALSE(ctx->LastError.isEmpty());
}

TEST_P(TableBuiltins, InsertIntoAndUpdateTableTypeValuesByTheSchema)
{
    const QString weird = QStringLiteral("a & [b] 'c' :d");
    EXPECT_EQ(InsertInto("CUST", {"CODE", "C3", "NAME", weird, "AMOUNT", "12"}, ctx), "3");
    EXPECT_EQ(first("SELECT NAME, AMOUNT FROM CUST WHERE CUST_ID = 3"), weird + QChar(1) + "12");

    UpdateTable("CUST", "1", {"NAME", "New", "", "ignored", "CODE", "X"}, ctx);
    EXPECT_EQ(first("SELECT CODE, NAME FROM CUST WHERE CUST_ID = 1"), QStringLiteral("A1") + QChar(1) + "New");

    // Failures are traced, never raised.
    traces.clear();
    EXPECT_EQ(InsertInto("CUST", {"NOPE", "x"}, ctx), "");
    EXPECT_EQ(InsertInto("NOPE", {"NAME", "x"}, ctx), "");
    EXPECT_EQ(InsertInto("CUST", {"AMOUNT", "not a number"}, ctx), "");
    EXPECT_NO_THROW(UpdateTable("CUST", "1", {"", "x"}, ctx));  // no items: the database rejects it
    EXPECT_NO_THROW(UpdateTable("CUST", "1) OR (1=1", {"NAME", "all"}, ctx));
    EXPECT_NO_THROW(UpdateTable("NOPE", "1", {"NAME", "x"}, ctx));
    EXPECT_GE(traces.size(), 4);
    EXPECT_EQ(first("SELECT COUNT(*) FROM CUST WHERE NAME = 'all'"), "0");
    EXPECT_EQ(countOutside("CUST"), 3);
}

TEST_P(TableBuiltins, SelectLastIdReadsTheHighestKey)
{
    EXPECT_EQ(SelectLastId("CUST", ctx), "2");
    EXPECT_EQ(SelectLastId("ITEM", ctx), "");  // the maximum of no rows
    EXPECT_EQ(SelectLastId("NOPE", ctx), "0");
}

TEST_P(TableBuiltins, RaiseExceptionStoresTheMessage)
{
    EXPECT_NO_THROW(raise_exception("", ctx));
    try {
        raise_exception("Stop here", ctx);
        FAIL() << "no exception";
    } catch (const Exception& error) {
        EXPECT_EQ(error.message(), "Stop here");
    }
    EXPECT_EQ(ctx->LastError, "Stop here");
}

TEST_P(TableBuiltins, OpenTableGivesAHandleOnAWorkingCopy)
{
    const QString handle = OpenTable("cust", ctx);
    ASSERT_NE(handle, "0");
    const auto copy = storage_handles::Find<TSessionTable>(handle);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->Entry().name, "CUST");
    EXPECT_EQ(copy->Entry().Tag, quintptr(100));
    EXPECT_TRUE(rows::IsOpen(copy->Entry()));
    EXPECT_EQ(rows::RecordCount(copy->Entry()), 2);
    CloseTable(handle, ctx);
    EXPECT_FALSE(storage_handles::Find<TSessionTable>(handle));

    EXPECT_EQ(OpenTable("NOPE", ctx), "0");
    // Handles of other objects, texts that are no numbers and unknown ids do nothing.
    const QString other = storage_handles::Put(std::make_shared<int>(5));
    CloseTable(other, ctx);
    CloseTable("junk", ctx);
    CloseTable("0", ctx);
    EXPECT_TRUE(storage_handles::Find<int>(other));
    EXPECT_FALSE(storage_handles::Find<TSessionTable>(other));
    storage_handles::Release(other);
    EXPECT_FALSE(storage_handles::Find<int>(other));
}

TEST_P(TableBuiltins, LoadQueryAndScriptFiles)
{
    QFile query(dir.filePath("SALES.qr"));
    ASSERT_TRUE(query.open(QIODevice::WriteOnly));
    query.write("SELECT *\r\nFROM CUST\r\n");
    query.close();
    QFile script(dir.filePath("START.cd"));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("trace(\"\xe1\")\n");  // code page 1253: small alpha
    script.close();

    QStringList lines{"kept"};
    LoadQueryFile("MISSING", lines, ctx);
    EXPECT_EQ(lines, QStringList{"kept"});
    LoadQueryFile("SALES", lines, ctx);
    EXPECT_EQ(lines, (QStringList{"SELECT *", "FROM CUST"}));
    LoadScriptFile("START", lines, ctx);
    EXPECT_EQ(lines, QStringList{QString::fromUtf8("trace(\"α\")")});
    LoadScriptFile("SALES", lines, ctx);  // no SALES.cd
    EXPECT_EQ(lines.size(), 1);
}

TEST_P(TableBuiltins, SaveToClientDataSetCopiesAQuerysRows)
{
    auto query = std::make_shared<TZQuery>(ctx);
    query->SQL = QStringList{"SELECT CUST_ID, CODE, NAME FROM CUST ORDER BY CUST_ID"};
    query->Activate(true);
    ASSERT_TRUE(query->IsOpen());
    const QString queryHandle = storage_handles::Put(query);

    const QString tableHandle = SaveToClientDataSet(queryHandle, "1", ctx);
    const auto table = storage_handles::Find<TZFlatTable>(tableHandle);
    ASSERT_TRUE(table);
    ASSERT_EQ(table->fieldCount(), 3);
    EXPECT_EQ(table->field(2).fieldName(), "NAME");
    EXPECT_EQ(table->indexDefs().size(), 3u);
    ASSERT_EQ(table->recordCount(), 2);
    table->first();
    EXPECT_EQ(table->fieldByName("NAME").asString(), "O'Neil");
    EXPECT_EQ(table->fieldByName("CUST_ID").asString(), "1");

    // Appending again from the query, then into a table with only some of the columns.
    TMoveData(queryHandle, tableHandle, ctx);
    EXPECT_EQ(table->recordCount(), 4);
    auto names = std::make_shared<TZFlatTable>();
    names->addFieldDef("NAME", db::FieldType::String, 40);
    names->addFieldDef("EXTRA", db::FieldType::String, 10);
    names->open();
    const QString namesHandle = storage_handles::Put(names);
    TMoveData(tableHandle, namesHandle, ctx);
    ASSERT_EQ(names->recordCount(), 4);
    names->last();
    EXPECT_EQ(names->fieldByName("NAME").asString(), "Bob");
    EXPECT_TRUE(names->fieldByName("EXTRA").isNull());

    EXPECT_EQ(SaveToClientDataSet(tableHandle, "", ctx), "0");  // not a query
    TMoveData(queryHandle, queryHandle, ctx);                   // target no flat table: nothing
    for (const QString& handle : {queryHandle, tableHandle, namesHandle})
        storage_handles::Release(handle);
}

TEST_P(TableBuiltins, SetUniqueFieldOnlyOnOracle)
{
    const QString handle = OpenTable("CUST", ctx);
    const auto copy = storage_handles::Find<TSessionTable>(handle);
    ASSERT_TRUE(copy);
    rows::Append(copy->Entry());
    TSetUniqueField(handle, ctx);  // "MSACCESS": no sequence is read
    EXPECT_TRUE(copy->Table()->FieldByName("CUST_ID").isNull());
    CloseTable(handle, ctx);
    EXPECT_EQ(countOutside("CUST"), 2);  // the pending insert was cancelled
}

// Walking rows finds the same handle again and again; a handle released meanwhile, on
// this thread or another, must name nothing, and its object must go at once.
TEST(StorageHandles, AHandleFoundBeforeItsReleaseNamesNothingAfterIt)
{
    for (const bool releasedElsewhere : {false, true}) {
        SCOPED_TRACE(releasedElsewhere ? "released on another thread" : "released on this thread");
        bool destroyed = false;
        const QString handle = storage_handles::Put(std::shared_ptr<int>(new int(7), [&](int* p) {
            destroyed = true;
            delete p;
        }));
        const QString other = storage_handles::Put(std::make_shared<int>(8));
        for (int i = 0; i < 3; ++i)
            ASSERT_EQ(*storage_handles::Find<int>(handle), 7);
        EXPECT_FALSE(storage_handles::Find<double>(handle)) << "the kind still counts";
        if (releasedElsewhere)
            std::thread([&] { storage_handles::Release(handle); }).join();
        else
            storage_handles::Release(handle);
        EXPECT_TRUE(destroyed);
        EXPECT_FALSE(storage_handles::Find<int>(handle));
        std::type_index kind = typeid(void);
        EXPECT_FALSE(storage_handles::FindAnyObject(handle, kind));
        EXPECT_EQ(*storage_handles::Find<int>(other), 8) << "other handles are untouched";
        storage_handles::Release(other);
    }
}

INSTANTIATE_TEST_SUITE_P(Providers, TableBuiltins, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Odbc" : "Sqlite"; });

}  // namespace
}  // namespace zentra::test
