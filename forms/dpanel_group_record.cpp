// The old group record (kind 10001): one record that carries a form panel and its data
// group together, as older form files keep them. The panel's tags are applied here; the
// group's are handed to the group's own reader as the data-group record they stand for,
// so both kinds of record follow the same rules. Nothing writes this kind: a form read
// from it is written back with separate group and panel records.

#include "forms/data_panel.h"
#include "forms/dform.h"
#include "forms/dpanel.h"
#include "forms/edit_field.h"
#include "forms/field_source.h"
#include "forms/form_runtime.h"
#include "forms/record_tags.h"

namespace zentra {

namespace {

// What reading the old record fills: the panel itself, and the data-group record its
// group's tags are copied into.
struct OldGroupReading {
    TDPanel& panel;
    TRes groupRecord;
};
using R = OldGroupReading;

// A tag of the group, copied as the data-group record's tag `tag`.
RecordTag<R> groupTag(quint16 old, quint16 tag)
{
    const ValueKind kind = record_schema::DataGroup().Find(tag)->kind;
    return {old, nullptr, [tag, kind](R& r, const QVariant& v, int) { WriteTagValue(r.groupRecord, tag, kind, v); }};
}

template <typename Set>
RecordTag<R> panelTag(quint16 tag, Set set)
{
    return {tag, nullptr, [set](R& r, const QVariant& v, int) { set(r.panel, v); }};
}

RecordTag<R> styleTag(quint16 tag, TFontStyle bit)
{
    return panelTag(tag, [bit](TDPanel& p, const QVariant& v) {
        if (v.toInt() != 0)
            p.Font()->SetStyle(p.Font()->Style() | FontStyle(bit));
    });
}

TBevelCut bevelOf(int v)
{
    return v >= bvNone && v <= bvSpace ? TBevelCut(v) : bvNone;
}

const RecordBinding<R>& oldGroupRecord()
{
    using P = TDPanel;
    using V = const QVariant&;
    static const RecordBinding<R> binding(
        record_schema::OldGroup(),
        {
            panelTag(1, [](P& p, V v) { p.SetAlign(TAlign(std::min(v.toInt(), int(alClient)))); }),
            panelTag(2, [](P& p, V v) { p.SetTop(v.toInt()); }),
            panelTag(3, [](P& p, V v) { p.SetLeft(v.toInt()); }),
            panelTag(4, [](P& p, V v) { p.SetWidth(v.toInt()); }),
            panelTag(5, [](P& p, V v) { p.SetHeight(v.toInt()); }),
            groupTag(12, 1),
            groupTag(13, 2),
            groupTag(16, 3),
            groupTag(18, 4),
            groupTag(19, 5),
            panelTag(20, [](P& p, V v) { p.TabNumber = v.toInt(); }),
            panelTag(21,
                     [](P& p, V v) {
                         if (v.toString() != u"System")
                             p.Font()->SetName(v.toString());
                     }),
            panelTag(22, [](P& p, V v) { p.Font()->SetColor(TColor(v.toInt())); }),
            panelTag(23, [](P& p, V v) { p.Font()->SetSize(v.toInt()); }),
            panelTag(24, [](P& p, V v) { p.Font()->SetHeight(v.toInt()); }),
            styleTag(25, fsBold),
            styleTag(26, fsItalic),
            styleTag(27, fsUnderline),
            styleTag(28, fsStrikeOut),
            groupTag(29, 6),
            groupTag(30, 7),
            panelTag(31, [](P& p, V v) { p.SetColor(TColor(v.toInt())); }),
            panelTag(32, [](P& p, V v) { p.Title = v.toString(); }),
            panelTag(33, [](P& p, V v) { p.VertScrolling = v.toInt(); }),
            groupTag(34, 8),
            panelTag(35, [](P& p, V v) { p.HorzScrolling = v.toInt(); }),
            panelTag(36, [](P& p, V v) { p.PictureFile = v.toString(); }),
            groupTag(37, 9),
            panelTag(40, [](P& p, V v) { p.SetBevelInner(bevelOf(v.toInt())); }),
            panelTag(41, [](P& p, V v) { p.SetBevelOuter(bevelOf(v.toInt())); }),
            panelTag(42, [](P& p, V v) { p.SetBevelWidth(std::max(1, v.toInt())); }),
            panelTag(43, [](P& p, V v) { p.SetBorderWidth(v.toInt()); }),
            panelTag(44, [](P& p, V v) { p.PrintPercent = v.toInt(); }),
            groupTag(46, 10),
            groupTag(47, 11),
        });
    return binding;
}

}  // namespace

void TDPanel::LoadGroupRecord(TRes& res)
{
    TDForm* form = Form();
    Font()->SetStyle(0);
    OldGroupReading reading{*this, TRes()};
    oldGroupRecord().Read(res, reading, [&](quint16 kind) {
        if (!form || !Group)
            return false;
        if (kind == form_kind::OldGroup) {
            // A nested group: its own panel inside this one, a child of this group.
            auto* child = new TDataPanel(form, *form, -1);
            child->SetParent(Group);
            child->SetVisible(false);
            Group->AddChild(child);
            auto* nested = new TDPanel(form);
            nested->SetVisible(false);
            nested->SetParent(this);
            nested->Group = child;
            child->SetView(nested);
            // The nested record's own settings decide how it shows: a child
            // group that has a list (tag 37) shows its rows as a grid.
            child->DisplayType = 0;
            child->ChangePrompt = 0;
            nested->LoadGroupRecord(res);
            return true;
        }
        const FormElementKinds::Entry* entry = form->Runtime() ? form->Runtime()->Elements.Find(kind) : nullptr;
        if (!entry || kind != form_kind::EditField)
            return false;
        TControl* element = entry->create(this);
        element->SetVisible(false);
        element->SetParent(this);
        entry->load(*element, res);
        if (auto* field = dynamic_cast<TEdit1*>(element))
            field->Source().Group = Group;
        return true;
    });
    reading.groupRecord.WriteEndTag();
    if (Group) {
        TRes settings(reading.groupRecord.Memory());
        Group->LoadFromRes(settings);
        DataGroupName = Group->Table;
    }
    SetEnabled(TabNumber != -1);
    Font()->SetPitch(fpFixed);
}

}  // namespace zentra
