/*
 * Builds a TRdb from system dictionary rows with SysDataToSchema, using an in-memory
 * FakeDictionary as the source. The build reads a list of tables, then queries the field and index
 * rows of each listed table, and hands the finished model to the save callback. The fake answers
 * from its maps and logs each access, so tests can check the order and text of the reads as well
 * as the model. Tests start from twoTables() and change single entries before building.
 */
#include "storage/schema/schema_sysdict.h"
#include "tests/storage/schema_fixture.h"

#include "application/appl.h"
#include "platform/base/exception.h"
#include "storage/schema/schema_file.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <QMap>

using namespace zentra;

namespace {

// The order must match both the values in fieldRow and the column list of the field query, because
// rows carry values by position.
const QStringList kFieldColumns = {"DESCR", "FLDNAME", "LEN",    "DTYPE",   "PUB",        "WEB",
                                   "REQ",   "RTABLE0", "RTABLE", "RTABLE2", "OV_DATAITEM"};

// A system dictionary in memory: table lists by name, field and index rows by
// (dictionary table, table name). Queries are answered by parsing the table names back
// out of their text, and every query is kept.
class FakeDictionary : public TSysDictSource {
public:
    // A list absent here raises an exception when opened, whereas absent field or index rows just
    // give an empty result.
    QMap<QString, TSysRows> lists;
    QMap<QString, QList<QStringList>> fieldRows;  // "OV_ZEN22/A" -> rows
    QMap<QString, TSysRows> indexRows;            // "OV_ZEN23/A" -> rows
    // Used for index rows that bring no column names of their own, so a test can rename or drop a
    // column for every table at once.
    QStringList indexColumns = {"TABLE", "INDEXNAME", "FIELDS", "PROP"};
    // Filled by both TableRows and QueryRows, so it shows how list reads and row queries
    // interleave.
    QStringList queried;
    QList<QStringList> queries;

    TSysRows TableRows(const QString& table) override
    {
        queried.append(table);
        if (!lists.contains(table))
            throw Exception("table " + table + " cannot be opened");
        return lists.value(table);
    }
    TSysRows QueryRows(const QStringList& lines) override
    {
        queries.append(lines);
        const QString text = lines.join(' ');
        // The offsets 6 and 3 are the lengths of the searched texts "FROM [" and "= '". For "FROM
        // [OV_ZEN22] WHERE ([TABLE] = 'A')" this gives table OV_ZEN22, name A and the key
        // "OV_ZEN22/A".
        const qsizetype from = text.indexOf("FROM [") + 6;
        const QString table = text.mid(from, text.indexOf(']', from) - from);
        const qsizetype quote = text.indexOf("= '") + 3;
        const QString name = text.mid(quote, text.lastIndexOf('\'') - quote);
        queried.append(table);
        const QString key = table + '/' + name;
        // The number of lines tells the queries apart: a field query has two, an index query one.
        if (lines.size() == 2)
            return {kFieldColumns, fieldRows.value(key)};
        TSysRows rows = indexRows.value(key);
        if (rows.columns.isEmpty())
            rows.columns = indexColumns;
        return rows;
    }
};

QStringList fieldRow(const QString& name, int type, const QString& related = "")
{
    return {name + " caption", name, "0", QString::number(type), "1", "0", "0", "", related, "", "5"};
}

// The two-table dictionary: A (A_ID, NAME) and B (B_ID, A_ID -> A), with one unique
// index on each key, in the OV_ZEN list.
FakeDictionary twoTables()
{
    FakeDictionary db;
    // The OV_SYS and OV_LOC lists are empty but must exist, since a full build opens them too.
    db.lists["OV_SYS21"] = {{"FILENAME", "DESCR", "UFIELD", "PUB"}, {}};
    db.lists["OV_ZEN21"] = {{"FILENAME", "DESCR", "UFIELD", "PUB", "READ_ONLY_SCHEMA_FLAG"},
                            {{"A", "Table A  ", "A_ID", "1", "0"}, {"B", "Table B", "B_ID", "0", "1"}}};
    db.lists["OV_LOC21"] = {{"FILENAME", "DESCR", "UFIELD", "PUB"}, {}};
    db.fieldRows["OV_ZEN22/A"] = {fieldRow("A_ID", 3), fieldRow("NAME", 1)};
    db.fieldRows["OV_ZEN22/B"] = {fieldRow("B_ID", 14), fieldRow("A_ID", 3, "A")};
    db.indexRows["OV_ZEN23/A"] = {{}, {{"A", "A_KEY", "A_ID", "Asc;Un"}}};
    db.indexRows["OV_ZEN23/B"] = {{}, {{"B", "B_KEY", "B_ID", "Asc;Un"}}};
    return db;
}

}  // namespace

TEST(SchemaSysDict, FullBuildOfTwoTables)
{
    FakeDictionary db = twoTables();
    TRdb schema;
    QStringList report, traces, saved;
    SysDataToSchema(
        schema, "MSACCESS", report, db, false,
        [&](const TRdb& built, const QString& file) { saved.append(file + ":" + QString::number(built.tablecount)); },
        [&](const QString& line) { traces.append(line); });

    EXPECT_EQ(saved, QStringList{"data.db:2"});
    EXPECT_EQ(schema.tablecount, 2);
    EXPECT_EQ(schema.fieldcount, 4);
    EXPECT_EQ(schema.indexcount, 2);
    // One relation belongs to A, which leaves two for B.
    EXPECT_EQ(schema.relatcount, 3);
    const TSTable* a = schema.Table(0);
    const TSTable* b = schema.Table(1);
    EXPECT_EQ(a->caption, "Table A");
    EXPECT_TRUE(a->pub);
    EXPECT_FALSE(a->roschema);
    EXPECT_TRUE(b->roschema);
    EXPECT_FALSE(b->rodata);  // a missing flag column counts as not set
    EXPECT_EQ(a->relcount, 1);
    EXPECT_EQ(b->RelationAt(1)->rpid, 0);
    EXPECT_EQ(b->RelationAt(0)->rxid, 1);
    // The row for NAME gives LEN as 0, so the width of 10 is supplied by the build.
    EXPECT_EQ(schema.Field(1)->width, 10);
    EXPECT_EQ(schema.Field(1)->dataitem, 5);
    // rfid holds schema-wide field positions: B_ID follows the two fields of A, hence 2.
    EXPECT_EQ(schema.Index(1)->rfid[0], 2);

    // Each table is finished before the next: fields from OV_ZEN22 and OV_PRO22, then indexes from
    // OV_ZEN23 and OV_PRO23. The OV_PRO queries find no rows and add nothing, and the empty lists
    // lead to no queries.
    EXPECT_EQ(db.queried, (QStringList{"OV_SYS21", "OV_ZEN21", "OV_ZEN22", "OV_PRO22", "OV_ZEN23", "OV_PRO23",
                                       "OV_ZEN22", "OV_PRO22", "OV_ZEN23", "OV_PRO23", "OV_LOC21"}));
    EXPECT_EQ(db.queries[0],
              (QStringList{"SELECT DESCR, FLDNAME, LEN, DTYPE, PUB, WEB, REQ, RTABLE0, RTABLE, RTABLE2, OV_DATAITEM",
                           "FROM [OV_ZEN22] WHERE ([TABLE] = 'A')"}));
    // Queries 0 and 1 were A's two field queries, so this is its first index query.
    EXPECT_EQ(db.queries[2], QStringList{"SELECT * FROM [OV_ZEN23] WHERE ([TABLE] = 'A')"});
    EXPECT_EQ(report.mid(0, 4), (QStringList{"A", "B", "", "The Database contains :"}));
    EXPECT_EQ(traces.first(), "SysDataToSchema START");
    EXPECT_EQ(traces.last(), "SysDataToSchema FINISH");
    EXPECT_TRUE(traces.contains("3 Ralations between the Tables."));
    EXPECT_TRUE(traces.contains("get run-time ids 3"));
}

TEST(SchemaSysDict, SystemBuildReadsTheSystemListOnly)
{
    FakeDictionary db = twoTables();
    db.lists["OV_SYS21"].rows = {{"OV_SYS21", "Tables", "", "0"}};
    db.fieldRows["OV_SYS22/OV_SYS21"] = {fieldRow("FILENAME", 1)};
    TRdb schema;
    QStringList report, saved;
    SysDataToSchema(
        schema, "MSACCESS", report, db, true, [&](const TRdb&, const QString& file) { saved.append(file); },
        [](const QString&) {});
    EXPECT_EQ(saved, QStringList{"OV_DATASYS.DB"});
    // The OV_ZEN and OV_LOC lists are still in the fake, so their absence here shows that a system
    // build skips them.
    EXPECT_EQ(db.queried, (QStringList{"OV_SYS21", "OV_SYS22", "OV_SYS23"}));
    EXPECT_EQ(schema.tablecount, 1);
    EXPECT_TRUE(schema.Table(0)->sysdict);
}

TEST(SchemaSysDict, OracleColumnNames)
{
    FakeDictionary db = twoTables();
    db.indexColumns = {"TABLE_ORCL", "INDEXNAME_ORCL", "FIELDS_ORCL", "PROP", "OLD_NAME"};
    // Only the rows are replaced; the columns stay empty and so come from indexColumns, including
    // OLD_NAME.
    db.indexRows["OV_ZEN23/A"].rows = {{"A", "A_KEY", "A_ID", "Asc;Un", "WAS_A"}};
    TRdb schema;
    QStringList report;
    // An empty save callback is accepted, and the model is still built.
    SysDataToSchema(schema, "ORACLE", report, db, false, {}, [](const QString&) {});
    EXPECT_EQ(db.queries[0][1], "FROM [OV_ZEN22] WHERE ([TABLE_ORCL] = 'A')");
    EXPECT_EQ(schema.Index(0)->old_name, "WAS_A");
    EXPECT_EQ(schema.Index(0)->fldcount, 1);
}

TEST(SchemaSysDict, FailuresRaiseBeforeSaving)
{
    bool saved = false;
    auto save = [&](const TRdb&, const QString&) { saved = true; };
    {
        FakeDictionary db = twoTables();
        // OV_LOC21 is the last list a full build opens, so the failure comes after A and B have
        // been read, and still nothing is saved.
        db.lists.remove("OV_LOC21");
        TRdb schema;
        QStringList report;
        EXPECT_THROW(SysDataToSchema(schema, "MSACCESS", report, db, false, save, [](const QString&) {}), Exception);
    }
    {
        FakeDictionary db = twoTables();
        // A missing FIELDS column is an error, unlike a missing flag column, which reads as not
        // set.
        db.indexColumns = {"TABLE", "INDEXNAME", "PROP"};  // no FIELDS column
        TRdb schema;
        QStringList report;
        EXPECT_THROW(SysDataToSchema(schema, "MSACCESS", report, db, false, save, [](const QString&) {}), Exception);
    }
    EXPECT_FALSE(saved);
}

TEST(SchemaSysDict, TableNamesAreQuotedInTheQueries)
{
    EXPECT_EQ(SysFieldRowsQuery("MSACCESS", "OV_ZEN22", "O'X")[1], "FROM [OV_ZEN22] WHERE ([TABLE] = 'O''X')");
    EXPECT_EQ(SysIndexRowsQuery("MSSQLSERVER", "OV_ZEN23", "T")[0], "SELECT * FROM [OV_ZEN23] WHERE ([TABLE] = 'T')");
}

TEST(SchemaSysDict, BuiltDictionarySavedAndLoadedIsTheSameModel)
{
    TDAppl appl;
    appl.ResourceSavePermission = true;
    QTemporaryDir folder;
    FakeDictionary db = twoTables();
    TRdb built;
    QStringList report;
    SysDataToSchema(
        built, "MSSQLSERVER", report, db, false,
        [&](const TRdb& schema, const QString& file) { SaveSchemaFile(schema, folder.filePath(file)); },
        [](const QString&) {});
    TRdb loaded;
    LoadSchemaFile(loaded, folder.filePath("data.db"));
    // The build leaves the keys to the load.
    EXPECT_EQ(built.Table(0)->keyField, nullptr);
    // Brings the built model to the state the loaded one is already in, before the two are
    // compared.
    built.ResolveKeys(QStringList());
    test::ExpectSameDictionary(built, loaded);
    EXPECT_EQ(loaded.Table(1)->keyIndex, loaded.Index(1));
}
