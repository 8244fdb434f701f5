/*
 * Checks how rows of tables, fields and indexes become the dictionary held in a TRdb. Most tests
 * describe their tables with the fixture's short specs, and one drives the builder directly to
 * control single row values. Entries sit in flat lists for the whole schema, and a table points to
 * its share by a first position and a count, so the expected numbers follow from the order of the
 * rows. Problems in the input do not stop a build: they end up as lines in the report, with -1 for
 * what could not be found.
 */
#include "core/context/process_context.h"
#include "storage/schema/schema_build.h"
#include "storage/storage_ports.h"
#include "tests/storage/schema_fixture.h"

#include <gtest/gtest.h>

using namespace zentra;
using namespace zentra::test;

TEST(SchemaBuild, TwoTableDictionary)
{
    TRdb schema;
    const QStringList report = BuildTwoTableSchema(schema);
    EXPECT_EQ(schema.tablecount, 2);
    EXPECT_EQ(schema.tableextcount, 2);
    EXPECT_EQ(schema.fieldcount, 4);
    EXPECT_EQ(schema.indexcount, 2);
    // Each table gets a relation to itself for its key field, and B.A_ID adds one to A: 1 + 1 + 1
    // = 3.
    EXPECT_EQ(schema.relatcount, 3);

    const TSTable* a = schema.Table(0);
    const TSTable* b = schema.Table(1);
    EXPECT_EQ(a->rel0, 0);
    EXPECT_EQ(a->relcount, 1);
    EXPECT_EQ(b->rel0, 1);
    EXPECT_EQ(b->relcount, 2);
    // Positions run through the whole schema: A takes fields 0 and 1, so B starts at 2, and A's
    // one index puts B's first at 1.
    EXPECT_EQ(b->fld0, 2);
    EXPECT_EQ(b->ind0, 1);

    const TSRelat* aKey = schema.Relation(0);
    EXPECT_EQ(aKey->rpname, "A");
    EXPECT_EQ(aKey->rpid, 0);
    EXPECT_EQ(aKey->rfid, 0);
    EXPECT_EQ(aKey->rxid, 0);
    const TSRelat* bKey = b->RelationAt(0);
    EXPECT_EQ(bKey->rpname, "B");
    EXPECT_EQ(bKey->rpid, 1);
    EXPECT_EQ(bKey->rfid, 2);
    EXPECT_EQ(bKey->rxid, 1);
    const TSRelat* bToA = b->RelationAt(1);
    EXPECT_EQ(bToA->rpname, "A");
    EXPECT_EQ(bToA->rpid, 0);
    EXPECT_EQ(bToA->rtid, 1);
    EXPECT_EQ(bToA->rfid, 3);
    // The relation comes from an ordinary field, so it has no key index to name.
    EXPECT_EQ(bToA->rxid, -1);
    EXPECT_EQ(bToA->caption, "A_ID caption");
    EXPECT_EQ(bToA->id, 0);

    const TSField* bAId = schema.Field(3);
    EXPECT_EQ(bAId->rtname, "A");
    EXPECT_EQ(bAId->rfid, 0);
    EXPECT_EQ(bAId->tname, "B");
    EXPECT_EQ(bAId->rtid, 1);
    EXPECT_FALSE(bAId->isid);
    EXPECT_TRUE(schema.Field(2)->isid);
    EXPECT_EQ(schema.Field(2)->rfid, -1);  // a key field relates to no other table

    EXPECT_EQ(a->keyField, schema.Field(0));
    EXPECT_EQ(b->keyIndex, schema.Index(1));
    EXPECT_TRUE(a->zenlist);
    EXPECT_FALSE(a->syslist);

    EXPECT_EQ(report, (QStringList{"A", "B", "", "The Database contains :", "2 Tables that they contain ... ",
                                   "4 Fields ...", "2 Indexes and ...", "3 Ralations between the Tables.", ""}));
}

TEST(SchemaBuild, KeyRelationMovesBeforeEarlierRelations)
{
    TRdb schema;
    // The rows yield relations to A, C and B in that order. The key relation must stand first, so
    // it changes places with the one to A, which gives B, C, A.
    BuildSchema(schema, {{"A", "A_ID", {{"A_ID", 3}}, {}},
                         {"B", "B_ID", {{"A_ID", 3, 0, "A"}, {"C_ID", 3, 0, "C"}, {"B_ID", 3}}, {}}});
    const TSTable* b = schema.Table(1);
    ASSERT_EQ(b->relcount, 3);
    EXPECT_EQ(b->RelationAt(0)->rpname, "B");
    EXPECT_EQ(b->RelationAt(1)->rpname, "C");  // the displaced one went to the end
    EXPECT_EQ(b->RelationAt(2)->rpname, "A");
}

TEST(SchemaBuild, RowValuesAndFlags)
{
    TRdb schema;
    QStringList report;
    QStringList traces;
    TSchemaBuilder builder(schema, report, [&](const QString& line) { traces.append(line); });
    // The returned pointer is still used after a second table has been added, so entries must not
    // move when the list grows.
    TSTable* table = builder.BeginTable({"OV_SYS22", "Fields   ", "A_ID ", true, true, false, true}, SysList::Sys);
    // The length 0 given here comes out as a width of 10 in the check below.
    builder.AddField({"Id", "A_ID  ", 0, 3, true, true, "", "", "", 42});
    builder.AddIndex({QString(40, QLatin1Char('N')), "OLD", "A_ID", "Desc"});
    builder.EndTable();
    builder.BeginTable({"OTHER", "", "", false, false, false, false}, SysList::Loc);
    builder.EndTable();
    builder.Finish();

    EXPECT_EQ(table->caption, "Fields");
    EXPECT_EQ(table->ufname, "A_ID");
    EXPECT_TRUE(table->pub);
    EXPECT_TRUE(table->rodata);
    EXPECT_TRUE(table->process);
    EXPECT_TRUE(table->sysdict);
    // The same Sys argument is given here as for an ordinary table, but the name OV_SYS22 makes it
    // a dictionary table, and that sets sysdict instead.
    EXPECT_FALSE(table->syslist);  // a dictionary table is not marked with its list
    EXPECT_TRUE(schema.Table(1)->loclist);
    // A table without fields has no first position, which is stored as -1 and not as 0, a real
    // position.
    EXPECT_EQ(schema.Table(1)->fld0, -1);

    const TSField* field = schema.Field(0);
    EXPECT_EQ(field->name, "A_ID");
    EXPECT_EQ(field->width, 10);
    EXPECT_FALSE(field->isid);  // UFIELD "A_ID " is not the name A_ID
    EXPECT_TRUE(field->isreq);
    EXPECT_EQ(field->dataitem, 42);
    // With no field recognised as the key and no related table, there is nothing to make a
    // relation from.
    EXPECT_EQ(schema.relatcount, 0);

    const TSIndex* index = schema.Index(0);
    // Forty letters were given; index names are cut to 30.
    EXPECT_EQ(index->name.size(), 30);
    EXPECT_EQ(index->old_name, "OLD");
    EXPECT_FALSE(index->ascend);
    EXPECT_FALSE(index->unique);
    // contains() on a string list compares whole lines, so this also shows that the trailing blank
    // of "A_ID " is gone from the trace.
    EXPECT_TRUE(traces.contains("Table : OV_SYS22, ifields : A_ID"));
    EXPECT_TRUE(traces.contains("check for unsustisfied relations"));
}

TEST(SchemaBuild, IndexFieldLists)
{
    TRdb schema;
    QStringList shown;
    struct : ProcessContext {
    } context;
    // The handler refers to the local list `shown`, so it is taken out again right after the
    // build.
    context.State<StoragePorts>().ShowUserMessage = [&](const QString& key, const QStringList&) { shown.append(key); };
    QStringList twelve;
    for (int i = 0; i < 12; ++i)
        twelve.append(QStringLiteral("F1"));
    const QStringList report = BuildSchema(
        schema,
        {{"T",
          "",
          {{"F1"}, {"F2"}, {"F3"}},
          {{"THREE", "F1;F2;F3", "Asc;Un"}, {"BAD", "F1;X", "Asc"}, {"", "F1"}, {"TWELVE", twelve.join(';')}}}});
    context.State<StoragePorts>().ShowUserMessage = nullptr;

    const TSIndex* three = schema.Index(0);
    EXPECT_EQ(three->fldcount, 3);
    EXPECT_EQ(three->rfid[0], 0);
    EXPECT_EQ(three->rfid[2], 2);
    EXPECT_TRUE(three->ascend);
    EXPECT_TRUE(three->unique);
    const TSIndex* bad = schema.Index(1);
    // F1 was found and kept, while the unknown X is left out of the count.
    EXPECT_EQ(bad->fldcount, 1);
    EXPECT_TRUE(bad->ascend);
    EXPECT_FALSE(bad->unique);
    // An index holds at most eleven fields, so the twelfth is dropped and reported. Position 3
    // also shows that the nameless index before it still occupies a place.
    EXPECT_EQ(schema.Index(3)->fldcount, 11);
    EXPECT_EQ(shown, QStringList{"FIELD_IS_UNDEFINED"});
    EXPECT_TRUE(report.contains("Error in Index BAD in Table T"));
    // The two blanks surround the empty index name.
    EXPECT_TRUE(report.contains("Error in Index  in Table T"));
    EXPECT_TRUE(report.contains("Error in Index TWELVE in Table T"));
    EXPECT_FALSE(report.contains("Error in Index THREE in Table T"));
}

TEST(SchemaBuild, RelationToUnknownTableIsReported)
{
    TRdb schema;
    const QStringList report = BuildSchema(schema, {{"T", "", {{"X_ID", 3, 0, "NOWHERE"}}, {}}});
    // The relation stays in the list even though its table is unknown, with -1 as the parent's
    // position.
    EXPECT_EQ(schema.Relation(0)->rpid, -1);
    EXPECT_EQ(schema.Field(0)->rfid, -1);
    EXPECT_TRUE(report.contains("Undefined relation : X_ID caption"));
}

TEST(SchemaBuild, RebuildReplacesTheDictionary)
{
    TRdb schema;
    BuildTwoTableSchema(schema);
    BuildSchema(schema, {{"ONLY", "", {{"F"}}, {}}});
    EXPECT_EQ(schema.tablecount, 1);
    // The single table has neither a key nor a related field, so none of the three earlier
    // relations may remain.
    EXPECT_EQ(schema.relatcount, 0);
    EXPECT_EQ(schema.FindTable("A"), nullptr);
}
