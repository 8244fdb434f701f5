// The list's form-file record (kind 10010): what the writer writes the reader gives back,
// tags it does not know are skipped, columns follow the column count, and records of the
// first format version (2-byte integers) read.

#include "controls/dlist.h"
#include "forms/form_elements.h"
#include "storage/resources/res_stream.h"

#include <QtEndian>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace zentra {
namespace {

// The caption is the field's name in lower case, so a reader that mixed up the two texts would
// give back a different column.
TListColumn column(const QString& field, int width)
{
    TListColumn c;
    c.DataField = field;
    c.Caption = field.toLower();
    c.Width = width;
    return c;
}

// Reads one list record as a form file's reader would: the kind word comes off first because
// LoadFromRes starts at the item behind it. Version has to be set before any item is read, since
// it decides how wide the integers are; 1 means two bytes.
std::unique_ptr<TDList> readBack(const QByteArray& bytes, qint32 version = 2)
{
    TRes res(bytes);
    res.Version = version;
    EXPECT_EQ(res.ReadKindWord(), form_kind::DataList);
    auto list = std::make_unique<TDList>(nullptr);
    list->LoadFromRes(res);
    // Reaching the exact end also shows that each skipped item was passed over by its full length.
    EXPECT_EQ(res.Position(), res.Size()) << "the reader stops at the end word";
    return list;
}

QByteArray written(const TDList& list)
{
    TRes res;
    list.SaveToRes(res);
    return res.Memory();
}

TEST(ListRecord, WrittenListsReadBackEqual)
{
    // Each case changes a fresh list, so a setting it leaves alone is tested with its default.
    const std::vector<std::function<void(TDList&)>> cases = {
        [](TDList&) {},  // the defaults, no columns
        [](TDList& l) {
            l.SetName("Customers");
            l.Desc.SearchFields = 0;
            l.Desc.ShowCaptions = 0;
            l.Desc.HorizontalScroll = 1;
            l.Desc.ListColor = 0x00DAFCFE;
            l.Desc.KeptValue = 7;
            l.Desc.RowHeight = 24;
            l.Desc.ListAlign = 5;
            l.Desc.TitleHeight = 30;
            l.Desc.UseLines = 0;
            l.Desc.WrapText = 0;
            l.Desc.GroupLines = 1;
            l.Desc.CellSelect = 1;
            l.Desc.StretchPercent = 60;
            l.Desc.FixedRowCount = 12;
            l.SetBounds(4, 3, 400, 300);
        },
        [](TDList& l) {
            // The column with everything set stands between two plain ones, so a value that
            // slipped to a neighbouring column would show.
            TListColumn full = column("TOTAL", 90);
            full.TableIndex = 2;
            full.Color = 0x123456;
            full.EditForm = "ORDER_E.FM";
            full.Function = "=TOTAL*2";
            full.Decimals = 2;
            full.LookupList = "L_ORDERS";
            full.Table = "ORDERS";
            full.Format = "=GetActiveVadod(\"FORMAT_VAL1\")";
            full.Group = 1;
            full.Alignment = 1;
            full.Caption = QString(300, u'λ');  // longer than a short string holds
            l.Desc.Columns = {column("CODE", 80), full, column("CITY", 120)};
        },
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        TDList list(nullptr);
        cases[i](list);
        const auto back = readBack(written(list));
        // A stored caption keeps 255 of its 300 characters, so the expected list is cut the same
        // way, after it was written and before it is compared. Index 1 is the full column; a new
        // case with columns needs at least two of them.
        if (!list.Desc.Columns.empty())
            list.Desc.Columns[1].Caption.truncate(255);
        EXPECT_TRUE(back->SameSettings(list)) << "case " << i;
        // Comparing the bytes as well catches a stored value that SameSettings might not look at.
        EXPECT_EQ(written(*back), written(list)) << "case " << i;
    }
}

// A record put together item by item, as another writer (or an older one) may have.
class RecordBuilder {
public:
    RecordBuilder() { word(form_kind::DataList); }
    // Appends the low byte first on any machine: 777 (0x0309) becomes 09 03.
    RecordBuilder& word(quint16 w)
    {
        const quint16 le = qToLittleEndian(w);
        bytes.append(reinterpret_cast<const char*>(&le), 2);
        return *this;
    }
    // An item is its tag, a four-byte size and the value, so int32(6, 2) gives 06 00, 04 00 00 00,
    // 02 00 00 00. The size is what lets a reader step over a tag it does not know.
    RecordBuilder& raw(quint16 tag, const QByteArray& value)
    {
        word(tag);
        const quint32 size = qToLittleEndian(quint32(value.size()));
        bytes.append(reinterpret_cast<const char*>(&size), 4);
        bytes.append(value);
        return *this;
    }
    RecordBuilder& int32(quint16 tag, qint32 v)
    {
        const qint32 le = qToLittleEndian(v);
        return raw(tag, QByteArray(reinterpret_cast<const char*>(&le), 4));
    }
    // Writes an item of size 2, for records read back with version 1.
    RecordBuilder& int16(quint16 tag, qint16 v)
    {
        const qint16 le = qToLittleEndian(v);
        return raw(tag, QByteArray(reinterpret_cast<const char*>(&le), 2));
    }
    // One length byte leads the characters, so "CODE" makes a value of five bytes, 04 and the four
    // letters. The text must not exceed 255 bytes.
    RecordBuilder& text(quint16 tag, const QByteArray& latin) { return raw(tag, char(latin.size()) + latin); }
    // Appends the zero word that ends a record, so call it once and last. A test that wants an
    // unfinished record takes bytes directly.
    QByteArray end() { return word(0).bytes; }
    QByteArray bytes;
};

TEST(ListRecord, UnknownItemsAreSkippedAndTheRestReads)
{
    // The nested record has no size behind its word, so the reader must walk it to its own zero
    // word. Its tags 9 and 8 are also the list's column width and caption: read as the list's own,
    // they would change column 0. Its zero word must not end the list either, or "NAME" and
    // "Browse" would be lost.
    const QByteArray record = RecordBuilder()
                                  .raw(1, QByteArray(1, '\0'))
                                  .raw(777, QByteArray(40, 'x'))  // an unknown value, skipped by its size
                                  .int32(6, 2)
                                  .text(28, "CODE")
                                  .word(12345)  // an unknown nested record, skipped whole
                                  .int32(9, 10)
                                  .text(8, "inside")
                                  .word(0)
                                  .text(28, "NAME")
                                  .text(100, "Browse")
                                  .end();
    const auto list = readBack(record);
    EXPECT_EQ(list->Desc.SearchFields, 0);
    ASSERT_EQ(list->ColCount(), 2);
    EXPECT_EQ(list->Desc.Columns[0].DataField, "CODE");
    EXPECT_EQ(list->Desc.Columns[1].DataField, "NAME");
    // Stays empty only if "inside" was not taken for this column's caption.
    EXPECT_EQ(list->Desc.Columns[0].Caption, "");
    EXPECT_EQ(list->Name(), "Browse");
}

TEST(ListRecord, ColumnsFollowTheColumnCount)
{
    // Three columns announced, two captions given; a later count restarts at column 0.
    const auto list =
        readBack(RecordBuilder().int32(6, 3).text(8, "A").text(8, "B").int32(6, 3).int32(9, 0).int32(9, 70).end());
    ASSERT_EQ(list->ColCount(), 3);
    // The second count is again 3, and the captions read before it must survive it.
    EXPECT_EQ(list->Desc.Columns[0].Caption, "A");
    EXPECT_EQ(list->Desc.Columns[1].Caption, "B");
    EXPECT_EQ(list->Desc.Columns[2].Caption, "");
    EXPECT_EQ(list->Desc.Columns[0].Width, 5);  // a stored 0 reads as 5
    EXPECT_EQ(list->Desc.Columns[1].Width, 70);

    // Tag 53 holds one width for all columns; coming last, its 80 replaces the 10 and 20 read
    // before.
    const auto uniform = readBack(RecordBuilder().int32(6, 2).int32(9, 10).int32(9, 20).int32(53, 80).end());
    EXPECT_EQ(uniform->Desc.Columns[0].Width, 80);
    EXPECT_EQ(uniform->Desc.Columns[1].Width, 80);
}

TEST(ListRecord, AnEmptyRecordGivesTheDefaults)
{
    // The record is just the kind word and the end word. Comparing with a fresh list keeps the
    // default values out of this test.
    const auto list = readBack(RecordBuilder().end());
    EXPECT_TRUE(list->SameSettings(TDList(nullptr)));
    const auto noBox = readBack(RecordBuilder().raw(55, QByteArray(1, '\0')).end());
    EXPECT_EQ(noBox->Desc.CaptionHeight, 0);
}

TEST(ListRecord, FirstVersionRecordsHoldTwoByteIntegers)
{
    // Only the integers are narrower here; the name keeps its length byte and the sizes their four
    // bytes.
    const auto list = readBack(
        RecordBuilder().int16(6, 2).int16(9, 120).int16(9, 60).int16(26, 22).int16(54, 9).text(100, "Old").end(), 1);
    ASSERT_EQ(list->ColCount(), 2);
    EXPECT_EQ(list->Desc.Columns[0].Width, 120);
    EXPECT_EQ(list->Desc.Columns[1].Width, 60);
    EXPECT_EQ(list->Desc.RowHeight, 22);
    EXPECT_EQ(list->Desc.FixedRowCount, 9);
    EXPECT_EQ(list->Name(), "Old");
}

TEST(ListRecord, DamagedRecordsRaiseOrStopWithoutHarm)
{
    // In the second record the two 0xFFFF words form a size of -1 when read as signed. In the
    // third, the length byte promises 200 characters while the item's size is 1.
    const QByteArray cases[] = {
        RecordBuilder().int32(6, 2).bytes,                                   // no end word
        RecordBuilder().word(8).word(0xFFFF).word(0xFFFF).bytes,             // a negative size
        RecordBuilder().int32(6, 2).raw(8, QByteArray(1, char(200))).end(),  // a caption past its record
    };
    for (const QByteArray& record : cases) {
        // Read without readBack, which expects the reader to arrive exactly at the end.
        TRes res(record);
        res.ReadKindWord();
        TDList list(nullptr);
        // Raising and stopping quietly are both accepted. The list lives outside the try so that
        // its columns can still be checked after an exception.
        try {
            list.LoadFromRes(res);
        } catch (const std::exception&) {
        }
        EXPECT_LE(list.ColCount(), 2);
    }
    // A column count no list has leaves the columns alone.
    EXPECT_EQ(readBack(RecordBuilder().int32(6, 5000000).end())->ColCount(), 0);
}

}  // namespace
}  // namespace zentra
