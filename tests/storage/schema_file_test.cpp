/*
 * Checks the binary form of a dictionary: that writing and reading it gives the same model, and
 * that damaged input is refused with an exception. Most tests stay in memory: a schema is built,
 * saved to bytes, perhaps cut or patched, and read by a second stream into another TRdb. The bytes
 * are a version byte, a kind word, tagged records and an end tag. Reading fills the lists as it
 * goes and resolves keys only at the end, so a failed read can leave part of the model behind.
 */
#include "storage/schema/schema_file.h"
#include "tests/storage/schema_fixture.h"

#include "application/appl.h"
#include "platform/base/exception.h"
#include "storage/resources/res_stream.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace zentra;
using namespace zentra::test;

namespace {

QByteArray saved(const TRdb& schema)
{
    // A stream made without a path has no file behind it, so the result is just the bytes.
    TRes res;
    WriteSchema(schema, res);
    return res.Memory();
}

}  // namespace

TEST(SchemaFile, SavedAndLoadedAgainIsTheSameModel)
{
    TRdb schema;
    BuildTwoTableSchema(schema);
    // Values the build leaves at zero must survive too.
    schema.Table(1)->downloaded = 3;
    schema.Table(1)->process = true;
    schema.Field(1)->vfieldline = 9;
    // Greek letters show that captions survive outside the Latin alphabet.
    schema.Field(1)->caption = QString::fromUtf8("Όνομα");
    schema.Index(0)->old_name = "OLD_A";
    schema.Relation(2)->id = 12;

    TRes res(saved(schema));
    TRdb loaded;
    QStringList bound;
    // The callback is run once for each table, in list order, as `bound` confirms below.
    ReadSchema(loaded, res, [&](TSTable& table) { bound.append(table.name); });
    ExpectSameDictionary(schema, loaded);
    EXPECT_EQ(bound, (QStringList{"A", "B"}));
    // The lookup goes by the relation's own id 12, not by its position 2.
    EXPECT_EQ(loaded.FindRelation(12), loaded.Relation(2));
    EXPECT_EQ(res.Version, 3);
}

TEST(SchemaFile, ByteLayout)
{
    TRdb schema;
    BuildSchema(schema, {{"OV_USER", "", {{"NAME"}}, {}}});
    const QByteArray bytes = saved(schema);
    // Version 3, then kind word 10010 (0x271a, low byte first), then a whole integer record: tag
    // 1, size 4, value 1.
    EXPECT_EQ(bytes.left(13).toHex(' '), "03 1a 27 01 00 04 00 00 00 01 00 00 00");
    EXPECT_EQ(bytes.right(2).toHex(), "0000");
    // Tag 100 (0x64), size 8, then a length byte of 7 and the seven letters; the size counts the
    // length byte too.
    const QByteArray group = QByteArray::fromHex("64000800000007") + "OV_USER";
    // The start takes 3 bytes and each integer record 2 + 4 + 4 = 10, so the first table begins at
    // 63.
    EXPECT_EQ(bytes.indexOf(group), 3 + 6 * 10);  // right after the six header records
}

TEST(SchemaFile, ReloadReplacesEntriesButKeepsOldOnesAlive)
{
    TRdb schema;
    BuildTwoTableSchema(schema);
    const QByteArray twoTables = saved(schema);
    TRdb other;
    BuildSchema(other, {{"ONLY", "", {{"F"}}, {}}});

    TSTable* held = schema.Table(1);
    TRes res(saved(other));
    ReadSchema(schema, res);
    EXPECT_EQ(schema.tablecount, 1);
    EXPECT_EQ(schema.tables.size(), 1u);
    EXPECT_EQ(schema.FindTable("B"), nullptr);
    EXPECT_EQ(held->name, "B");  // still usable by whoever held it
    TRes again(twoTables);
    ReadSchema(schema, again);
    EXPECT_EQ(schema.tablecount, 2);
}

TEST(SchemaFile, TruncatedFileRaisesAndKeepsWhatWasRead)
{
    TRdb source;
    BuildTwoTableSchema(source);
    const QByteArray bytes = saved(source);
    const qsizetype fieldsStart = bytes.indexOf(QByteArray::fromHex("c900"));  // tag 201
    // The table groups come before the fields, so cutting 20 bytes into the fields leaves both
    // tables complete.
    TRes res(bytes.left(fieldsStart + 20));
    TRdb schema;
    EXPECT_THROW(ReadSchema(schema, res), EReadError);
    EXPECT_EQ(schema.Table(1)->name, "B");
    EXPECT_EQ(schema.Table(0)->keyField, nullptr);  // keys not resolved

    // Braces are needed: with round brackets this line would declare a function instead of a
    // stream.
    TRes empty{QByteArray()};
    EXPECT_THROW(ReadSchema(schema, empty), EReadError);
}

TEST(SchemaFile, MalformedGroupsRaise)
{
    {  // a twelfth field position in one index
        TRes res;
        res.WriteVersionByte(3);
        res.WriteKindWord(10010);
        res.WriteInt(3, 1);
        res.WriteString(302, "X");
        // Positions 0 to 10 fill the eleven places of an index, and the one written for i = 11 has
        // nowhere to go.
        for (int i = 0; i < 12; ++i)
            res.WriteInt(307, i);
        res.WriteEndTag();
        TRes in(res.Memory());
        TRdb schema;
        EXPECT_THROW(ReadSchema(schema, in), Exception);
    }
    {  // a table group beyond the table list, and a record outside any group
        // Tag 100 opens a table group although no table count was written; tag 104 belongs inside
        // a group that was never opened. The casts give the list the tag type.
        for (quint16 tag : {quint16(100), quint16(104)}) {
            TRes res;
            res.WriteVersionByte(3);
            res.WriteKindWord(10010);
            res.WriteString(tag, "T");
            res.WriteEndTag();
            TRes in(res.Memory());
            TRdb schema;
            EXPECT_THROW(ReadSchema(schema, in), EReadError) << tag;
        }
    }
    {  // unknown records and nested objects are skipped
        TRdb source;
        BuildSchema(source, {{"T", "", {{"F"}}, {}}});
        QByteArray bytes = saved(source);
        TRes extra;
        extra.WriteInt(777, 5);
        // Starts a nested object that ends with its own end tag, which must not be taken for the
        // end of the schema.
        extra.WriteTag(12345);
        extra.WriteString(1, "inner");
        extra.WriteEndTag();
        // Offset 3 lies just behind the version byte and kind word, so the foreign records come
        // before all known ones.
        bytes.insert(3, extra.Memory());
        TRes in(bytes);
        TRdb schema;
        ReadSchema(schema, in);
        EXPECT_EQ(schema.Table(0)->name, "T");
    }
}

TEST(SchemaFile, FilesFollowTheResourceWriteBackRule)
{
    TDAppl appl;
    QTemporaryDir dir;
    const QString path = dir.filePath("data.db");
    TRdb schema;
    BuildTwoTableSchema(schema);

    appl.ResourceSavePermission = false;
    SaveSchemaFile(schema, path);
    EXPECT_EQ(QFileInfo(path).size(), 0);

    appl.ResourceSavePermission = true;
    SaveSchemaFile(schema, path);
    TRdb loaded;
    LoadSchemaFile(loaded, path);
    ExpectSameDictionary(schema, loaded);
    EXPECT_THROW(LoadSchemaFile(loaded, dir.filePath("missing.db")), Exception);
}

TEST(SchemaFile, HostileCountsAreRefused)
{
    TRes res;
    res.WriteVersionByte(3);
    res.WriteKindWord(10010);
    res.WriteInt(1, 0x7fffffff);  // would size the field list to two billion entries
    res.WriteEndTag();
    TRes in(res.Memory());
    TRdb schema;
    // The count must be refused before any list is sized by it; running out of memory would raise
    // a different exception and fail this check.
    EXPECT_THROW(ReadSchema(schema, in), EReadError);
}

TEST(SchemaFile, TableRangesMustLieInsideTheLists)
{
    TRdb source;
    BuildTwoTableSchema(source);
    // B's fields start at position 2, so a count of 3 would reach position 4, while the list ends
    // at 3.
    source.Table(1)->fldcount = 3;  // one field more than the list holds
    TRes res(saved(source));
    TRdb schema;
    EXPECT_THROW(ReadSchema(schema, res), EReadError);
}

TEST(SchemaFile, DamagedFilesRaiseButNeverCrash)
{
    TRdb source;
    BuildTwoTableSchema(source);
    const QByteArray good = saved(source);
    int refused = 0;
    for (qsizetype i = 0; i < good.size(); ++i) {
        // Each byte is replaced in turn by all bits set, by zero and by the top bit alone, which
        // can turn sizes and counts huge, empty or negative.
        for (const char damage : {'\xff', '\x00', '\x80'}) {
            QByteArray bytes = good;
            bytes[i] = damage;
            TRes res(bytes);
            TRdb schema;
            try {
                ReadSchema(schema, res);
            } catch (const Exception&) {
                ++refused;
            }
            // Whatever was read stays consistent enough to look things up.
            schema.FindTable("A");
            schema.ResolveKeys(QStringList());
        }
    }
    // No exact number is expected, since some changes, such as another letter in a name, still
    // give a readable file.
    EXPECT_GT(refused, 0);
}
