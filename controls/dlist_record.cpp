// The list's form-file record (kind 10010). One table drives the writer and the reader:
// each line is a setting or a per-column value with its tag and encoding, in the order
// the writer puts them. A per-column line is written as tag 6 with the column count and
// then one value per column; the reader keeps one column position that tag 6 resets and
// each per-column value advances.

#include "controls/dlist.h"

#include "controls/list_grid.h"
#include "forms/form_elements.h"
#include "storage/res_reader.h"
#include "storage/res_stream.h"

#include <functional>

namespace zentra {

namespace {

enum class Enc { Byte, Int, Long, Text };

struct ListTag {
    quint16 tag;
    Enc enc;
    bool perColumn;
    std::function<QVariant(const TDList&, int column)> get;
    std::function<void(TDList&, int column, const QVariant&)> set;
};

template <class T>
ListTag setting(quint16 tag, Enc enc, T TDList::*member)
{
    return {tag, enc, false, [member](const TDList& l, int) { return QVariant::fromValue(l.*member); },
            [member](TDList& l, int, const QVariant& v) { l.*member = v.value<T>(); }};
}

template <class T>
ListTag column(quint16 tag, Enc enc, T TListColumn::*member)
{
    return {tag, enc, true,
            [member](const TDList& l, int c) { return QVariant::fromValue(l.Columns[size_t(c)].*member); },
            [member](TDList& l, int c, const QVariant& v) { l.Columns[size_t(c)].*member = v.value<T>(); }};
}

// The geometry tags are written from the grid (when there is one) and read into the list.
ListTag geometry(quint16 tag, int which)
{
    return {tag, Enc::Int, false,
            [which](const TDList& l, int) {
                const TControl* c = l.Grid() ? static_cast<const TControl*>(l.Grid()) : &l;
                const int values[] = {c->Top(), c->Left(), c->Width(), c->Height()};
                return QVariant(values[which]);
            },
            [which](TDList& l, int, const QVariant& v) {
                int top = l.Top(), left = l.Left(), width = l.Width(), height = l.Height();
                int* values[] = {&top, &left, &width, &height};
                *values[which] = v.toInt();
                l.SetBounds(left, top, width, height);
            }};
}

const std::vector<ListTag>& listTags()
{
    static const std::vector<ListTag> tags = {
        setting(1, Enc::Byte, &TDList::SearchFields),
        setting(2, Enc::Byte, &TDList::ShowCaptions),
        setting(3, Enc::Byte, &TDList::VerticalScroll),
        setting(4, Enc::Byte, &TDList::HorizontalScroll),
        column(8, Enc::Text, &TListColumn::Caption),
        column(9, Enc::Int, &TListColumn::Width),
        column(10, Enc::Int, &TListColumn::TableIndex),
        column(11, Enc::Long, &TListColumn::Color),
        setting(19, Enc::Long, &TDList::ListColor),
        column(20, Enc::Text, &TListColumn::EditForm),
        column(21, Enc::Text, &TListColumn::Function),
        setting(22, Enc::Int, &TDList::KeptValue),
        column(24, Enc::Int, &TListColumn::Decimals),
        column(25, Enc::Text, &TListColumn::LookupList),
        setting(26, Enc::Int, &TDList::RowHeight),
        column(28, Enc::Text, &TListColumn::DataField),
        column(29, Enc::Text, &TListColumn::Table),
        column(30, Enc::Text, &TListColumn::Format),
        column(31, Enc::Int, &TListColumn::Group),
        column(32, Enc::Byte, &TListColumn::Alignment),
        geometry(40, 0),
        geometry(41, 1),
        geometry(42, 2),
        geometry(43, 3),
        setting(44, Enc::Byte, &TDList::ListAlign),
        setting(45, Enc::Int, &TDList::TitleHeight),
        setting(46, Enc::Byte, &TDList::UseLines),
        setting(47, Enc::Byte, &TDList::WrapText),
        setting(48, Enc::Byte, &TDList::GroupLines),
        setting(51, Enc::Byte, &TDList::CellSelect),
        setting(52, Enc::Int, &TDList::StretchPercent),
        setting(53, Enc::Int, &TDList::UniformColWidth),
        setting(54, Enc::Int, &TDList::FixedRowCount),
        setting(55, Enc::Byte, &TDList::GroupBox),
        {100, Enc::Text, false, [](const TDList& l, int) { return QVariant(l.Name()); },
         [](TDList& l, int, const QVariant& v) { l.SetName(v.toString()); }},
    };
    return tags;
}

constexpr quint16 kColumnCountTag = 6;
// A stored column count above this is a damaged record, not a list.
constexpr qint32 kMaxColumns = 1000;

void writeValue(TRes& res, quint16 tag, Enc enc, const QVariant& v)
{
    switch (enc) {
    case Enc::Byte: res.WriteByte(tag, quint8(v.toUInt())); break;
    case Enc::Int: res.WriteInt(tag, v.toInt()); break;
    case Enc::Long: res.WriteLongint(tag, v.toInt()); break;
    case Enc::Text: res.WriteString(tag, v.toString()); break;
    }
}

QVariant readValue(TRes& res, Enc enc, qint32 size)
{
    switch (enc) {
    case Enc::Byte: return QVariant::fromValue(res.ReadByte());
    case Enc::Int: return QVariant::fromValue(res.ReadInt());
    case Enc::Long: return QVariant::fromValue(res.ReadLongint());
    case Enc::Text: return res.ReadString(size);
    }
    return {};
}

}  // namespace

void TDList::SaveToRes(TRes& res) const
{
    res.WriteKindWord(form_kind::DataList);
    for (const ListTag& t : listTags()) {
        if (!t.perColumn) {
            writeValue(res, t.tag, t.enc, t.get(*this, 0));
            continue;
        }
        res.WriteInt(kColumnCountTag, ColCount());
        for (int c = 0; c < ColCount(); ++c)
            writeValue(res, t.tag, t.enc, t.get(*this, c));
    }
    res.WriteEndTag();
}

void TDList::LoadFromRes(TRes& res)
{
    int position = 0;
    ResItemHandlers handlers;
    handlers.record = [&](quint16 tag, qint32 size) {
        const qint64 start = res.Position();
        if (size < 0)
            throw EReadError();
        if (tag == kColumnCountTag) {
            const qint32 count = res.ReadInt();
            if (count < 0 || count > kMaxColumns)
                return true;  // a damaged count leaves the columns as they are
            Columns.resize(size_t(count));
            position = 0;
        } else {
            const ListTag* known = nullptr;
            for (const ListTag& t : listTags())
                if (t.tag == tag)
                    known = &t;
            if (!known)
                return false;
            const QVariant value = readValue(res, known->enc, size);
            if (!known->perColumn) {
                known->set(*this, 0, value);
            } else if (position < ColCount()) {
                known->set(*this, position++, value);
            }
        }
        // Whatever the value's encoding, the next item starts where its size says.
        res.SetPosition(start + size);
        return true;
    };
    ReadResObject(res, handlers);
    if (GroupBox == 0)
        CaptionHeight = 0;
    for (TListColumn& c : Columns) {
        if (c.Width == 0)
            c.Width = 5;
        if (UniformColWidth > 0)
            c.Width = UniformColWidth;
    }
}

bool TListColumn::operator==(const TListColumn& o) const
{
    return Caption == o.Caption && Width == o.Width && TableIndex == o.TableIndex && Color == o.Color
           && EditForm == o.EditForm && Function == o.Function && Decimals == o.Decimals && LookupList == o.LookupList
           && DataField == o.DataField && Table == o.Table && Format == o.Format && Group == o.Group
           && Alignment == o.Alignment;
}

bool TDList::SameSettings(const TDList& other) const
{
    for (const ListTag& t : listTags())
        if (!t.perColumn && t.get(*this, 0) != t.get(other, 0))
            return false;
    return Columns == other.Columns;
}

}  // namespace zentra
