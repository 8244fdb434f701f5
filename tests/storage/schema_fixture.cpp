/*
 * Builds small dictionaries for the schema tests and compares two of them entry by entry. Specs
 * are turned into the row types the builder takes and fed to it in its required order: begin a
 * table, add fields, add indexes, end the table, and finish once after the last one. Keys are
 * resolved as a separate last step. The comparison checks the list sizes first and then walks
 * tables, fields, indexes and relations by position.
 */
#include "tests/storage/schema_fixture.h"

#include <gtest/gtest.h>

namespace zentra::test {

QStringList BuildSchema(TRdb& schema, const QList<TableSpec>& tables)
{
    QStringList report;
    // Trace lines are dropped here; a test that wants to see them has to create its own builder.
    TSchemaBuilder builder(schema, report, [](const QString&) {});
    for (const TableSpec& spec : tables) {
        // A new row for each table keeps values from one spec out of the next; whatever is not set
        // below keeps its default.
        TSysTableRow row;
        row.filename = spec.name;
        row.descr = spec.name + QStringLiteral(" table");
        row.ufield = spec.ufield;
        row.pub = true;
        row.roschema = spec.roschema;
        builder.BeginTable(row, SysList::Zen);
        for (const FieldSpec& f : spec.fields) {
            TSysFieldRow field;
            field.descr = f.name + QStringLiteral(" caption");
            field.fldname = f.name;
            field.len = f.len;
            field.dtype = f.dtype;
            field.rtable = f.related;
            builder.AddField(field);
        }
        // Indexes come after the fields because their field lists refer to them by name.
        for (const IndexSpec& i : spec.indexes)
            builder.AddIndex({i.name, QString(), i.fields, i.prop});
        builder.EndTable();
    }
    // A relation may name a table that comes later in the list, so this has to wait until all
    // tables are in.
    builder.Finish();
    // Sets keyField and keyIndex, which the tests read directly from the tables.
    schema.ResolveKeys(QStringList());
    return report;
}

QStringList BuildTwoTableSchema(TRdb& schema)
{
    return BuildSchema(schema, {
                                   {"A", "A_ID", {{"A_ID", 3}, {"NAME", 1, 40}}, {{"A_KEY", "A_ID"}}},
                                   {"B", "B_ID", {{"B_ID", 14}, {"A_ID", 3, 0, "A"}}, {{"B_KEY", "B_ID"}}},
                               });
}

void ExpectSameDictionary(const TRdb& a, const TRdb& b)
{
    // The loops below use a's counts to index into b, so unequal counts must end the function
    // here. The calling test itself still goes on.
    ASSERT_EQ(a.tablecount, b.tablecount);
    ASSERT_EQ(a.fieldcount, b.fieldcount);
    ASSERT_EQ(a.indexcount, b.indexcount);
    ASSERT_EQ(a.relatcount, b.relatcount);
    EXPECT_EQ(a.tableextcount, b.tableextcount);
    for (int i = 0; i < a.tablecount; ++i) {
        const TSTable &x = *a.Table(i), &y = *b.Table(i);
        EXPECT_EQ(x.name, y.name);
        EXPECT_EQ(x.caption, y.caption);
        EXPECT_EQ(x.ufname, y.ufname);
        // The outer parentheses stop the macro from splitting its arguments at the commas inside
        // the braces.
        EXPECT_EQ((std::array{x.fldcount, x.fld0, x.indcount, x.ind0, x.relcount, x.rel0, x.downloaded}),
                  (std::array{y.fldcount, y.fld0, y.indcount, y.ind0, y.relcount, y.rel0, y.downloaded}));
        EXPECT_EQ((std::array{x.pub, x.sysdict, x.zendict, x.locdict, x.syslist, x.zenlist, x.loclist, x.rodata,
                              x.roschema, x.process}),
                  (std::array{y.pub, y.sysdict, y.zendict, y.locdict, y.syslist, y.zenlist, y.loclist, y.rodata,
                              y.roschema, y.process}));
        // The two dictionaries own separate objects, so keys are compared by name and position,
        // not by pointer.
        EXPECT_EQ(x.keyIndex ? x.keyIndex->name : "", y.keyIndex ? y.keyIndex->name : "");
        EXPECT_EQ(x.keyField ? x.keyField->rid : -1, y.keyField ? y.keyField->rid : -1);
        // Each table must point back to the dictionary that holds it, not to the one it was saved
        // from.
        EXPECT_EQ(y.schema, &b);
    }
    for (int i = 0; i < a.fieldcount; ++i) {
        const TSField &x = *a.Field(i), &y = *b.Field(i);
        EXPECT_EQ((QStringList{x.caption, x.name, x.tname, x.rtname}),
                  (QStringList{y.caption, y.name, y.tname, y.rtname}));
        EXPECT_EQ((std::array{x.rid, x.width, x.dtype, x.rfid, x.rtid, x.vfieldline, x.dataitem}),
                  (std::array{y.rid, y.width, y.dtype, y.rfid, y.rtid, y.vfieldline, y.dataitem}));
        EXPECT_EQ((std::array{x.isid, x.isreq, x.pub}), (std::array{y.isid, y.isreq, y.pub}));
    }
    for (int i = 0; i < a.indexcount; ++i) {
        const TSIndex &x = *a.Index(i), &y = *b.Index(i);
        EXPECT_EQ((QStringList{x.name, x.old_name, x.fields}), (QStringList{y.name, y.old_name, y.fields}));
        EXPECT_EQ(x.rtid, y.rtid);
        EXPECT_EQ(x.fldcount, y.fldcount);
        // Only the used places are compared; what the array holds beyond fldcount has no meaning.
        for (int k = 0; k < x.fldcount; ++k)
            EXPECT_EQ(x.rfid[k], y.rfid[k]);
        EXPECT_EQ(x.unique, y.unique);
        EXPECT_EQ(x.ascend, y.ascend);
    }
    for (int i = 0; i < a.relatcount; ++i) {
        const TSRelat &x = *a.Relation(i), &y = *b.Relation(i);
        EXPECT_EQ((std::array{x.id, x.rtid, x.rpid, x.rfid, x.rxid}),
                  (std::array{y.id, y.rtid, y.rpid, y.rfid, y.rxid}));
        EXPECT_EQ(x.caption, y.caption);
        EXPECT_EQ(x.rpname, y.rpname);
    }
}

}  // namespace zentra::test
