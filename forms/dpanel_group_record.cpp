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
#include "storage/res_reader.h"
#include "storage/res_stream.h"

namespace zentra {

namespace {

enum class Kind { Byte, Int, Text };

// The group's tags of the old record and the data-group tags they stand for.
struct GroupTag {
    quint16 old;
    quint16 tag;
    Kind kind;
};
constexpr GroupTag kGroupTags[] = {
    {12, 1, Kind::Text}, {13, 2, Kind::Text}, {16, 3, Kind::Byte}, {18, 4, Kind::Byte},
    {19, 5, Kind::Int},  {29, 6, Kind::Text}, {30, 7, Kind::Text}, {34, 8, Kind::Int},
    {37, 9, Kind::Int},  {46, 10, Kind::Text}, {47, 11, Kind::Text},
};

TBevelCut bevelOf(int v)
{
    return v >= bvNone && v <= bvSpace ? TBevelCut(v) : bvNone;
}

}  // namespace

void TDPanel::LoadGroupRecord(TRes& res, const QString& linkExpression, const QStringList& params)
{
    TDForm* form = Form();
    TRes groupRecord;
    Font()->SetStyle(0);
    ReadResObject(
        res, ResItemHandlers{
                 [&](quint16 tag, qint32 size) {
                     for (const GroupTag& g : kGroupTags) {
                         if (g.old != tag)
                             continue;
                         switch (g.kind) {
                         case Kind::Byte: groupRecord.WriteByte(g.tag, res.ReadByte()); break;
                         case Kind::Int: groupRecord.WriteInt(g.tag, res.ReadInt()); break;
                         case Kind::Text: groupRecord.WriteString(g.tag, res.ReadString(size)); break;
                         }
                         return true;
                     }
                     switch (tag) {
                     case 1: SetAlign(TAlign(std::min<int>(res.ReadByte(), alClient))); return true;
                     case 2: SetTop(res.ReadInt()); return true;
                     case 3: SetLeft(res.ReadInt()); return true;
                     case 4: SetWidth(res.ReadInt()); return true;
                     case 5: SetHeight(res.ReadInt()); return true;
                     case 20: TabNumber = res.ReadInt(); return true;
                     case 21: {
                         const QString name = res.ReadString(size);
                         if (name != u"System")
                             Font()->SetName(name);
                         return true;
                     }
                     case 22: Font()->SetColor(TColor(res.ReadLongint())); return true;
                     case 23: Font()->SetSize(res.ReadInt()); return true;
                     case 24: Font()->SetHeight(res.ReadInt()); return true;
                     case 25:
                     case 26:
                     case 27:
                     case 28:
                         if (res.ReadByte() != 0)
                             Font()->SetStyle(Font()->Style() | FontStyle(TFontStyle(tag - 25)));
                         return true;
                     case 31: SetColor(TColor(res.ReadLongint())); return true;
                     case 32: Title = res.ReadString(size); return true;
                     case 33: VertScrolling = res.ReadInt(); return true;
                     case 35: HorzScrolling = res.ReadInt(); return true;
                     case 36: PictureFile = res.ReadString(size); return true;
                     case 40: SetBevelInner(bevelOf(res.ReadByte())); return true;
                     case 41: SetBevelOuter(bevelOf(res.ReadByte())); return true;
                     case 42: SetBevelWidth(std::max(1, int(res.ReadInt()))); return true;
                     case 43: SetBorderWidth(res.ReadByte()); return true;
                     case 44: PrintPercent = res.ReadInt(); return true;
                     default: return false;
                     }
                 },
                 [&](quint16 kind) {
                     if (!form || !Group)
                         return false;
                     if (kind == form_kind::OldGroup) {
                         // A nested group: its own panel inside this one, a child of this group.
                         Group->SetOpenArguments(params);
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
                         nested->LoadGroupRecord(res, linkExpression, params);
                         return true;
                     }
                     const FormElementKinds::Entry* entry =
                         form->Runtime() ? form->Runtime()->Elements.Find(kind) : nullptr;
                     if (!entry || kind != form_kind::EditField)
                         return false;
                     Group->SetOpenArguments(params);
                     TControl* element = entry->create(this);
                     element->SetVisible(false);
                     element->SetParent(this);
                     entry->load(*element, res);
                     if (auto* field = dynamic_cast<TEdit1*>(element))
                         field->Source().Group = Group;
                     return true;
                 }});
    groupRecord.WriteEndTag();
    if (Group) {
        TRes settings(groupRecord.Memory());
        Group->LoadFromRes(settings, linkExpression, params);
        DataGroupName = Group->Table;
    }
    SetEnabled(TabNumber != -1);
    Font()->SetPitch(fpFixed);
}

}  // namespace zentra
