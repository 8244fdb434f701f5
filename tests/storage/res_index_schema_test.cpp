/*
 * Tests the property index of a schema file. Streams are built in memory with TRes's writers,
 * BuildPropertyIndex turns the items after the version byte and kind word into parallel columns on
 * the same TRes, and the tests compare those columns or look values up by name and occurrence.
 * Indexing starts at the current position, so a stream that was just written must go back to 0
 * first, while one constructed from bytes already stands there. Later tests feed in unknown items,
 * cut files and too many entries, and check what the columns hold after the exception. The last
 * test, disabled by default, writes sample files to disk.
 */
#include "storage/resources/res_index.h"

#include "platform/base/exception.h"
#include "storage/resources/res_stream.h"
#include "storage/schema/schema_file.h"
#include "tests/storage/res_index_fixture.h"
#include "tests/storage/schema_fixture.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <map>

using namespace zentra;
using namespace zentra::test;

namespace {

// Hands out the bytes rather than the stream, so that a test can cut them with left() and a TRes
// constructed from them starts reading at 0.
QByteArray twoTableSchemaFile()
{
    TRdb schema;
    BuildTwoTableSchema(schema);
    TRes res;
    WriteSchema(schema, res);
    return res.Memory();
}

}  // namespace

// The 28 entries are the 6 header records and the 22 records of the first table, tags 100 to 199.
// A record whose tag has no name still takes a row, with name, value and type empty, so row
// numbers stay in step with the records in the file.
TEST(SchemaIndex, HeaderAndFirstTableOfASavedSchema)
{
    TRes res(twoTableSchemaFile());
    BuildPropertyIndex(res);
    // first(28) needs at least 28 elements in the list, so a shorter index must end the test here.
    ASSERT_GE(res.Count, 28);
    TRes head;  // the first 28 entries, compared as a table
    head.Count = 28;
    head.Names = res.Names.first(28);
    head.Values = res.Values.first(28);
    head.Types = res.Types.first(28);
    head.Elements = res.Elements.first(28);
    head.Tags = res.Tags.first(28);
    ExpectIndex(head, {
                          {"database.fieldcount", "4", "int", -1, 1},
                          {"database.tablecount", "2", "int", -1, 2},
                          {"database.indexcount", "2", "int", -1, 3},
                          {"database.relatcount", "3", "int", -1, 4},
                          {"database.tableextcount", "2", "int", -1, 5},
                          {"", "", "", -1, 6},  // the access mode: not named
                          {"database.table.name", "A", "str", -1, 100},
                          {"database.table.sname", "A", "str", -1, 103},
                          {"database.table.caption", "A table", "str", -1, 104},
                          {"database.table.fldcount", "2", "int", -1, 107},
                          {"database.table.fld0", "0", "int", -1, 108},
                          {"database.table.indcount", "1", "int", -1, 109},
                          {"database.table.ind0", "0", "int", -1, 110},
                          {"database.table.relcount", "1", "int", -1, 111},
                          {"database.table.rel0", "0", "int", -1, 112},
                          {"database.table.ufname", "A_ID", "str", -1, 113},
                          {"database.table.downloaded", "0", "int", -1, 114},
                          {"", "", "", -1, 115},
                          {"", "", "", -1, 116},
                          {"", "", "", -1, 117},
                          {"", "", "", -1, 118},
                          {"", "", "", -1, 119},
                          {"", "", "", -1, 120},
                          {"", "", "", -1, 121},
                          {"", "", "", -1, 122},
                          {"", "", "", -1, 123},
                          {"", "", "", -1, 124},
                          {"database.table.dummy", "1", "int", -1, 199},
                      });
}

// Occurrences are counted from 0 over the whole file, not per table, which is why occurrence i can
// be compared directly with the schema's own item i.
TEST(SchemaIndex, EveryGroupIsFoundByOccurrence)
{
    TRdb schema;
    BuildTwoTableSchema(schema);
    TRes res;
    WriteSchema(schema, res);
    // Writing left the position at the end, where there would be nothing to index.
    res.SetPosition(0);
    BuildPropertyIndex(res);

    EXPECT_EQ(GetIndexInt(res, "database.tablecount", 0), 2);
    EXPECT_EQ(GetIndexValue(res, "database.table.name", 0), "A");
    EXPECT_EQ(GetIndexValue(res, "database.table.name", 1), "B");
    // Only tables 0 and 1 exist. An occurrence past the last gives an empty string and no
    // exception, the same answer as for a name that was never written.
    EXPECT_EQ(GetIndexValue(res, "database.table.name", 2), "");
    for (int i = 0; i < schema.fieldcount; ++i) {
        const TSField& f = *schema.Field(i);
        EXPECT_EQ(GetIndexValue(res, "database.field.name", i), f.name) << i;
        EXPECT_EQ(GetIndexInt(res, "database.field.dtype", i), f.dtype) << i;
        EXPECT_EQ(GetIndexInt(res, "database.field.rtid", i), f.rtid) << i;
        EXPECT_EQ(GetIndexValue(res, "database.field.dummy", i), "1") << i;
    }
    for (int i = 0; i < schema.indexcount; ++i)
        EXPECT_EQ(GetIndexValue(res, "database.index.name", i), schema.Index(i)->name) << i;
    for (int i = 0; i < schema.relatcount; ++i)
        EXPECT_EQ(GetIndexInt(res, "database.relat.rfid", i), schema.Relation(i)->rfid) << i;
    EXPECT_EQ(GetIndexValue(res, "database.field.ieldid", 0), "");  // named, but not written

    // An index's fields are the ".index.rfid" entries that follow its ".index.fldcount".
    const qsizetype second =
        res.Names.indexOf("database.index.fldcount", res.Names.indexOf("database.index.fldcount") + 1);
    // indexOf gives -1 when nothing is found. If even the first entry were missing, the search
    // would restart at -1 + 1 = 0 and fail again, so this one check covers both cases before
    // second is used as a subscript.
    ASSERT_GT(second, 0);
    EXPECT_EQ(res.Names[second + 1], "database.index.rfid");
    EXPECT_EQ(res.Values[second + 1].toInt(), schema.Index(1)->rfid[0]);

    // Each item has its entry: the records the saver writes (6 header, 22 per table, 15
    // per field, 8 + its fields per index, 8 per relation) and the end tag.
    qint32 records = 6 + 22 * schema.tablecount + 15 * schema.fieldcount + 8 * schema.relatcount;
    // With 4 fields, 2 tables, 2 indexes and 3 relations the sum so far is 6 + 44 + 60 + 24 = 134.
    // The indexes are added one by one because their record count varies with their number of
    // fields.
    for (int i = 0; i < schema.indexcount; ++i)
        records += 8 + schema.Index(i)->fldcount;
    EXPECT_EQ(res.Count, records + 1);
    EXPECT_EQ(res.Tags.last(), 0);
    EXPECT_TRUE(res.Names.last().isEmpty());
    // The end tag was consumed too, and nothing is left unread behind it.
    EXPECT_EQ(res.Position(), res.Size());
    for (qsizetype i = 0; i < res.Names.size(); ++i)
        EXPECT_TRUE(res.Names[i].isEmpty() || res.Types[i] == "int" || res.Types[i] == "str") << i;
}

// A nested object (no schema file has one) gets one unnamed entry and is skipped whole;
// an unknown record is skipped by its size.
TEST(SchemaIndex, UnknownItemsAreSkipped)
{
    TRes res;
    res.WriteVersionByte(3);
    res.WriteKindWord(10010);
    res.WriteInt(2, 1);
    res.WriteKindWord(10003);
    // Tag 100 is also the tag of a table name. If the nested object were not skipped whole, INSIDE
    // would turn up as database.table.name.
    res.WriteString(100, QStringLiteral("INSIDE"));
    res.WriteKindWord(11002);
    // The first end tag closes 11002 and the second closes 10003. A skip that stopped at the first
    // would take the second for the end of the file and miss the records below.
    res.WriteEndTag();
    res.WriteEndTag();
    // The payload must be exactly the 9 bytes declared here, since the size alone tells the
    // indexer where the next tag starts.
    res.WriteHeader(600, 9);
    res.Write("123456789", 9);
    res.WriteString(100, QStringLiteral("Πελάτες"));
    res.WriteInt(199, 1);
    res.WriteEndTag();
    res.SetPosition(0);
    BuildPropertyIndex(res);
    ExpectIndex(res, {
                         {"database.tablecount", "1", "int", -1, 2},
                         {"", "", "", -1, 10003},
                         {"", "", "", -1, 600},
                         {"database.table.name", "Πελάτες", "str", -1, 100},
                         {"database.table.dummy", "1", "int", -1, 199},
                         {"", "", "", -1, 0},
                     });
}

TEST(SchemaIndex, FilesThatEndEarlyRaiseTheReadError)
{
    // The index of the uncut file is the reference: whatever a cut file yields must be a prefix of
    // it.
    const QByteArray whole = twoTableSchemaFile();
    TRes full(whole);
    BuildPropertyIndex(full);

    // Kind 10010 and nothing after it: no entry.
    TRes empty(whole.left(3));
    EXPECT_THROW(BuildPropertyIndex(empty), EReadError);
    EXPECT_EQ(empty.Count, 0);

    // A step of 7 against integer records of 10 bytes moves the cut through different parts of a
    // record. Length 7, for example, ends inside the header of the first record, which starts at
    // offset 3. The whole file is left out, as it would not raise.
    for (qsizetype length = 0; length < whole.size(); length += 7) {
        TRes res(whole.left(length));
        EXPECT_THROW(BuildPropertyIndex(res), EReadError) << length;
        // After a read error Count still matches the columns, unlike after the range error tested
        // below.
        EXPECT_EQ(res.Names.size(), res.Count);
        EXPECT_EQ(res.Tags, full.Tags.first(res.Count)) << length;
    }
    TRes cut(whole.left(whole.size() - 2));  // only the end tag missing
    // The end tag is a 2-byte zero word with an entry of its own, so exactly one entry is lost and
    // all the others keep their values.
    EXPECT_THROW(BuildPropertyIndex(cut), EReadError);
    EXPECT_EQ(cut.Count, full.Count - 1);
    EXPECT_EQ(cut.Values, full.Values.first(full.Count - 1));
}

// The index holds at most 100,000 entries of a schema file: the next raises the range
// error with Count one above the capacity and the columns full.
TEST(SchemaIndex, CapacityOfAHundredThousandEntries)
{
    // Builds a file that yields records + 1 entries, because the end tag is indexed as well.
    const auto file = [](int records) {
        TRes res;
        res.WriteVersionByte(3);
        res.WriteKindWord(10010);
        for (int i = 0; i < records; ++i)
            res.WriteInt(299, 1);
        res.WriteEndTag();
        res.SetPosition(0);
        return res.Memory();
    };
    TRes fits(file(kSchemaIndexCapacity - 1));  // with the end tag: exactly full
    BuildPropertyIndex(fits);
    EXPECT_EQ(fits.Count, kSchemaIndexCapacity);

    // All the integer records fit; it is the entry for the end tag that goes over the capacity.
    TRes over(file(kSchemaIndexCapacity));
    try {
        // Handlers are tried in order, so the one for EReadError must stand before the general
        // one, or a read error would not be told apart.
        BuildPropertyIndex(over);
        ADD_FAILURE() << "the 100,001st entry must raise";
    } catch (const EReadError&) {
        ADD_FAILURE() << "a range error, not a read error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), "Range check error");
    }
    // Count has already been raised for the entry that did not fit, so after this exception it
    // must not be used as a bound for the columns.
    EXPECT_EQ(over.Count, kSchemaIndexCapacity + 1);
    EXPECT_EQ(over.Names.size(), kSchemaIndexCapacity);
    EXPECT_EQ(over.Tags.size(), kSchemaIndexCapacity);
}

// Writes the corpus of the fuzz target fuzz_schema_file:
//   test_storage_index --gtest_also_run_disabled_tests --gtest_filter='*WriteFuzzCorpus*'
TEST(SchemaIndex, DISABLED_WriteFuzzCorpus)
{
    const QByteArray two = twoTableSchemaFile();
    const auto saved = [](const QList<TableSpec>& tables) {
        TRdb schema;
        BuildSchema(schema, tables);
        TRes res;
        WriteSchema(schema, res);
        return res.Memory();
    };
    // Writes the 3-byte start of a schema file and leaves the rest to body, which must add its own
    // end tag if the sample is to have one.
    const auto raw = [](const std::function<void(TRes&)>& body) {
        TRes res;
        res.WriteVersionByte(3);
        res.WriteKindWord(10010);
        body(res);
        return res.Memory();
    };
    const std::map<QString, QByteArray> files = {
        {"two_tables.db", two},
        {"one_table.db", saved({{"OV_USER", "", {{"NAME"}}, {}}})},
        {"empty_dictionary.db", saved({})},
        {"truncated.db", two.left(two.size() - 7)},
        {"header_only.db", two.left(3)},
        {"count_too_large.db", raw([](TRes& r) {
             // Declares 2,147,483,647 fields in the header, with no field records behind it.
             r.WriteInt(1, 0x7FFFFFFF);
             r.WriteEndTag();
         })},
        {"record_outside_entry.db", raw([](TRes& r) {
             // A header record is followed directly by tag 202, with no table record in between.
             r.WriteInt(5, 1);
             r.WriteString(202, QStringLiteral("caption"));
             r.WriteEndTag();
         })},
        {"string_longer_than_file.db", QByteArray("\x03\x1A\x27\x64\x00\xFF\xFF\xFF\x7F\x03"
                                                  "AB",
                                                  12)},
        {"nested_objects.db", raw([](TRes& r) {
             r.WriteInt(2, 1);
             // No end tag comes between the kind words, so each object opens inside the one
             // before, 200 levels deep.
             for (int i = 0; i < 200; ++i)
                 r.WriteKindWord(11002);
             // The number of end tags must equal the number of kind words. With one fewer, the
             // table name would fall inside the outermost object, and the last end tag would close
             // that object instead of the file.
             for (int i = 0; i < 200; ++i)
                 r.WriteEndTag();
             r.WriteString(100, QStringLiteral("T"));
             r.WriteEndTag();
         })},
        {"customer_form.FM", customerForm()},
        {"deep_form.FM", formFile([](TRes& r) {
             for (int i = 0; i < 300; ++i)
                 r.WriteKindWord(11002);
         })},
        {"application_file.APL", QByteArray("\x02\x30\x75\x00\x00", 5)},
    };
    for (const auto& [name, bytes] : files) {
        // Opening for writing replaces an existing sample but creates no directories, so the
        // corpus directory must already be there. cleanPath folds the ".." out of the path.
        QFile f(QDir::cleanPath(fixturePath(QStringLiteral("../fuzz/corpus/fuzz_schema_file/") + name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << name.toStdString();
        f.write(bytes);
    }
}
