// The list's form-file record (kind 10010). One table drives the writer and the reader:
// each line is a setting or a per-column value with its tag and encoding, in the order
// the writer puts them. A per-column line is written as tag 6 with the column count and
// then one value per column; the reader keeps one column position that tag 6 resets and
// each per-column value advances.

#include "controls/dlist.h"

#include "controls/list_grid.h"
#include "forms/form_elements.h"
#include "forms/record_tags.h"
#include "storage/res_reader.h"
#include "storage/res_stream.h"

#include <functional>

namespace zentra {

namespace {

struct ListTag {
    quint16 tag;
    ValueKind enc;
    bool perColumn;
    std::function<QVariant(const TDList&, int column)> get;
    std::function<void(TDList&, int column, const QVariant&)> set;
};

template <class T>
ListTag setting(quint16 tag, ValueKind enc, T TListDescription::*member)
{
    return {tag, enc, false, [member](const TDList& l, int) { return QVariant::fromValue(l.Desc.*member); },
            [member](TDList& l, int, const QVariant& v) { l.Desc.*member = v.value<T>(); }};
}

template <class T>
ListTag column(quint16 tag, ValueKind enc, T TListColumn::*member)
{
    return {tag, enc, true,
            [member](const TDList& l, int c) { return QVariant::fromValue(l.Desc.Columns[size_t(c)].*member); },
            [member](TDList& l, int c, const QVariant& v) { l.Desc.Columns[size_t(c)].*member = v.value<T>(); }};
}

// The geometry tags are written from the grid (when there is one) and read into the list.
ListTag geometry(quint16 tag, int which)
{
    return {tag, ValueKind::Int, false,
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
        setting(1, ValueKind::Byte, &TListDescription::SearchFields),
        setting(2, ValueKind::Byte, &TListDescription::ShowCaptions),
        setting(3, ValueKind::Byte, &TListDescription::VerticalScroll),
        setting(4, ValueKind::Byte, &TListDescription::HorizontalScroll),
        column(8, ValueKind::Str, &TListColumn::Caption),
        column(9, ValueKind::Int, &TListColumn::Width),
        column(10, ValueKind::Int, &TListColumn::TableIndex),
        column(11, ValueKind::Long, &TListColumn::Color),
        setting(19, ValueKind::Long, &TListDescription::ListColor),
        column(20, ValueKind::Str, &TListColumn::EditForm),
        column(21, ValueKind::Str, &TListColumn::Function),
        setting(22, ValueKind::Int, &TListDescription::KeptValue),
        column(24, ValueKind::Int, &TListColumn::Decimals),
        column(25, ValueKind::Str, &TListColumn::LookupList),
        setting(26, ValueKind::Int, &TListDescription::RowHeight),
        column(28, ValueKind::Str, &TListColumn::DataField),
        column(29, ValueKind::Str, &TListColumn::Table),
        column(30, ValueKind::Str, &TListColumn::Format),
        column(31, ValueKind::Int, &TListColumn::Group),
        column(32, ValueKind::Byte, &TListColumn::Alignment),
        geometry(40, 0),
        geometry(41, 1),
        geometry(42, 2),
        geometry(43, 3),
        setting(44, ValueKind::Byte, &TListDescription::ListAlign),
        setting(45, ValueKind::Int, &TListDescription::TitleHeight),
        setting(46, ValueKind::Byte, &TListDescription::UseLines),
        setting(47, ValueKind::Byte, &TListDescription::WrapText),
        setting(48, ValueKind::Byte, &TListDescription::GroupLines),
        setting(51, ValueKind::Byte, &TListDescription::CellSelect),
        setting(52, ValueKind::Int, &TListDescription::StretchPercent),
        setting(53, ValueKind::Int, &TListDescription::UniformColWidth),
        setting(54, ValueKind::Int, &TListDescription::FixedRowCount),
        setting(55, ValueKind::Byte, &TListDescription::GroupBox),
        {100, ValueKind::Str, false, [](const TDList& l, int) { return QVariant(l.Name()); },
         [](TDList& l, int, const QVariant& v) { l.SetName(v.toString()); }},
    };
    return tags;
}

constexpr quint16 kColumnCountTag = 6;
// A stored column count above this is a damaged record, not a list.
constexpr qint32 kMaxColumns = 1000;

}  // namespace

void TDList::SaveToRes(TRes& res) const
{
    res.WriteKindWord(form_kind::DataList);
    for (const ListTag& t : listTags()) {
        if (!t.perColumn) {
            WriteTagValue(res, t.tag, t.enc, t.get(*this, 0));
            continue;
        }
        res.WriteInt(kColumnCountTag, ColCount());
        for (int c = 0; c < ColCount(); ++c)
            WriteTagValue(res, t.tag, t.enc, t.get(*this, c));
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
            Desc.Columns.resize(size_t(count));
            position = 0;
        } else {
            const ListTag* known = nullptr;
            for (const ListTag& t : listTags())
                if (t.tag == tag)
                    known = &t;
            if (!known)
                return false;
            const QVariant value = ReadTagValue(res, known->enc, size);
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
    if (Desc.GroupBox == 0)
        Desc.CaptionHeight = 0;
    for (TListColumn& c : Desc.Columns) {
        if (c.Width == 0)
            c.Width = 5;
        if (Desc.UniformColWidth > 0)
            c.Width = Desc.UniformColWidth;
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
    return Desc.Columns == other.Desc.Columns;
}

}  // namespace zentra
