/*
 * Checks how BuildPropertyIndex turns the items of a form into parallel columns of names, values,
 * types, element numbers and tags, and how the lookup functions read and change them. Table-driven
 * cases fix the exact rows for nesting, skipped items and repeated records. Further tests cover
 * rebuilding, other file kinds, cut and malformed files, and the agreement of names and types with
 * the record schemas. A build reads from the stream's current position, so streams that have just
 * been written are rewound first.
 */
#include "storage/resources/res_index.h"

#include "platform/base/exception.h"
#include "storage/resources/res_stream.h"
#include "storage/schema/form_record_schema.h"
#include "tests/storage/res_index_fixture.h"

#include <QSet>

#include <algorithm>
#include <functional>
#include <map>

#include <gtest/gtest.h>

#include <ostream>

using namespace zentra;
using namespace zentra::test;

// QString can be walked like a container, so without this overload GoogleTest would print it
// character by character. Inline allows the same definition in other test sources of the program.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

// One form and the complete index expected of it, end tags included. Rows are compared by
// position, so a record added to `file` needs its row at the same place in `rows`.
struct IndexCase {
    const char* name;
    QByteArray file;
    QList<IndexRow> rows;
};

}  // namespace

TEST(FormIndex, EntriesOfEachItemInFileOrder)
{
    // A name is the path of the enclosing objects plus the property, so tag 6 inside the data list
    // becomes form.dpanel.dlist.dfieldcount. End tags give rows with an empty name and tag 0.
    // Repeated captions keep the same name and the element -1; numbering applies to a navigator's
    // lists.
    const IndexCase cases[] = {
        {"customer form",
         customerForm(),
         {
             {"form.top", "10", "int", -1, 1},
             {"form.caption1", "Πελάτες", "str", -1, 12},
             {"form.script", "x := 1;", "str", -1, 15},
             {"form.script", "Show(x);", "str", -1, 15},
             {"form.dpanel", "", "object", -1, 11002},
             {"form.dpanel.caption", "Main", "str", -1, 16},
             {"form.dpanel.dlist", "", "object", -1, 10010},
             {"form.dpanel.dlist.dfieldcount", "3", "int", -1, 6},
             {"form.dpanel.dlist.captions", "Code", "str", -1, 8},
             {"form.dpanel.dlist.captions", "Name", "str", -1, 8},
             {"form.dpanel.dlist.captions", "City", "str", -1, 8},
             {"form.dpanel.dlist.dfieldcount", "3", "int", -1, 6},
             {"form.dpanel.dlist.fldnames", "CODE", "str", -1, 28},
             {"form.dpanel.dlist.fldnames", "NAME", "str", -1, 28},
             {"form.dpanel.dlist.fldnames", "CITY", "str", -1, 28},
             {"", "", "", -1, 0},
             {"form.dpanel.edit", "", "object", -1, 10003},
             {"form.dpanel.edit.fldname", "NAME", "str", -1, 37},
             {"", "", "", -1, 0},
             {"", "", "", -1, 0},
             {"form.nav", "", "object", -1, 10016},
             {"form.nav.funs", "First", "str", 0, 5},
             {"form.nav.funs", "Next", "str", 1, 5},
             {"form.nav.funs", "Last", "str", 2, 5},
             {"form.nav.btncount", "3", "int", -1, 19},
             {"", "", "", -1, 0},
             {"", "", "", -1, 0},
         }},
        {"only an empty panel",
         formFile([](TRes& r) {
             // The panel has no records of its own, so its row is followed directly by two end
             // rows, its own and the form's.
             r.WriteKindWord(11002);
             r.WriteEndTag();
         }),
         {
             {"form.dpanel", "", "object", -1, 11002},
             {"", "", "", -1, 0},
             {"", "", "", -1, 0},
         }},
        // Unknown records, objects not recognised where they stand (with their own nested
        // objects; a label inside a tool bar likewise) and records the index does not name:
        // one unnamed entry each, and the next entry is the item after them.
        {"skipped items",
         formFile([](TRes& r) {
             // This record's tag is not named at form level, so its row keeps the tag 22 but has
             // no name, value or type.
             r.WriteInt(22, 7);
             r.WriteKindWord(11003);  // a splitter at the form's top level
             r.WriteByte(1, 2);
             r.WriteString(2, QStringLiteral("SPL"));
             r.WriteEndTag();
             r.WriteKindWord(11002);
             // Skipping has to follow nested objects: the first end tag met closes the inner
             // label, not 10020. If the skip stopped there, the record with tag 1 and the second
             // end tag would appear as rows of the panel.
             r.WriteKindWord(10020);  // a generic component holding a label
             r.WriteKindWord(10017);
             r.WriteString(6, QStringLiteral("inner"));
             r.WriteEndTag();
             r.WriteInt(1, 5);
             r.WriteEndTag();
             // The record is passed by the size in its header, nine bytes here, which fits neither
             // a 4-byte integer nor a single byte.
             r.WriteHeader(99, 9);
             r.Write("123456789", 9);
             r.WriteKindWord(10017);
             r.WriteString(6, QStringLiteral("Hello"));
             // The shape's own record and end tag disappear into its one row, so the next row with
             // tag 0 is the end of the label.
             r.WriteKindWord(10007);  // a shape is not recognised inside a label
             r.WriteString(8, QStringLiteral("skipped"));
             r.WriteEndTag();
             r.WriteEndTag();
             // The meaning of a tag depends on the object around it: 28 is fldnames in a data list
             // but has no name directly in a panel.
             r.WriteInt(28, 1);
             r.WriteKindWord(11004);
             r.WriteByte(1, 3);
             r.WriteKindWord(10017);
             r.WriteString(2, QStringLiteral("inner"));
             r.WriteEndTag();
             // Follows the skipped label, whose own tag 2 record gave no row. This one must be
             // named as the tool bar's, which shows that skipping leaves the current path
             // unchanged.
             r.WriteString(2, QStringLiteral("TB"));
             r.WriteEndTag();
             r.WriteEndTag();
             // After the panel's end tag the path is back at the form, so the name is
             // form.maximized without `dpanel`.
             r.WriteByte(18, 1);
         }),
         {
             {"", "", "", -1, 22},
             {"", "", "", -1, 11003},
             {"form.dpanel", "", "object", -1, 11002},
             {"", "", "", -1, 10020},
             {"", "", "", -1, 99},
             {"form.dpanel.label", "", "object", -1, 10017},
             {"form.dpanel.label.caption", "Hello", "str", -1, 6},
             {"", "", "", -1, 10007},
             {"", "", "", -1, 0},
             {"", "", "", -1, 28},
             {"form.dpanel.toolbar", "", "object", -1, 11004},
             {"form.dpanel.toolbar.align", "3", "byte", -1, 1},
             {"", "", "", -1, 10017},
             {"form.dpanel.toolbar.name", "TB", "str", -1, 2},
             {"", "", "", -1, 0},
             {"", "", "", -1, 0},
             {"form.maximized", "1", "byte", -1, 18},
             {"", "", "", -1, 0},
         }},
        // The panel's geometry follows its alignment; a field names ".borderwidth" twice;
        // the font block; longs and bytes in decimal.
        {"value kinds and blocks",
         formFile([](TRes& r) {
             r.WriteKindWord(11002);
             r.WriteByte(1, 2);
             r.WriteInt(2, -5);
             r.WriteKindWord(10003);
             // Tags 24 and 49 share one name but differ in type, int and byte. Code that needs to
             // tell them apart has to look at the type or the tag.
             r.WriteInt(24, 2);
             r.WriteByte(49, 1);
             r.WriteString(10, QStringLiteral("Arial"));
             // Longs are signed: 0x80000008 is -2147483648 + 8 = -2147483640.
             r.WriteLongint(11, qint32(0x80000008));
             r.WriteByte(14, 1);
             // Bytes are unsigned, so 255 stays 255 and does not become -1.
             r.WriteByte(6, 255);
             r.WriteEndTag();
             r.WriteEndTag();
             r.WriteKindWord(10017);
             r.WriteByte(20, 1);
             r.WriteInt(22, 3);
             r.WriteEndTag();
         }),
         {
             {"form.dpanel", "", "object", -1, 11002},
             {"form.dpanel.align", "2", "byte", -1, 1},
             {"form.dpanel.top", "-5", "int", -1, 2},
             {"form.dpanel.edit", "", "object", -1, 10003},
             {"form.dpanel.edit.borderwidth", "2", "int", -1, 24},
             {"form.dpanel.edit.borderwidth", "1", "byte", -1, 49},
             {"form.dpanel.edit.fontname", "Arial", "str", -1, 10},
             {"form.dpanel.edit.fontcolor", "-2147483640", "long", -1, 11},
             {"form.dpanel.edit.fontbold", "1", "byte", -1, 14},
             {"form.dpanel.edit.etype", "255", "byte", -1, 6},
             {"", "", "", -1, 0},
             {"", "", "", -1, 0},
             {"form.label", "", "object", -1, 10017},
             {"form.label.bevelinner", "1", "byte", -1, 20},
             {"form.label.bevelwidth", "3", "int", -1, 22},
             {"", "", "", -1, 0},
             {"", "", "", -1, 0},
         }},
        // Data groups nest in data groups only; a report page holds bands, a band cells;
        // a band in a band and a button in a band are skipped.
        {"data groups and reports",
         formFile([](TRes& r) {
             r.WriteKindWord(11001);
             r.WriteByte(3, 2);
             r.WriteString(2, QStringLiteral("CUSTOMERS"));
             r.WriteKindWord(11001);
             r.WriteString(2, QStringLiteral("ORDERS"));
             r.WriteEndTag();
             // A panel is not recognised inside a data group: it leaves one unnamed row with tag
             // 11002, and its end tag gives none. The following end row belongs to the data group.
             r.WriteKindWord(11002);
             r.WriteEndTag();
             r.WriteEndTag();
             // Kind 10005 has two names by depth: directly in the form it is reppanel0, and inside
             // that it is reppanel. At a third level it is skipped, as the band within the band
             // below shows.
             r.WriteKindWord(10005);
             r.WriteString(8, QStringLiteral("Q1"));
             r.WriteKindWord(10005);
             r.WriteByte(6, 1);
             r.WriteKindWord(10006);
             r.WriteString(6, QStringLiteral("Total"));
             r.WriteEndTag();
             r.WriteKindWord(10005);
             r.WriteEndTag();
             r.WriteKindWord(10002);
             r.WriteString(6, QStringLiteral("OK"));
             r.WriteEndTag();
             r.WriteEndTag();
             r.WriteEndTag();
         }),
         {
             {"form.datapanel", "", "object", -1, 11001},
             {"form.datapanel.task", "2", "byte", -1, 3},
             {"form.datapanel.tname", "CUSTOMERS", "str", -1, 2},
             {"form.datapanel.datapanel", "", "object", -1, 11001},
             {"form.datapanel.datapanel.tname", "ORDERS", "str", -1, 2},
             {"", "", "", -1, 0},
             {"", "", "", -1, 11002},
             {"", "", "", -1, 0},
             {"form.reppanel0", "", "object", -1, 10005},
             {"form.reppanel0.dataname", "Q1", "str", -1, 8},
             {"form.reppanel0.reppanel", "", "object", -1, 10005},
             {"form.reppanel0.reppanel.ptype", "1", "byte", -1, 6},
             {"form.reppanel0.reppanel.cell", "", "object", -1, 10006},
             {"form.reppanel0.reppanel.cell.text", "Total", "str", -1, 6},
             {"", "", "", -1, 0},
             {"", "", "", -1, 10005},
             {"", "", "", -1, 10002},
             {"", "", "", -1, 0},
             {"", "", "", -1, 0},
             {"", "", "", -1, 0},
         }},
        // Each per-button list counts its own occurrences, per navigator; other tags of a
        // navigator have no element number.
        {"navigator lists",
         formFile(
             [](TRes& r) {
                 r.WriteKindWord(10016);
                 // Tags 5 and 8 are written alternately to show separate counters: A and B get 0
                 // and 1 among the functions, a and b get 0 and 1 among the hints. One shared
                 // counter would number them 0 to 3.
                 r.WriteString(5, QStringLiteral("A"));
                 r.WriteString(8, QStringLiteral("a"));
                 r.WriteString(5, QStringLiteral("B"));
                 r.WriteString(8, QStringLiteral("b"));
                 r.WriteInt(13, 0);
                 r.WriteByte(10, 1);
                 r.WriteEndTag();
                 r.WriteKindWord(11002);
                 r.WriteKindWord(10016);
                 // The second navigator starts again at 0; a counter carried over from the first
                 // would give 2.
                 r.WriteString(5, QStringLiteral("C"));
                 r.WriteEndTag();
                 r.WriteEndTag();
             }),
         {
             {"form.nav", "", "object", -1, 10016},
             {"form.nav.funs", "A", "str", 0, 5},
             {"form.nav.hints", "a", "str", 0, 8},
             {"form.nav.funs", "B", "str", 1, 5},
             {"form.nav.hints", "b", "str", 1, 8},
             {"form.nav.noweb", "0", "int", 0, 13},
             {"form.nav.align", "1", "byte", -1, 10},
             {"", "", "", -1, 0},
             {"form.dpanel", "", "object", -1, 11002},
             {"form.dpanel.nav", "", "object", -1, 10016},
             {"form.dpanel.nav.funs", "C", "str", 0, 5},
             {"", "", "", -1, 0},
             {"", "", "", -1, 0},
             {"", "", "", -1, 0},
         }},
    };
    for (const IndexCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The stream is new for each case, so neither its position nor its index carries over to
        // the next.
        TRes res(c.file);
        BuildPropertyIndex(res);
        ExpectIndex(res, c.rows);
        // The build has to consume the file to its last byte, including the form's closing end
        // tag.
        EXPECT_EQ(res.Position(), res.Size());
        // The files state version 4, yet the stream is left at 2: the build does not take its
        // version from the file.
        EXPECT_EQ(res.Version, 2);
    }
}

// A lookup takes the full name and a zero-based occurrence among the entries with that name.
// Missing entries give an empty text or -1, so a caller of GetIndexInt cannot tell a missing value
// from a stored -1.
TEST(FormIndex, LookupsByNameAndOccurrence)
{
    TRes res(customerForm());
    BuildPropertyIndex(res);

    EXPECT_EQ(GetIndexInt(res, "form.dpanel.dlist.dfieldcount", 0), 3);
    EXPECT_EQ(GetIndexValue(res, "form.dpanel.dlist.captions", 0), "Code");
    EXPECT_EQ(GetIndexValue(res, "form.dpanel.dlist.captions", 2), "City");
    // There are three captions, numbered 0 to 2, so occurrence 3 is one past the last and gives an
    // empty text.
    EXPECT_EQ(GetIndexValue(res, "form.dpanel.dlist.captions", 3), "");
    EXPECT_EQ(GetIndexValue(res, "form.dpanel.dlist.fldnames", 1), "NAME");
    EXPECT_EQ(GetIndexValue(res, "form.script", 1), "Show(x);");
    EXPECT_EQ(GetIndexValue(res, "FORM.CAPTION1", 0), "");  // names compare case-sensitively
    // A negative occurrence counts as missing and does not select the first entry.
    EXPECT_EQ(GetIndexValue(res, "form.caption1", -1), "");
    EXPECT_EQ(GetIndexInt(res, "form.nav.btncount", 1), -1);  // missing
    EXPECT_EQ(GetIndexInt(res, "form.caption1", 0), -1);      // not an integer

    SetIndexValue(res, "form.caption1", "Customers");
    EXPECT_EQ(GetIndexValue(res, "form.caption1", 0), "Customers");
    SetIndexValue(res, "form.script", "y := 2;");  // only the first occurrence
    EXPECT_EQ(GetIndexValue(res, "form.script", 0), "y := 2;");
    EXPECT_EQ(GetIndexValue(res, "form.script", 1), "Show(x);");
    EXPECT_EQ(res.Memory(), customerForm());  // the index never changes the file

    // The smallest 32-bit value must still be accepted. The expected number is written as a
    // subtraction because 2147483648 does not fit an int before the minus sign is applied.
    SetIndexValue(res, "form.top", "-2147483648");
    EXPECT_EQ(GetIndexInt(res, "form.top", 0), -2147483647 - 1);
    // One more than the largest 32-bit value, 2147483647. It has to raise an error, neither
    // wrapping to a negative number nor giving the -1 used for text that is no integer.
    SetIndexValue(res, "form.top", "2147483648");
    // Caught by hand because EXPECT_THROW checks the type alone, while the message is part of what
    // is tested here.
    try {
        GetIndexInt(res, "form.top", 0);
        ADD_FAILURE() << "a value outside 32 bits must raise";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), "Range check error");
    }

    // A form without a caption record: setting the title changes nothing.
    TRes bare(formFile([](TRes& r) { r.WriteInt(1, 0); }));
    BuildPropertyIndex(bare);
    SetIndexValue(bare, "form.caption1", "Customers");
    EXPECT_EQ(GetIndexValue(bare, "form.caption1", 0), "");
    // The two entries are the record with tag 1 and the end tag: setting a missing name does not
    // append one.
    EXPECT_EQ(bare.Count, 2);
}

TEST(FormIndex, OtherKindsGiveAnEmptyIndexAndABuildStartsEmpty)
{
    TRes res(customerForm());
    BuildPropertyIndex(res);
    const qint32 count = res.Count;
    // The first build left the position at the end of the file, so the stream is rewound to read
    // the same form again.
    res.SetPosition(0);
    BuildPropertyIndex(res);
    // An equal count shows that the columns were emptied first; appending would have doubled it.
    EXPECT_EQ(res.Count, count);
    EXPECT_EQ(res.Names.size(), count);
    // Built again where the first build ended: the header cannot be read.
    EXPECT_THROW(BuildPropertyIndex(res), EReadError);
    // The old entries are dropped before the header is read, so a failed build does not leave the
    // earlier index in place.
    EXPECT_EQ(res.Count, 0);

    // These kinds are no error: the build returns normally with empty columns, even though each
    // file contains a record.
    for (quint16 kind : {quint16(30000), quint16(20000), quint16(50000), quint16(15000)}) {
        TRes other;
        other.WriteVersionByte(2);
        other.WriteKindWord(kind);
        other.WriteString(1, QStringLiteral("x"));
        other.WriteEndTag();
        // Writing leaves the position at the end, and the build starts where the stream stands.
        other.SetPosition(0);
        BuildPropertyIndex(other);
        EXPECT_EQ(other.Count, 0) << kind;
        EXPECT_TRUE(other.Names.isEmpty()) << kind;
    }
}

// Every prefix of a form ends early: the read error, with the entries read so far (the
// same as the whole file's first entries) and the columns in step.
TEST(FormIndex, TruncatedFilesRaiseTheReadErrorAndKeepTheEntriesSoFar)
{
    const QByteArray whole = customerForm();
    TRes full(whole);
    BuildPropertyIndex(full);
    // Holds the count reached with the previous, one byte shorter prefix. A longer prefix may add
    // entries but must not lose one.
    qint32 previous = 0;
    // Starts with the empty file and stops one byte short of the whole, so the cut falls at each
    // possible place: in tags, sizes, data and end tags.
    for (qsizetype length = 0; length < whole.size(); ++length) {
        TRes res(whole.left(length));
        EXPECT_THROW(BuildPropertyIndex(res), EReadError) << length;
        // This has to stop the test on failure, because first() below requires a count no larger
        // than the full list.
        ASSERT_LE(res.Count, full.Count) << length;
        EXPECT_GE(res.Count, previous) << length;
        previous = res.Count;
        EXPECT_EQ(res.Names.size(), res.Count);
        EXPECT_EQ(res.Tags.size(), res.Count);
        EXPECT_EQ(res.Tags, full.Tags.first(res.Count)) << length;
        // Every entry but the last (whose value may be what was cut) is complete.
        for (qint32 i = 0; i + 1 < res.Count; ++i)
            EXPECT_EQ(res.Names[i] + "=" + res.Values[i], full.Names[i] + "=" + full.Values[i]) << length;
    }
    // The longest prefix lacks just the last byte of the form's end tag, so 26 of the 27 entries
    // are there.
    EXPECT_EQ(previous, full.Count - 1);  // all but the form's end tag
}

TEST(FormIndex, HostileFilesRaiseTheReadError)
{
    // The byte arrays need explicit lengths because of their zero bytes. The caption claims
    // 7FFFFFFF, or 2147483647, bytes with 8 left in the file. F0 FF FF FF is -16, which would move
    // a reader backwards if it were added to the position. The last case, kind 20004, holds one
    // complete record and then stops.
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        // Recognised panels nested far deeper than any form.
        {"deep nesting",
         [] {
             TRes r;
             r.WriteVersionByte(4);
             r.WriteKindWord(10000);
             for (int i = 0; i < 100000; ++i)
                 r.WriteKindWord(11002);
             // The panels are closed again, so this file is complete and balanced. The expected
             // read error therefore comes from the depth of nesting and not from an early end.
             for (int i = 0; i < 100000; ++i)
                 r.WriteEndTag();
             r.WriteEndTag();
             return r.Memory();
         }()},
        {"caption longer than the file", QByteArray("\x04\x10\x27\x0C\x00\xFF\xFF\xFF\x7F\x05"
                                                    "abcde\x00\x00",
                                                    15)},
        {"unknown record of a negative size", QByteArray("\x04\x10\x27\x63\x00\xF0\xFF\xFF\xFF\x00\x00", 11)},
        {"unknown object without its end tag", QByteArray("\x04\x10\x27\x24\x4E\x01\x00\x01\x00\x00\x00\x07", 12)},
    };
    for (const auto& c : cases) {
        TRes res(c.bytes);
        EXPECT_THROW(BuildPropertyIndex(res), EReadError) << c.name;
        // The columns must keep equal length after a failure as well, since entries read before
        // the error remain available.
        EXPECT_EQ(res.Names.size(), res.Count) << c.name;
    }
}

// The version byte is not taken over: a version-1 form is indexed with 4-byte integers,
// the way its records were written.
TEST(FormIndex, VersionOneFormsAreReadWithFourByteIntegers)
{
    TRes res;
    res.WriteVersionByte(1);
    res.WriteKindWord(10000);
    // 70000 does not fit in 16 bits, so reading the value as a 2-byte integer could not return it.
    res.WriteInt(3, 70000);
    res.WriteEndTag();
    res.SetPosition(0);
    BuildPropertyIndex(res);
    EXPECT_EQ(GetIndexInt(res, "form.width", 0), 70000);
    EXPECT_EQ(res.Version, 2);
}

namespace {

// One record of every tag of `schema`: numbers are their tag, texts the row's name.
void writeEveryTag(TRes& res, const RecordSchema& schema)
{
    for (const RecordField& field : schema.fields) {
        switch (field.kind) {
        case ValueKind::Int: res.WriteInt(field.tag, field.tag); break;
        case ValueKind::Long: res.WriteLongint(field.tag, field.tag); break;
        // A byte holds the tag modulo 256. That does no harm here, because the test using these
        // records compares names, types and tags but no values.
        case ValueKind::Byte: res.WriteByte(field.tag, quint8(field.tag)); break;
        case ValueKind::Str: res.WriteString(field.tag, field.name); break;
        }
    }
}

// The object of `schema` with every tag, and `inside` written among its items.
void writeWholeRecord(TRes& res, const RecordSchema& schema, const std::function<void(TRes&)>& inside = {})
{
    res.WriteKindWord(schema.kind);
    writeEveryTag(res, schema);
    // Nested objects are written after the record's own fields and before its end tag, so they
    // belong to this object. An empty function means there are none.
    if (inside)
        inside(res);
    res.WriteEndTag();
}

QString typeWord(ValueKind kind)
{
    // Indexed by the enumerator's number, so the order must match ValueKind: Int, Long, Byte, Str.
    // A new kind needs its word at the matching place, or the lookup reads past the array.
    const char* words[] = {"int", "long", "byte", "str"};
    return QLatin1String(words[int(kind)]);
}

}  // namespace

// A form holding every record kind where the index recognises it, each record with every
// tag its schema has: each property the index names is its schema's row of that tag, by
// name and type, and every row but the unindexed ones is named where it stands.
TEST(FormIndex, EveryNameComesFromTheSchemaRowOfItsTag)
{
    namespace rs = record_schema;
    // The returned function keeps a reference to the schema, not a copy, so the schema has to
    // outlive the writing of the file.
    const auto leaf = [](const RecordSchema& s) { return [&s](TRes& r) { writeWholeRecord(r, s); }; };
    const QByteArray file = formFile([&](TRes& r) {
        writeEveryTag(r, rs::Form());
        writeWholeRecord(r, rs::DataGroup(), leaf(rs::DataGroup()));
        writeWholeRecord(r, rs::Panel(), [&](TRes& p) {
            // The list ends with Panel itself, so a panel is also written within a panel. Together
            // with the data group inside a data group and the shape in both panel and band, this
            // gives the repeated placements counted further down.
            for (const RecordSchema* s : {&rs::EditField(), &rs::Shape(), &rs::DataList(), &rs::Navigator(),
                                          &rs::Label(), &rs::ProgressBar(), &rs::ProgressMemo(), &rs::Notes(),
                                          &rs::Splitter(), &rs::ToolBar(), &rs::CommandButton(), &rs::Panel()})
                writeWholeRecord(p, *s);
        });
        writeWholeRecord(r, rs::ReportPage(), [&](TRes& page) {
            writeWholeRecord(page, rs::ReportBand(), [&](TRes& band) {
                writeWholeRecord(band, rs::ReportCell());
                writeWholeRecord(band, rs::Shape());
            });
        });
    });
    TRes res(file);
    BuildPropertyIndex(res);

    QSet<QString> wordsSeen;
    int named = 0;
    for (qsizetype i = 0; i < res.Count; ++i) {
        // Unnamed rows are end tags or items the index does not name, and object rows have no
        // schema field; neither can be checked against a field.
        if (res.Names[i].isEmpty() || res.Types[i] == u"object")
            continue;
        ++named;
        // The last part is the property and the one before it the object's word:
        // form.dpanel.edit.fldname gives `edit` and `fldname`. At least two parts are required,
        // because the index size() - 2 would otherwise be negative.
        const QStringList path = res.Names[i].split(u'.');
        ASSERT_GE(path.size(), 2) << res.Names[i].toStdString();
        const QString& word = path[path.size() - 2];
        wordsSeen << word;
        const RecordSchema* schema = nullptr;
        for (const RecordSchema* s : rs::All())
            if (s->word == word)
                schema = s;
        ASSERT_NE(schema, nullptr) << res.Names[i].toStdString();
        // Found by tag and then compared by name, so a name attached to the wrong tag is noticed
        // even if the schema contains that name elsewhere.
        const RecordField* field = schema->Find(quint16(res.Tags[i]));
        ASSERT_NE(field, nullptr) << res.Names[i].toStdString();
        EXPECT_EQ(field->name, path.last());
        EXPECT_EQ(typeWord(field->kind), res.Types[i]) << res.Names[i].toStdString();
        EXPECT_FALSE(field->Has(record_flag::Unindexed)) << res.Names[i].toStdString();
    }
    // Every schema the index knows was reached, and none of its indexed rows went unnamed.
    int indexed = 0;
    // Panels, data groups and shapes were each written in two recognised places, so their indexed
    // fields are expected twice. This table must follow the file built above: another placement
    // there needs its count changed here.
    const std::map<QString, int> placements{{"dpanel", 2}, {"datapanel", 2}, {"shape", 2}};
    for (const RecordSchema* s : rs::All()) {
        // A schema whose fields are all marked Unindexed can yield no named rows, so its word is
        // not required among those seen.
        const bool skippedWhole = std::none_of(s->fields.begin(), s->fields.end(),
                                               [](const RecordField& f) { return !f.Has(record_flag::Unindexed); });
        if (skippedWhole)
            continue;  // a record the index does not know (older files' group, the generic component)
        EXPECT_TRUE(wordsSeen.contains(s->word)) << s->word.toStdString();
        const auto times = placements.find(s->word);
        for (const RecordField& field : s->fields)
            indexed += field.Has(record_flag::Unindexed) ? 0 : (times == placements.end() ? 1 : times->second);
    }
    // The loop over the entries proved that the names given are correct; equal totals show that no
    // indexed field was left without one.
    EXPECT_EQ(named, indexed);
}
