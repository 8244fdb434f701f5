// The list's form-file record (kind 10010), through its schema
// (storage/schema/form_record_schema.h): the schema gives each tag's value kind and the order the
// writer puts them in, this table what each stands for. A per-column tag (repeated in the
// schema) is written as tag 6 with the column count and then one value per column; the
// reader keeps one column position that tag 6 resets and each per-column value advances.

#include "controls/dlist.h"

#include "controls/list_grid.h"
#include "forms/form_elements.h"
#include "forms/record_tags.h"
#include "storage/resources/res_reader.h"
#include "storage/resources/res_stream.h"

#include <functional>
#include <stdexcept>
#include <vector>

namespace zentra {

namespace {

struct ListTag {
    quint16 tag;
    std::function<QVariant(const TDList&, int column)> get;
    std::function<void(TDList&, int column, const QVariant&)> set;
};

template <class T>
ListTag setting(quint16 tag, T TListDescription::*member)
{
    return {tag, [member](const TDList& l, int) { return QVariant::fromValue(l.Desc.*member); },
            [member](TDList& l, int, const QVariant& v) { l.Desc.*member = v.value<T>(); }};
}

template <class T>
ListTag column(quint16 tag, T TListColumn::*member)
{
    return {tag, [member](const TDList& l, int c) { return QVariant::fromValue(l.Desc.Columns[size_t(c)].*member); },
            [member](TDList& l, int c, const QVariant& v) { l.Desc.Columns[size_t(c)].*member = v.value<T>(); }};
}

// The geometry tags are written from the grid (when there is one) and read into the list.
ListTag geometry(quint16 tag, int which)
{
    return {tag,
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

// A bound tag with its schema row.
struct BoundListTag {
    const ListTag* bound = nullptr;
    const RecordField* field = nullptr;
    bool perColumn() const { return field->Has(record_flag::Repeated); }
};

const std::vector<ListTag>& listTags()
{
    static const std::vector<ListTag> tags = {
        setting(1, &TListDescription::SearchFields),
        setting(2, &TListDescription::ShowCaptions),
        setting(3, &TListDescription::VerticalScroll),
        setting(4, &TListDescription::HorizontalScroll),
        column(8, &TListColumn::Caption),
        column(9, &TListColumn::Width),
        column(10, &TListColumn::TableIndex),
        column(11, &TListColumn::Color),
        setting(19, &TListDescription::ListColor),
        column(20, &TListColumn::EditForm),
        column(21, &TListColumn::Function),
        setting(22, &TListDescription::KeptValue),
        column(24, &TListColumn::Decimals),
        column(25, &TListColumn::LookupList),
        setting(26, &TListDescription::RowHeight),
        column(28, &TListColumn::DataField),
        column(29, &TListColumn::Table),
        column(30, &TListColumn::Format),
        column(31, &TListColumn::Group),
        column(32, &TListColumn::Alignment),
        geometry(40, 0),
        geometry(41, 1),
        geometry(42, 2),
        geometry(43, 3),
        setting(44, &TListDescription::ListAlign),
        setting(45, &TListDescription::TitleHeight),
        setting(46, &TListDescription::UseLines),
        setting(47, &TListDescription::WrapText),
        setting(48, &TListDescription::GroupLines),
        setting(51, &TListDescription::CellSelect),
        setting(52, &TListDescription::StretchPercent),
        setting(53, &TListDescription::UniformColWidth),
        setting(54, &TListDescription::FixedRowCount),
        setting(55, &TListDescription::GroupBox),
        {100, [](const TDList& l, int) { return QVariant(l.Name()); },
         [](TDList& l, int, const QVariant& v) { l.SetName(v.toString()); }},
    };
    return tags;
}

// The table in the schema's order, each tag with its row; a tag the schema lacks raises
// std::logic_error on first use, so the table cannot drift from the schema.
const std::vector<BoundListTag>& boundTags()
{
    static const std::vector<BoundListTag> bound = [] {
        const RecordSchema& schema = record_schema::DataList();
        std::vector<BoundListTag> inOrder;
        for (const ListTag& t : listTags())
            if (!schema.Find(t.tag))
                throw std::logic_error(QStringLiteral("The list's record has no tag %1").arg(t.tag).toStdString());
        for (const RecordField& field : schema.fields)
            for (const ListTag& t : listTags())
                if (t.tag == field.tag)
                    inOrder.push_back({&t, &field});
        return inOrder;
    }();
    return bound;
}

constexpr quint16 kColumnCountTag = 6;

const RecordField& columnCount()
{
    return *record_schema::DataList().Find(kColumnCountTag);
}

// The bound tag of each tag number, looked up by index: a list's record holds a value per
// tag and column, nearly two hundred for a list of twelve columns.
const BoundListTag* findTag(quint16 tag)
{
    static const std::vector<const BoundListTag*> byTag = [] {
        std::vector<const BoundListTag*> table;
        for (const BoundListTag& t : boundTags()) {
            if (t.field->tag >= table.size())
                table.resize(size_t(t.field->tag) + 1, nullptr);
            if (!table[t.field->tag])
                table[t.field->tag] = &t;
        }
        return table;
    }();
    return tag < byTag.size() ? byTag[tag] : nullptr;
}

// A stored column count above this is a damaged record, not a list.
constexpr qint32 kMaxColumns = 1000;

}  // namespace

void TDList::SaveToRes(TRes& res) const
{
    res.WriteKindWord(form_kind::DataList);
    for (const BoundListTag& t : boundTags()) {
        if (!t.perColumn()) {
            WriteTagValue(res, t.field->tag, t.field->kind, t.bound->get(*this, 0));
            continue;
        }
        WriteTagValue(res, kColumnCountTag, columnCount().kind, ColCount());
        for (int c = 0; c < ColCount(); ++c)
            WriteTagValue(res, t.field->tag, t.field->kind, t.bound->get(*this, c));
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
            const qint32 count = ReadTagValue(res, columnCount().kind, size).toInt();
            if (count < 0 || count > kMaxColumns)
                return true;  // a damaged count leaves the columns as they are
            Desc.Columns.resize(size_t(count));
            position = 0;
        } else {
            const BoundListTag* known = findTag(tag);
            if (!known)
                return false;
            const QVariant value = ReadTagValue(res, known->field->kind, size);
            if (!known->perColumn()) {
                known->bound->set(*this, 0, value);
            } else if (position < ColCount()) {
                known->bound->set(*this, position++, value);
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
    for (const BoundListTag& t : boundTags())
        if (!t.perColumn() && t.bound->get(*this, 0) != t.bound->get(other, 0))
            return false;
    return Desc.Columns == other.Desc.Columns;
}

}  // namespace zentra
