// Every record kind the form runtime reads and writes, tag by tag: a record holding each
// tag its schema lets the writer write, every one with a value other than the element's
// default, is read and written back to the same bytes. The records are made from the
// schemas, so a tag the schema gains is covered at once and a tag whose binding drops or
// reorders its value fails here.

#include "forms/command_button.h"
#include "forms/data_panel.h"
#include "forms/dform.h"
#include "forms/dpanel.h"
#include "forms/edit_field.h"
#include "forms/form_file.h"
#include "forms/shape.h"
#include "storage/resources/res_stream.h"
#include "storage/schema/form_record_schema.h"
#include "tests/forms/form_fixture.h"
#include "tests/forms/record_items.h"

#include <functional>
#include <map>
#include <set>

namespace zentra::test {
namespace {

using RecordWriter = std::function<void(TRes&)>;

struct RoundTripCase {
    const RecordSchema* schema;
    // Tags whose value must be one the element keeps as it is (a valid choice, a value
    // two tags share), or that stand for several records.
    std::map<quint16, RecordWriter> special;
    // Tags the index names that no element member stands for: read over, never written.
    std::set<quint16> unbound;
    // Reads the record (after its kind word) into a fresh element and writes it back whole.
    std::function<QByteArray(TDForm& host, TRes& in)> readWrite;
};

template <class T, typename... A>
QByteArray throughElement(TDForm& host, TRes& in, A... args)
{
    auto* element = new T(&host, args...);
    element->LoadFromRes(in);
    TRes out;
    element->SaveToRes(out);
    return out.Memory();
}

// The record of `c`, from its kind word through its end tag.
QByteArray recordOf(const RoundTripCase& c)
{
    TRes res;
    res.WriteKindWord(c.schema->kind);
    for (const RecordField& field : c.schema->fields) {
        if (field.Has(record_flag::ReadOnly) || c.unbound.count(field.tag))
            continue;
        if (const auto special = c.special.find(field.tag); special != c.special.end()) {
            if (special->second)
                special->second(res);
        } else {
            WriteDistinct(res, field, field.Has(record_flag::Repeated) ? 2 : 1);
        }
    }
    res.WriteEndTag();
    return res.Memory();
}

RecordWriter recordValue(quint16 tag, int v, ValueKind kind = ValueKind::Int)
{
    return [=](TRes& res) { WriteTagValue(res, tag, kind, v); };
}

// A font's size and height are one measure (height = -size * 96 / 72): 12 points, -16
// pixels, from the font block's size tag.
void fontSize(std::map<quint16, RecordWriter>& special, quint16 sizeTag)
{
    special[sizeTag] = recordValue(sizeTag, 12);
    special[quint16(sizeTag + 1)] = recordValue(quint16(sizeTag + 1), -16);
}

RoundTripCase withFont(RoundTripCase c, quint16 sizeTag)
{
    fontSize(c.special, sizeTag);
    return c;
}

const RecordWriter kWrittenWithAnother;  // a tag another tag's records carry

using FormRecordRoundTrip = FormFixture;

TEST_F(FormRecordRoundTrip, EveryWrittenTagOfEveryRecordKindReadsBackToTheSameBytes)
{
    const RoundTripCase cases[] = {
        {&record_schema::Form(),
         {},
         {},
         [](TDForm& host, TRes& in) {
             TDForm form(nullptr, host.Runtime());
             form.SetMode(TTask::ptEdit);
             ReadFormStream(form, in);
             TRes out;
             WriteFormStream(form, out, false);
             return out.Memory().mid(1);  // after the version byte, as the record was made
         }},
        // A child group keeps its stored link; a link relation names one of the schema.
        {&record_schema::DataGroup(),
         {{5, recordValue(5, -1)}},
         {},
         [](TDForm& host, TRes& in) {
             auto* group = new TDataPanel(&host, host, -1);
             group->LoadFromRes(in);
             TRes out;
             group->SaveToRes(out);
             return out.Memory();
         }},
        // The horizontal scroll bar is a flag.
        withFont({&record_schema::Panel(),
                  {{1, recordValue(1, int(alNone), ValueKind::Byte)}, {18, recordValue(18, 1)}},
                  {},
                  [](TDForm& host, TRes& in) { return throughElement<TDPanel>(host, in); }},
                 9),
        // Tags 24 and 49 both hold the border width; the selection format is a count and
        // then a name and a width per column.
        {&record_schema::EditField(),
         {{21, recordValue(21, 2)},
          {24, recordValue(24, 1)},
          {36, [](TRes& res) { res.WriteString(36, QStringLiteral("#,##0.00")); }},
          {50,
           [](TRes& res) {
               res.WriteInt(50, 2);
               res.WriteString(51, QStringLiteral("CODE"));
               res.WriteInt(52, 20);
               res.WriteString(51, QStringLiteral("NAME"));
               res.WriteInt(52, 80);
           }},
          {51, kWrittenWithAnother},
          {52, kWrittenWithAnother}},
         {7},
         [](TDForm& host, TRes& in) {
             auto* field = new TEdit1(&host);
             EXPECT_TRUE(field->LoadFromRes(in));
             TRes out;
             field->SaveToRes(out);
             return out.Memory();
         }},
        withFont({&record_schema::Shape(),
                  {{27, recordValue(27, int(alNone), ValueKind::Byte)}},
                  {},
                  [](TDForm& host, TRes& in) { return throughElement<TShape1>(host, in); }},
                 14),
        withFont({&record_schema::CommandButton(),
                  {},
                  {},
                  [](TDForm& host, TRes& in) { return throughElement<TCommandBtn>(host, in); }},
                 10),
    };
    TDForm host(nullptr, runtime.get());
    for (const RoundTripCase& c : cases) {
        SCOPED_TRACE(c.schema->word.toStdString());
        const QByteArray record = recordOf(c);
        // A form file begins with its version byte; an element's record is read from
        // after its kind word.
        const bool form = c.schema->kind == form_kind::Form;
        TRes in(form ? QByteArray(1, char(kFormFileVersion)) + record : record);
        if (!form) {
            ASSERT_EQ(in.ReadKindWord(), c.schema->kind);
        }
        EXPECT_EQ(RecordItems(c.readWrite(host, in)), RecordItems(record));
    }
}

}  // namespace
}  // namespace zentra::test
