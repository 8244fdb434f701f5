/*
 * Prepares the tables the storage tests share and gives the tests short ways to write and read
 * them. SetUp describes the tables once in a schema, hands that schema to the server and creates
 * tables from the same description, so the database and the dictionary agree. The base SetUp has
 * to come first, because the session and the server it leaves behind are used right after it.
 * Tests then change data through sql and compare results as text through row and rows.
 */
#include "tests/storage/dat_fixture.h"

#include "platform/db/field.h"
#include "storage/query/zquery.h"
#include "storage/schema/schema_ddl.h"
#include "storage/tables/table_builtins.h"
#include "tests/storage/schema_fixture.h"

namespace zentra::test {

void DatFixture::SetUp()
{
    SessionFixture::SetUp();
    if (HasFatalFailure() || IsSkipped())
        return;
    schema = std::make_shared<TRdb>();
    // An entry holds the table name, the key field, the fields and the indexes. An index over
    // several fields joins their names with a semicolon, as TSEIRA does.
    BuildSchema(
        *schema,
        {
            {"CUST",
             "CUST_ID",
             {{"CUST_ID", 14}, {"CODE", 1, 10}, {"NAME", 1, 40}, {"AMOUNT", 6}},
             {{"CUST_KEY", "CUST_ID"}, {"CUST_CODE", "CODE", "Asc"}}},
            {"ITEM", "ICODE", {{"ICODE", 1, 10}, {"DESCR", 1, 40}}, {{"ITEM_KEY", "ICODE"}}},
            {"ACT", "ACT_ID", {{"ACT_ID", 14}, {"ACODE", 1, 10}}, {{"ACT_KEY", "ACT_ID"}}},
            {"HELP",
             "HELP_ID",
             {{"HELP_ID", 14},
              {"HCODE", 1, 10},
              {"ACT_ID", 3},
              {"TXT", 1, 40},
              {"NOTE", 16},
              {"DONE", 9},
              {"AUX_NOTE", 1, 20}},
             {{"HELP_KEY", "HELP_ID"}, {"HELP_CODE", "HCODE"}}},
            {"OV_T_EVENT", "OV_T_EVENT", {{"OV_T_EVENT", 3}, {"AUTONUM", 1, 20}}, {{"OV_T_EVENT", "OV_T_EVENT"}}},
            {"OV_T_EVENT_SEIR",
             "SEIR_ID",
             {{"SEIR_ID", 14}, {"OV_T_EVENT", 3}, {"SEIRA", 1, 10}, {"AUTONUM", 1, 20}},
             {{"SEIR_KEY", "SEIR_ID"}, {"TSEIRA", "OV_T_EVENT;SEIRA", "Asc"}}},
            {"OV_SYS_DOC", "DOC_ID", {{"DOC_ID", 14}, {"FILENAME", 1, 30}, {"DESCR", 16}}, {{"DOC_KEY", "DOC_ID"}}},
            {"OV_ESYS22",
             "FIELD",
             {{"FIELD", 14}, {"TABLE", 1, 30}, {"FLDNAME", 1, 30}, {"DTYPE", 3}},
             {{"ESYS22_KEY", "FIELD"}}},
            {"OV_ESYS23", "INDEX", {{"INDEX", 14}, {"TABLE", 1, 30}, {"INDEXNAME", 1, 30}}, {{"ESYS23_KEY", "INDEX"}}},
        });
    server->Schema = schema;
    // CUST and ITEM are left out because the base fixture has already made them. A name added here
    // also needs an entry in the schema above, since the table found is used directly.
    for (const char* name : {"ACT", "HELP", "OV_T_EVENT", "OV_T_EVENT_SEIR", "OV_SYS_DOC", "OV_ESYS22", "OV_ESYS23"}) {
        TSTable* table = schema->FindTable(QString::fromLatin1(name));
        TZQuery create(ctx);
        create.SQL = ddl::CreateTableLines(ctx->SqlFlavour, *table, table->keyField->name);
        create.Execute();
    }
}

void DatFixture::sql(const QString& statement)
{
    ExecuteSQL(statement, ctx);
}

QString DatFixture::row(const QString& statement)
{
    // A first row with a single empty value gives the same result as no row at all.
    return rows(statement).value(0);
}

QStringList DatFixture::rows(const QString& statement)
{
    TZQuery query(ctx);
    query.SQL = QStringList{statement};
    query.Activate(true);
    // ASSERT cannot be used in a function that returns a value, so the failure is recorded here
    // with the query's error and the early return follows separately.
    EXPECT_TRUE(query.IsOpen()) << query.LastError.toStdString();
    QStringList result;
    if (!query.IsOpen())
        return result;
    for (query.First(); !query.Eof(); query.Next()) {
        QStringList values;
        for (int i = 0; i < query.FieldCount(); ++i)
            values << query.Field(i).asString();
        result << values.join(u'|');
    }
    return result;
}

}  // namespace zentra::test
