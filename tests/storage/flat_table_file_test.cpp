// The flat-table file: round trips of every field type, refused files, and the dataset
// utilities that save and load with the row number kept.

#include "platform/base/day_number.h"
#include "platform/base/exception.h"
#include "platform/db/db_error.h"
#include "storage/tables/flat_table.h"
#include "storage/tables/flat_table_utils.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>

namespace zentra {
namespace {

using db::FieldType;

// Saves tables to files in a temporary folder and loads them back, comparing definitions, values
// and, after a second save, the raw bytes. The shared sample is built by defineAll, then open,
// then fillAll; savedSample runs these steps and returns the file's bytes, which the test of bad
// files damages in one way at a time. Other tests write the format by hand and pass it through
// withChecksum, so that the loader gets past the checksum to the fault inside. Each test has its
// own fixture object and so its own folder.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    // ASSERT_TRUE would not compile here, because it returns without a value and this function
    // returns bytes.
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

// Opening with WriteOnly truncates, so a short case leaves no tail of a longer one written before
// under the same name. A failed ASSERT_TRUE leaves only this function; the calling test goes on.
void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// One field of every type, an index, and three rows: full, all NULL, and edge values.
void defineAll(TZFlatTable& t)
{
    t.addFieldDef("S", FieldType::String, 20);
    t.addFieldDef("SI", FieldType::SmallInt);
    t.addFieldDef("I", FieldType::Integer);
    t.addFieldDef("F", FieldType::Float);
    t.addFieldDef("D", FieldType::Date);
    t.addFieldDef("DT", FieldType::DateTime);
    t.addFieldDef("B", FieldType::Blob);
    t.addFieldDef("M", FieldType::Memo);
    t.addFieldDef("W", FieldType::WideString, 8);
    // The two definitions differ in their number of fields and in their options, so that a loss of
    // either shows after loading.
    t.addIndexDef("_uI", "I");
    t.addIndexDef("BOTH", "W;S", TZFlatTable::IndexDescending);
}

// The length is given because the first byte is zero: taken as a C string, the blob would be
// empty.
const QByteArray kBlob("\0\x01\xFFzip\r\n", 8);

// The table must already be defined by defineAll and open. The checks after a load read the rows
// in this order, so a change to a value or to the order must be made there too.
void fillAll(TZFlatTable& t)
{
    t.append();
    t.fieldByName("S").setAsString("Πελάτης ΑΕ");
    t.fieldByName("SI").setAsInteger(-7);
    // One more than the largest signed 32-bit number, so an Integer field that kept only 32 bits
    // would fail.
    t.fieldByName("I").setAsInteger(2147483648LL);
    // -0.1 has no exact binary form, so it compares equal after loading only if no digit of the
    // double is lost.
    t.fieldByName("F").setAsFloat(-0.1);
    t.fieldByName("D").setAsDateTime(QDateTime(QDate(2026, 12, 13), QTime(15, 30)));  // a date keeps the day
    // A moment before day 0: 29/12/1899 is day -1, and six hours are a quarter of a day counted
    // away from zero, which gives -1.25 and not -0.75.
    t.fieldByName("DT").setAsDateTime(QDateTime(QDate(1899, 12, 29), QTime(6, 0)));
    t.fieldByName("B").setValue(kBlob);
    t.fieldByName("M").setAsString(QString::fromUtf8("line 1\r\nγραμμή 2 ’€ 😀"));
    t.fieldByName("W").setAsString("ωΩ");
    t.post();
    t.append();
    t.post();  // every field NULL
    t.append();
    t.fieldByName("S").setAsString("");  // an empty text is not NULL
    t.fieldByName("I").setAsInteger(std::numeric_limits<qint64>::min());
    t.fieldByName("SI").setAsInteger(0);
    t.fieldByName("F").setAsFloat(1e300);
    // An empty blob is not NULL either. D, DT, M and W are left unset in this row and so stay
    // NULL.
    t.fieldByName("B").setValue(QByteArray());
    t.post();
}

class FlatTableFileTest : public ::testing::Test {
protected:
    QString path(const QString& name) const { return dir.filePath(name); }
    QTemporaryDir dir;
};

TEST_F(FlatTableFileTest, EveryTypeRoundTrips)
{
    TZFlatTable out;
    defineAll(out);
    out.open();
    fillAll(out);
    out.saveToFile(path("ALL.DAT"));

    TZFlatTable in;
    // Loading brings the definitions while the table is still closed, so they are checked before
    // open.
    in.loadFromFile(path("ALL.DAT"));
    ASSERT_EQ(in.fieldCount(), out.fieldCount());
    for (int i = 0; i < in.fieldCount(); ++i) {
        EXPECT_EQ(in.field(i).fieldName(), out.field(i).fieldName());
        EXPECT_EQ(in.field(i).dataType(), out.field(i).dataType());
        EXPECT_EQ(in.field(i).size(), out.field(i).size());
    }
    ASSERT_EQ(in.indexDefs().size(), 2u);
    EXPECT_EQ(in.indexDefs()[1].name, "BOTH");
    EXPECT_EQ(in.indexDefs()[1].fields, "W;S");
    EXPECT_EQ(in.indexDefs()[1].options, TZFlatTable::IndexDescending);

    // After open the cursor is on the first row; the two calls of next below lead to the all-NULL
    // row and then to the edge values.
    in.open();
    ASSERT_EQ(in.recordCount(), 3);
    EXPECT_EQ(in.fieldByName("S").asString(), "Πελάτης ΑΕ");
    EXPECT_EQ(in.fieldByName("SI").asInteger(), -7);
    EXPECT_EQ(in.fieldByName("I").asInteger(), 2147483648LL);
    EXPECT_EQ(in.fieldByName("F").asFloat(), -0.1);
    // The time 15:30 given to the Date field is gone: the number equals that of the bare day.
    EXPECT_EQ(in.fieldByName("D").asFloat(), daynum::fromDate(QDate(2026, 12, 13)));
    EXPECT_EQ(in.fieldByName("D").asString(), "13/12/2026");
    EXPECT_EQ(in.fieldByName("DT").asFloat(), -1.25);
    EXPECT_EQ(in.fieldByName("DT").asDateTime(), QDateTime(QDate(1899, 12, 29), QTime(6, 0)));
    EXPECT_EQ(in.fieldByName("B").asBytes(), kBlob);
    EXPECT_EQ(in.fieldByName("M").asString(), QString::fromUtf8("line 1\r\nγραμμή 2 ’€ 😀"));
    EXPECT_EQ(in.fieldByName("W").asString(), "ωΩ");
    in.next();
    for (int i = 0; i < in.fieldCount(); ++i)
        EXPECT_TRUE(in.field(i).isNull()) << i;
    in.next();
    EXPECT_FALSE(in.fieldByName("S").isNull());
    EXPECT_EQ(in.fieldByName("S").asString(), "");
    EXPECT_EQ(in.fieldByName("I").asInteger(), std::numeric_limits<qint64>::min());
    // The QVariant itself is compared, because an invalid one also converts to the number 0 and
    // would hide a lost value.
    EXPECT_EQ(in.fieldByName("SI").value(), QVariant(qlonglong(0)));
    EXPECT_EQ(in.fieldByName("F").asFloat(), 1e300);
    EXPECT_FALSE(in.fieldByName("B").isNull());
    EXPECT_TRUE(in.fieldByName("M").isNull());

    // Saved again, the file is the same byte for byte.
    in.saveToFile(path("AGAIN.DAT"));
    // This also covers what the checks above leave out, such as D, DT and W of the third row.
    EXPECT_EQ(readAll(path("AGAIN.DAT")), readAll(path("ALL.DAT")));
}

TEST_F(FlatTableFileTest, SavesPostedRowsInAppendOrder)
{
    TZFlatTable t;
    t.addFieldDef("N", FieldType::Integer);
    // The index makes the cursor visit 1, 2, 3 while the rows were appended as 3, 1, 2, so the
    // saved order shows which of the two the file follows.
    t.setIndexFieldNames("N");
    t.open();
    for (int n : {3, 1, 2}) {
        t.append();
        t.field(0).setAsInteger(n);
        t.post();
    }
    t.first();
    t.deleteRecord();  // 1
    // With 1 deleted the cursor stands on 2, so the unposted 99 belongs to that row. The file must
    // hold its posted value, which gives 3, 2.
    t.edit();
    t.field(0).setAsInteger(99);  // pending: not saved
    t.saveToFile(path("T.DAT"));
    t.cancel();

    TZFlatTable in;
    in.loadFromFile(path("T.DAT"));
    in.open();
    QList<qint64> got;
    for (; !in.eof(); in.next())
        got << in.field(0).asInteger();
    EXPECT_EQ(got, QList<qint64>({3, 2}));
}

TEST_F(FlatTableFileTest, UtilitiesKeepTheRowNumber)
{
    TZFlatTable t;
    t.addFieldDef("N", FieldType::Integer);
    PrepareFlatTable(t);
    SetDataSetActive(t, true);
    EXPECT_TRUE(IsDataSetActive(t));
    for (int n = 1; n <= 5; ++n) {
        t.append();
        t.field(0).setAsInteger(n);
        t.post();
    }
    t.setRecNo(4);
    SetDataSetActive(t, true);  // already open: stays where it is
    EXPECT_EQ(t.recNo(), 4);

    // Saving neither closes the open table nor moves it off row 4.
    SaveFlatTable(t, path("U.DAT"));
    EXPECT_TRUE(t.isActive());
    EXPECT_EQ(t.recNo(), 4);

    EmptyFlatTable(t);
    EXPECT_EQ(t.recordCount(), 0);
    EXPECT_TRUE(t.isActive() && t.bof() && t.eof());
    // The table is empty, so there is no row 2 to go to and the load that follows has no row
    // number to restore.
    t.setRecNo(2);
    // The table is open here, which loadFromFile itself refuses; this utility takes it and leaves
    // it open.
    LoadFlatTable(t, path("U.DAT"));
    EXPECT_TRUE(t.isActive());
    EXPECT_EQ(t.recordCount(), 5);
    EXPECT_EQ(t.recNo(), 1);  // it was on no row: the first

    t.setRecNo(5);
    LoadFlatTable(t, path("U.DAT"));
    EXPECT_EQ(t.recNo(), 5);
    EXPECT_EQ(t.field(0).asInteger(), 5);

    // A table that was closed stays closed after the load, and its rows can be read once it is
    // opened.
    TZFlatTable closed;
    LoadFlatTable(closed, path("U.DAT"));
    EXPECT_FALSE(closed.isActive());
    SetDataSetActive(closed, true);
    EXPECT_EQ(closed.recordCount(), 5);
    SetDataSetActive(closed, false);
    EXPECT_FALSE(IsDataSetActive(closed));
}

// The result is the whole file, from signature to checksum, so callers can cut or change it at any
// offset.
QByteArray savedSample(const QString& file)
{
    TZFlatTable t;
    defineAll(t);
    t.open();
    fillAll(t);
    t.saveToFile(file);
    return readAll(file);
}

TEST_F(FlatTableFileTest, BadFilesRaiseAndLeaveTheTableAsItWas)
{
    const QByteArray good = savedSample(path("GOOD.DAT"));
    // Works on a copy, so good stays whole for the next case. The XOR changes exactly one bit of
    // the byte, whatever its value.
    auto flipped = [&](qsizetype at) {
        QByteArray b = good;
        b[at] = char(b[at] ^ 0x20);
        return b;
    };
    const std::vector<std::pair<const char*, QByteArray>> cases = {
        {"empty", QByteArray()},
        {"not ours", QByteArray("PK\x03\x04 some zip file of enough length")},
        {"truncated header", good.left(14)},
        {"truncated rows", good.left(good.size() / 2)},
        {"no checksum", good.left(good.size() - 4)},
        {"trailing bytes", good + "x"},
        {"version",
         [&] {
             QByteArray b = good;
             // The version follows the eight signature bytes, so its first byte is at offset 8.
             b[8] = 2;
             return b;
         }()},
        {"flipped byte in a row", flipped(good.size() - 20)},
        {"flipped checksum", flipped(good.size() - 1)},
    };
    // This table has a definition and a row of its own, so that a load that fails halfway would
    // show as a changed field or a lost row. It is closed before the loop because loadFromFile
    // works only on a closed table.
    TZFlatTable t;
    t.addFieldDef("KEEP", FieldType::Integer);
    t.open();
    t.append();
    t.field(0).setAsInteger(1);
    t.post();
    t.close();
    for (const auto& [what, bytes] : cases) {
        writeAll(path("BAD.DAT"), bytes);
        EXPECT_THROW(t.loadFromFile(path("BAD.DAT")), EReadError) << what;
        // ASSERT stops the test here, since the next line reads field 0 and needs it to exist.
        ASSERT_EQ(t.fieldCount(), 1) << what;
        EXPECT_EQ(t.field(0).fieldName(), "KEEP");
    }
    // The field was checked after each failed load; opening the table now shows that its row
    // survived them all.
    t.open();
    EXPECT_EQ(t.recordCount(), 1);
    t.close();

    // A file that cannot be found raises EInOutError, while one that is there but unreadable as a
    // table raises EReadError.
    EXPECT_THROW(t.loadFromFile(path("MISSING.DAT")), EInOutError);
    EXPECT_THROW(t.saveToFile(path("NO/SUCH/FOLDER.DAT")), Exception);
    t.open();
    EXPECT_THROW(t.loadFromFile(path("GOOD.DAT")), db::EDatabaseError);  // only while closed
}

// Hand-built files that pass the checksum but lie inside: a huge row count, a text
// longer than its field, a date out of range. Each must be refused, never allocated.
QByteArray withChecksum(QByteArray body);

TEST_F(FlatTableFileTest, LyingCountsAreRefusedBeforeAllocating)
{
    // The lengths are passed explicitly throughout, because these bytes contain zeros that would
    // end a C string early.
    const QByteArray head = QByteArray("\x89ZFT\r\n\x1A\n", 8) + QByteArray("\x01\x00\x00\x00", 4);
    const QByteArray oneText = QByteArray("\x01\x01N\x01\x02", 5);  // field "N", string, size 2
    // The literal is split before D because D is a hex digit: written together, the escape would
    // run on and take it in. The split before abc below has the same reason.
    const QByteArray oneDate = QByteArray("\x01\x01"
                                          "D"
                                          "\x09\x00",
                                          5);
    const std::vector<std::pair<const char*, QByteArray>> cases = {
        {"field count", head + QByteArray("\xFF\xFF\xFF\xFF\x0F", 5)},
        {"row count", head + oneText + QByteArray("\x00\xFF\xFF\xFF\xFF\x0F", 6)},
        {"rows without fields", head + QByteArray("\x00\x00\x05", 3)},
        {"text longer than field", head + oneText
                                       + QByteArray("\x00\x01\x01\x03"
                                                    "abc",
                                                    7)},
        {"text not UTF-8", head + oneText + QByteArray("\x00\x01\x01\x02\xC0\x80", 6)},
        {"date out of range",
         head + oneDate + QByteArray("\x00\x01\x01", 3) + QByteArray("\x00\x00\x00\x00\x00\x00\xF0\x7F", 8)},
        {"unknown type", head + QByteArray("\x01\x01X\x0A\x00\x00\x00", 7)},
        {"index over a missing field", head + oneText + QByteArray("\x01\x01I\x00\x01\x05\x00", 7)},
        {"stray presence bit", head + oneText + QByteArray("\x00\x01\x02", 3)},
    };
    for (const auto& [what, body] : cases) {
        TZFlatTable t;
        // The checksum matches each body, so the refusal must come from reading the contents.
        EXPECT_THROW(t.loadFromData(withChecksum(body), what), EReadError) << what;
    }
    // The same hand-built layout, well formed, loads: the cases above fail for their lie.
    TZFlatTable t;
    // The text is the two UTF-8 bytes of one Ω, which fits the field's size of 2.
    t.loadFromData(withChecksum(head + oneText + QByteArray("\x00\x01\x01\x02\xCE\xA9", 6)), "good");
    t.open();
    EXPECT_EQ(t.field(0).asString(), "Ω");
}

// Every text of a file is checked as UTF-8 and measured in UTF-16 units against its
// field's size, whether it is plain ASCII, a run of two-byte letters or anything else.
TEST_F(FlatTableFileTest, TextsMustBeUtf8WithinTheirFieldsSize)
{
    const QByteArray head = QByteArray("\x89ZFT\r\n\x1A\n", 8) + QByteArray("\x01\x00\x00\x00", 4);
    // One string field "N" of `size` characters and one row holding `text`.
    const auto file = [&](int size, const QByteArray& text) {
        // The text's length is counted in bytes, but the field's size in UTF-16 units. Both are
        // written as one byte, which is enough here: no size is above 12 and no text longer than
        // 16 bytes.
        return withChecksum(head + QByteArray("\x01\x01N\x01", 4) + char(size) + QByteArray("\x00\x01\x01", 3)
                            + char(text.size()) + text);
    };
    // Eight letters of two bytes each. The calls of left below count bytes, so left(8) is four
    // letters and left(3) cuts the second letter in half.
    const QByteArray greek = QString::fromUtf8("ΑΒΓΔΕΖΗΘ").toUtf8();
    // The euro sign takes three bytes but one unit, and the emoji four bytes and two units, so one
    // more letter overruns a size of 2. The badly encoded texts have size 9 and at most 8 bytes,
    // so length cannot be what refuses them.
    const struct {
        const char* what;
        int size;
        QByteArray text;
        bool loads;
    } cases[] = {
        {"ASCII", 9, "abcdefghi", true},
        {"a run of Greek letters", 8, greek, true},
        {"Greek one over the size", 7, greek, false},
        {"Greek between ASCII", 12, "ab " + greek.left(8) + " cd", true},
        {"three-byte", 1, "\xE2\x82\xAC", true},
        {"four-byte, two units", 2, "\xF0\x9F\x98\x80", true},
        {"four-byte over the size", 2, "\xF0\x9F\x98\x80\x61", false},
        {"overlong two-byte", 9, "\xC1\xBF", false},
        {"overlong two-byte in a run", 9, greek.left(6) + "\xC1\x81", false},
        {"ASCII for a second byte in a run", 9, greek.left(2) + "\xCE\x41" + greek.left(4), false},
        {"lone second byte", 9, "\x80", false},
        {"cut short", 9, greek.left(3), false},
        {"overlong three-byte", 9, "\xE0\x80\x80", false},
        {"surrogate", 9, "\xED\xA0\x80", false},
        {"overlong four-byte", 9, "\xF0\x80\x80\x80", false},
        {"above U+10FFFF", 9, "\xF4\x90\x80\x80", false},
        {"no such lead", 9, "\xF5\x80\x80\x80", false},
        {"three-byte cut short", 9, "abc\xE2\x82", false},
    };
    for (const auto& c : cases) {
        TZFlatTable t;
        if (!c.loads) {
            EXPECT_THROW(t.loadFromData(file(c.size, c.text), c.what), EReadError) << c.what;
            continue;
        }
        t.loadFromData(file(c.size, c.text), c.what);
        t.open();
        // Qt's own decoder supplies the expected text.
        EXPECT_EQ(t.field(0).asString(), QString::fromUtf8(c.text)) << c.what;
    }
}

// Appends the CRC-32 of the body, worked out here bit by bit instead of by the code under test.
// The parameter is a copy, so the caller's bytes stay as they are.
QByteArray withChecksum(QByteArray body)
{
    quint32 crc = 0xFFFFFFFFu;
    for (char ch : body) {
        // The cast matters where char is signed: a byte such as 0xFF would otherwise widen to 32
        // set bits and disturb the whole register.
        crc ^= static_cast<unsigned char>(ch);
        for (int k = 0; k < 8; ++k)
            crc = (crc & 1) ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
    }
    crc = ~crc;
    // The lowest byte goes first: 0x12345678 is appended as 78 56 34 12.
    for (int i = 0; i < 4; ++i)
        body.append(char(crc >> (8 * i)));
    return body;
}

}  // namespace
}  // namespace zentra
