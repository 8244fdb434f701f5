// Every record kind of the controls, tag by tag: a record holding each tag its schema lets
// the element write, every one with a value other than the element's default, is read and
// written back to the same items. The records are made from the schemas, so a tag the
// schema gains is covered at once and a tag whose binding drops, reorders or re-encodes
// its value fails here naming the tag.

#include "controls/dlist.h"
#include "controls/element_browser.h"
#include "controls/element_component.h"
#include "controls/element_label.h"
#include "controls/element_media.h"
#include "controls/element_nav.h"
#include "controls/element_notes.h"
#include "controls/element_progress.h"
#include "platform/ui/forms.h"
#include "platform/ui/glow_button.h"
#include "platform/ui/menus.h"
#include "storage/resources/res_stream.h"
#include "storage/schema/form_record_schema.h"
#include "tests/forms/record_items.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <set>

namespace zentra::test {
namespace {

using RecordWriter = std::function<void(TRes&)>;

struct RoundTripCase {
    const RecordSchema* schema;
    // Tags whose value must be one the element keeps (a valid choice, a layout the element
    // does not redo), or that stand for several records; none: written with another tag.
    std::map<quint16, RecordWriter> special;
    // Tags the element's own fix-ups redo after reading (its layout): written back, their
    // values not compared.
    std::set<quint16> normalised;
    // Reads the record (after its kind word) into a fresh element on `form` and writes it back.
    std::function<QByteArray(TForm& form, TRes& in)> readWrite;
    int repeated = 2;  // records of each repeated tag
};

template <class T>
QByteArray throughElement(TForm& form, TRes& in)
{
    auto* element = new T(&form);
    element->SetParent(&form);
    element->LoadFromRes(in);
    TRes out;
    element->SaveToRes(out);
    return out.Memory();
}

RecordWriter value(quint16 tag, ValueKind kind, const QVariant& v)
{
    return [=](TRes& res) { WriteTagValue(res, tag, kind, v); };
}

// An element that is aligned is placed by its parent: a stored alignment of "none" keeps
// the stored geometry comparable.
std::pair<const quint16, RecordWriter> noAlign(quint16 tag)
{
    return {tag, value(tag, ValueKind::Byte, int(alNone))};
}

// A font's size and height are one measure: 12 points, -16 pixels, from the size tag.
void fontSize(std::map<quint16, RecordWriter>& special, quint16 sizeTag)
{
    special[sizeTag] = value(sizeTag, ValueKind::Int, 12);
    special[quint16(sizeTag + 1)] = value(quint16(sizeTag + 1), ValueKind::Int, -16);
}

RoundTripCase withFont(RoundTripCase c, quint16 sizeTag)
{
    fontSize(c.special, sizeTag);
    return c;
}

const RecordWriter kWrittenWithAnother;

// A list's per-column tag: the column count (tag 6), then one value per column.
RecordWriter columns(const RecordField& field)
{
    return [&field](TRes& res) {
        res.WriteInt(6, 2);
        WriteDistinct(res, field, 2);
    };
}

QByteArray recordOf(const RoundTripCase& c)
{
    TRes res;
    res.WriteKindWord(c.schema->kind);
    for (const RecordField& field : c.schema->fields) {
        if (field.Has(record_flag::ReadOnly))
            continue;
        if (const auto special = c.special.find(field.tag); special != c.special.end()) {
            if (special->second)
                special->second(res);
        } else {
            WriteDistinct(res, field, field.Has(record_flag::Repeated) ? c.repeated : 1);
        }
    }
    res.WriteEndTag();
    return res.Memory();
}

// The items with the values of the normalised tags left out (their tags stay).
QStringList compared(const QStringList& items, const std::set<quint16>& normalised)
{
    QStringList kept;
    for (const QString& item : items) {
        const quint16 tag = quint16(item.section(u':', 0, 0).toUInt());
        kept << (normalised.count(tag) ? QString::number(tag) + QStringLiteral(": …") : item);
    }
    return kept;
}

RoundTripCase listCase()
{
    const RecordSchema& schema = record_schema::DataList();
    RoundTripCase c{&schema, {{6, kWrittenWithAnother}, {7, kWrittenWithAnother}}, {}, {}};
    for (const RecordField& field : schema.fields)
        if (field.Has(record_flag::Repeated) && field.tag != 7)
            c.special[field.tag] = columns(field);
    // A uniform column width would replace every column's own.
    c.special[53] = value(53, ValueKind::Int, 0);
    c.readWrite = [](TForm&, TRes& in) {
        TDList list(nullptr);
        list.LoadFromRes(in);
        TRes out;
        list.SaveToRes(out);
        return out.Memory();
    };
    return c;
}

// The bar lays its buttons out after reading (its size and theirs) and sets its border to
// 0; commands keep their parentheses, and the count names every slot.
RoundTripCase navigatorCase()
{
    RoundTripCase c{&record_schema::Navigator(),
                    {noAlign(10),
                     {5,
                      [](TRes& res) {
                          for (int i = 0; i < TNav::kSlots; ++i)
                              res.WriteString(5, QStringLiteral("call Slot%1()").arg(i));
                      }},
                     {17, value(17, ValueKind::Byte, 0)},
                     {19, value(19, ValueKind::Int, TNav::kSlots)}},
                    {1, 2, 3, 4, 41, 42},
                    [](TForm& form, TRes& in) { return throughElement<TNav>(form, in); },
                    TNav::kSlots};
    fontSize(c.special, 22);
    return c;
}

TEST(ElementRecordRoundTrip, EveryWrittenTagOfEveryRecordKindReadsBackToTheSameItems)
{
    namespace rs = record_schema;
    const RoundTripCase cases[] = {
        withFont({&rs::Label(), {}, {}, [](TForm& f, TRes& in) { return throughElement<TLabel1>(f, in); }}, 12),
        {&rs::ProgressBar(), {}, {}, [](TForm& f, TRes& in) { return throughElement<TProgBar1>(f, in); }},
        {&rs::ProgressMemo(), {}, {}, [](TForm& f, TRes& in) { return throughElement<TProgMemo1>(f, in); }},
        {&rs::Notes(), {noAlign(5)}, {}, [](TForm& f, TRes& in) { return throughElement<TNoteFrame>(f, in); }},
        {&rs::ToolBar(), {noAlign(1)}, {}, [](TForm& f, TRes& in) { return throughElement<TToolBar1>(f, in); }},
        {&rs::Splitter(), {noAlign(1)}, {}, [](TForm& f, TRes& in) { return throughElement<TSplitter1>(f, in); }},
        {&rs::MediaPlayer(), {}, {}, [](TForm& f, TRes& in) { return throughElement<TMediaPlayer1>(f, in); }},
        // An empty page opens without the application's folders.
        {&rs::Browser(),
         {noAlign(6), {7, [](TRes& res) { res.WriteString(7, QStringLiteral("about:blank")); }}},
         {},
         [](TForm& f, TRes& in) { return throughElement<TBrowseFrame>(f, in); }},
        // A class that is none of the three makes no inner control, so it has no properties
        // to store (ElementRecord.ValuesSurviveTheRoundTrip reads them into one).
        {&rs::Component(),
         {{7, kWrittenWithAnother}, {8, kWrittenWithAnother}},
         {},
         [](TForm& f, TRes& in) { return throughElement<TZComponent>(f, in); }},
        navigatorCase(),
        listCase(),
    };
    for (const RoundTripCase& c : cases) {
        SCOPED_TRACE(c.schema->word.toStdString());
        const QByteArray record = recordOf(c);
        TRes in(record);
        ASSERT_EQ(in.ReadKindWord(), c.schema->kind);
        TForm form(nullptr);
        EXPECT_EQ(compared(RecordItems(c.readWrite(form, in)), c.normalised),
                  compared(RecordItems(record), c.normalised));
    }
}

}  // namespace
}  // namespace zentra::test
