#include "forms/dpanel.h"

#include "core/appl.h"
#include "forms/data_panel.h"
#include "forms/dform.h"
#include "forms/edit_field.h"
#include "forms/field_source.h"
#include "forms/form_runtime.h"
#include "platform/base/exception.h"
#include "platform/base/log_sink.h"
#include "storage/res_reader.h"
#include "storage/res_stream.h"

#include <array>
#include <functional>

namespace zentra {

namespace {

enum class ValueKind { Byte, Int, Long, Text };

// One tag of the panel record: its value kind and how the panel gives and takes it. The
// table drives the reader and the writer, which writes the tags in this order.
struct PanelTag {
    quint16 tag;
    ValueKind kind;
    std::function<qint64(const TDPanel&)> get;
    std::function<void(TDPanel&, qint64)> set;
    std::function<QString(const TDPanel&)> getText;
    std::function<void(TDPanel&, const QString&)> setText;
};

void setStyle(TDPanel& p, TFontStyle style, qint64 on)
{
    if (on != 0)
        p.Font()->SetStyle(p.Font()->Style() | FontStyle(style));
}

qint64 hasStyle(const TDPanel& p, TFontStyle style)
{
    return (p.Font()->Style() & FontStyle(style)) != 0 ? 1 : 0;
}

TBevelCut bevel(qint64 v)
{
    return v >= bvNone && v <= bvSpace ? TBevelCut(v) : bvNone;
}

PanelTag num(quint16 tag, ValueKind kind, std::function<qint64(const TDPanel&)> get,
             std::function<void(TDPanel&, qint64)> set)
{
    return PanelTag{tag, kind, std::move(get), std::move(set), {}, {}};
}

PanelTag text(quint16 tag, std::function<QString(const TDPanel&)> get, std::function<void(TDPanel&, const QString&)> set)
{
    return PanelTag{tag, ValueKind::Text, {}, {}, std::move(get), std::move(set)};
}

const std::vector<PanelTag>& PanelTags()
{
    static const std::vector<PanelTag> tags = {
        num(1, ValueKind::Byte, [](const TDPanel& p) { return qint64(p.Align()); },
            [](TDPanel& p, qint64 v) { p.SetAlign(v >= alNone && v <= alClient ? TAlign(v) : alNone); }),
        num(2, ValueKind::Int, [](const TDPanel& p) { return p.Top(); }, [](TDPanel& p, qint64 v) { p.SetTop(int(v)); }),
        num(3, ValueKind::Int, [](const TDPanel& p) { return p.Left(); }, [](TDPanel& p, qint64 v) { p.SetLeft(int(v)); }),
        num(4, ValueKind::Int, [](const TDPanel& p) { return p.Width(); },
            [](TDPanel& p, qint64 v) { p.SetWidth(int(v)); }),
        num(5, ValueKind::Int, [](const TDPanel& p) { return p.Height(); },
            [](TDPanel& p, qint64 v) { p.SetHeight(int(v)); }),
        num(6, ValueKind::Int, [](const TDPanel& p) { return p.TabNumber; },
            [](TDPanel& p, qint64 v) { p.TabNumber = qint32(v); }),
        // "System" stands for the application's form font, the panel's default.
        text(7, [](const TDPanel& p) { return p.Font()->Name(); },
             [](TDPanel& p, const QString& name) {
                 if (name != u"System")
                     p.Font()->SetName(name);
             }),
        num(8, ValueKind::Long, [](const TDPanel& p) { return qint64(p.Font()->Color()); },
            [](TDPanel& p, qint64 v) { p.Font()->SetColor(TColor(v)); }),
        num(9, ValueKind::Int, [](const TDPanel& p) { return p.Font()->Size(); },
            [](TDPanel& p, qint64 v) { p.Font()->SetSize(int(v)); }),
        num(10, ValueKind::Int, [](const TDPanel& p) { return p.Font()->Height(); },
            [](TDPanel& p, qint64 v) { p.Font()->SetHeight(int(v)); }),
        num(11, ValueKind::Byte, [](const TDPanel& p) { return hasStyle(p, fsBold); },
            [](TDPanel& p, qint64 v) { setStyle(p, fsBold, v); }),
        num(12, ValueKind::Byte, [](const TDPanel& p) { return hasStyle(p, fsItalic); },
            [](TDPanel& p, qint64 v) { setStyle(p, fsItalic, v); }),
        num(13, ValueKind::Byte, [](const TDPanel& p) { return hasStyle(p, fsUnderline); },
            [](TDPanel& p, qint64 v) { setStyle(p, fsUnderline, v); }),
        num(14, ValueKind::Byte, [](const TDPanel& p) { return hasStyle(p, fsStrikeOut); },
            [](TDPanel& p, qint64 v) { setStyle(p, fsStrikeOut, v); }),
        num(15, ValueKind::Long, [](const TDPanel& p) { return qint64(p.Color()); },
            [](TDPanel& p, qint64 v) { p.SetColor(TColor(v)); }),
        text(16, [](const TDPanel& p) { return p.Title; }, [](TDPanel& p, const QString& t) { p.Title = t; }),
        num(17, ValueKind::Int, [](const TDPanel& p) { return p.VertScrolling; },
            [](TDPanel& p, qint64 v) { p.VertScrolling = int(v); }),
        num(18, ValueKind::Int, [](const TDPanel& p) { return p.HorzScrolling; },
            [](TDPanel& p, qint64 v) { p.HorzScrolling = int(v); }),
        text(19, [](const TDPanel& p) { return p.PictureFile; },
             [](TDPanel& p, const QString& t) { p.PictureFile = t; }),
        num(20, ValueKind::Byte, [](const TDPanel& p) { return qint64(p.BevelInner()); },
            [](TDPanel& p, qint64 v) { p.SetBevelInner(bevel(v)); }),
        num(21, ValueKind::Byte, [](const TDPanel& p) { return qint64(p.BevelOuter()); },
            [](TDPanel& p, qint64 v) { p.SetBevelOuter(bevel(v)); }),
        num(22, ValueKind::Int, [](const TDPanel& p) { return p.BevelWidth(); },
            [](TDPanel& p, qint64 v) {
                if (v < 1)
                    throw EReadError(QStringLiteral("a panel's bevel width is %1, below 1").arg(v));
                p.SetBevelWidth(int(v));
            }),
        num(23, ValueKind::Byte, [](const TDPanel& p) { return p.BorderWidth(); },
            [](TDPanel& p, qint64 v) { p.SetBorderWidth(int(v)); }),
        num(24, ValueKind::Int, [](const TDPanel& p) { return p.PrintPercent; },
            [](TDPanel& p, qint64 v) { p.PrintPercent = qint32(v); }),
        text(25, [](const TDPanel& p) { return p.DataGroupName; },
             [](TDPanel& p, const QString& t) { p.DataGroupName = t; }),
        num(26, ValueKind::Byte, [](const TDPanel& p) { return p.ShowTitle; },
            [](TDPanel& p, qint64 v) { p.ShowTitle = quint8(v); }),
        text(27, [](const TDPanel& p) { return p.Name(); }, [](TDPanel& p, const QString& t) { p.SetName(t); }),
        num(28, ValueKind::Int, [](const TDPanel& p) { return p.ContentHeight; },
            [](TDPanel& p, qint64 v) { p.ContentHeight = qint32(v); }),
        num(29, ValueKind::Int, [](const TDPanel& p) { return p.ContentWidth; },
            [](TDPanel& p, qint64 v) { p.ContentWidth = qint32(v); }),
        num(30, ValueKind::Byte, [](const TDPanel& p) { return p.DetailZone; },
            [](TDPanel& p, qint64 v) { p.DetailZone = quint8(v); }),
    };
    return tags;
}

const PanelTag* FindPanelTag(quint16 tag)
{
    for (const PanelTag& t : PanelTags())
        if (t.tag == tag)
            return &t;
    return nullptr;
}

}  // namespace

// --- TBrowseBar ---

const TClassInfo* TBrowseBar::StaticClassInfo()
{
    static const TClassInfo* info =
        DefineClass<TBrowseBar, TZScrollBar>("TBrowseBar", [](PropBuilder<TBrowseBar>&) {});
    return info;
}

void TBrowseBar::Scroll(int code, int& position)
{
    auto* panel = dynamic_cast<TDPanel*>(Parent());
    if (!panel)
        return;
    const bool vertical = Kind() == sbVertical;
    TDataPanel* group = panel->Group;
    const int lines = group ? group->MaxLine() : -1;
    if (vertical && group && lines > 1) {
        // A panel of record lines steps records: a line or a page of lines at a time.
        switch (code) {
        case 0: position = std::max(Min(), position - 1); break;
        case 1: position = std::min(Max(), position + 1); break;
        case 2: position = std::max(Min(), position - lines); break;
        case 3: position = std::min(Max(), position + lines); break;
        case 6: position = Min(); break;
        case 7: position = Max(); break;
        default: break;
        }
        SetPosition(position);
        group->SetTopLine(position);
        // A browse's lines stand in for its list: the panel shows them again itself.
        if (group->Task == TTask::ptBrowse)
            panel->LoadLines(-2);
        else
            group->ShowRecord(-2);
        return;
    }
    const int page = (vertical ? panel->Height() : panel->Width()) / 5;
    switch (code) {
    case 0: position -= 10; break;
    case 1: position += 10; break;
    case 2: position -= page; break;
    case 3: position += page; break;
    case 6: position = Min(); break;
    case 7: position = Max(); break;
    default: break;
    }
    position = std::clamp(position, Min(), std::max(Min(), Max()));
    SetPosition(position);
    if (vertical)
        panel->ScrollVertTo(position);
    else
        panel->ScrollHorzTo(position);
}

// --- TDPanel ---

const TClassInfo* TDPanel::StaticClassInfo()
{
    static const TClassInfo* info = DefineClass<TDPanel, TPanel1>("TDPanel", [](PropBuilder<TDPanel>&) {});
    return info;
}

TDPanel::TDPanel(TComponent* owner) : TPanel1(owner)
{
    VertScrolling = 0;
    HorzScrolling = 0;
    SetTabStop(true);
    SetShowCaption(false);
    SetBorderStyle(bsSingle);
}

TDPanel::~TDPanel() = default;

TDForm* TDPanel::Form() const
{
    return dynamic_cast<TDForm*>(Owner());
}

int TDPanel::GroupMode() const
{
    return Group ? int(Group->Task) : int(TTask::ptBrowse);
}

void TDPanel::SetCaption(const QString& caption)
{
    Title = caption;
    if (TitleBar)
        TitleBar->SetCaption(caption);
}

TDataPanel* TDPanel::ParentPanelGroup()
{
    auto* parent = dynamic_cast<TDPanel*>(Parent());
    return parent ? parent->Group : nullptr;
}


void TDPanel::LoadFromRes(TRes& res)
{
    Font()->SetStyle(0);
    try {
        ReadResObject(res, ResItemHandlers{
                               [this, &res](quint16 tag, qint32 size) {
                                   const PanelTag* t = FindPanelTag(tag);
                                   if (!t)
                                       return false;
                                   switch (t->kind) {
                                   case ValueKind::Byte: t->set(*this, res.ReadByte()); break;
                                   case ValueKind::Int: t->set(*this, res.ReadInt()); break;
                                   case ValueKind::Long: t->set(*this, res.ReadLongint()); break;
                                   case ValueKind::Text: t->setText(*this, res.ReadString(size)); break;
                                   }
                                   if (tag == 25)
                                       bindGroup();
                                   return true;
                               },
                               [this, &res](quint16 kind) {
                                   readChild(res, kind);
                                   return true;
                               }});
    } catch (const EReadError&) {
        // A record that ends early ends the file: the form cannot be read on.
        throw;
    }
    UpdateScrollBars();
    SetEnabled(TabNumber != -1);
    Font()->SetPitch(fpFixed);
    if (ShowTitle == 1)
        addTitleBar();
}

void TDPanel::bindGroup()
{
    TDForm* form = Form();
    if (!Group && form) {
        for (auto it = form->DataGroups.rbegin(); it != form->DataGroups.rend() && !Group; ++it) {
            if ((*it)->Table == DataGroupName) {
                Group = *it;
                break;
            }
            for (TDataPanel* child : (*it)->Children())
                if (child->Table == DataGroupName) {
                    Group = child;
                    break;
                }
        }
    }
    if (Group && Group->TableCount() == 0)
        Group->SetView(this);
}

void TDPanel::readChild(TRes& res, quint16 kind)
{
    TDForm* form = Form();
    if (kind == form_kind::Panel) {
        auto* nested = new TDPanel(Owner());
        nested->SetVisible(false);
        nested->SetParent(this);
        nested->LoadFromRes(res);
        return;
    }
    const FormElementKinds::Entry* entry =
        form && form->Runtime() ? form->Runtime()->Elements.Find(kind) : nullptr;
    if (!entry) {
        SkipResObject(res);
        return;
    }
    TControl* element = entry->create(entry->owner == ElementOwner::Panel ? static_cast<TComponent*>(this) : Owner());
    element->SetVisible(false);
    element->SetParent(this);
    entry->load(*element, res);
    if (auto* field = dynamic_cast<TEdit1*>(element))
        field->Source().Group = Group;
}

void TDPanel::addTitleBar()
{
    if (!TitleBar) {
        TitleBar = new TPanel(this);
        TitleBar->SetParent(this);
    }
    TitleBar->SetVisible(false);
    TitleBar->SetColor(TColor(0xFF0000));  // pure blue (BGR)
    TitleBar->SetAlign(alTop);
    TitleBar->SetCaption(Title);
    TitleBar->SetAlignment(taCenter);
    TitleBar->SetBorderWidth(2);
    TitleBar->SetHeight(20);
    TitleBar->SetFont(Font());
    TitleBar->Font()->SetColor(TColor(0xFFFFFF));
    TitleBar->BringToFront();
}

void TDPanel::SaveToRes(TRes& res) const
{
    res.WriteKindWord(form_kind::Panel);
    for (const PanelTag& t : PanelTags()) {
        switch (t.kind) {
        case ValueKind::Byte: res.WriteByte(t.tag, quint8(t.get(*this))); break;
        case ValueKind::Int: res.WriteInt(t.tag, qint32(t.get(*this))); break;
        case ValueKind::Long: res.WriteLongint(t.tag, qint32(t.get(*this))); break;
        case ValueKind::Text: res.WriteString(t.tag, t.getText(*this)); break;
        }
    }
    const TDForm* form = Form();
    const FormElementKinds* kinds = form && form->Runtime() ? &form->Runtime()->Elements : nullptr;
    for (const bool lastOnes : {false, true}) {
        for (int i = 0; i < ControlCount(); ++i) {
            const TControl* child = Controls(i);
            if (const auto* nested = dynamic_cast<const TDPanel*>(child)) {
                if (!lastOnes)
                    nested->SaveToRes(res);
            } else if (kinds) {
                kinds->Save(*child, res, lastOnes);
            }
        }
    }
    res.WriteEndTag();
}

void TDPanel::SetDesigning(bool on)
{
    PanelDesigning = on;
    ScrollVertTo(0);
    ScrollHorzTo(0);
    if (on && VertBar)
        VertBar->SetMax(10000);
    for (int i = 0; i < ControlCount(); ++i)
        if (auto* nested = dynamic_cast<TDPanel*>(Controls(i)); nested && nested->DataGroupName == DataGroupName)
            nested->SetDesigning(on);
}

void TDPanel::UpdateScrollBars()
{
    TDForm* form = Form();
    const TTask task = form ? form->Task : TTask::ptBrowse;
    if (task == TTask::ptEdit || task == TTask::ptAppend || task == TTask::ptDelete) {
        int bottom = 0, right = 0;
        for (int i = 0; i < ControlCount(); ++i) {
            const TControl* c = Controls(i);
            if (dynamic_cast<const TBrowseBar*>(c) || c == TitleBar)
                continue;
            bottom = std::max(bottom, c->Top() + c->Height());
            right = std::max(right, c->Left() + c->Width());
        }
        if (ContentHeight == 0 && Height() < bottom) {
            ContentHeight = bottom;
            VertScrolling = 1;
        }
        if (ContentWidth == 0 && Width() < right) {
            ContentWidth = right;
            HorzScrolling = 1;
        }
    }
    auto makeBar = [this](TScrollBarKind kind) {
        auto* bar = new TBrowseBar(Owner());
        bar->SetKind(kind);
        bar->SetVisible(false);
        bar->SetParent(this);
        bar->SetTabStop(false);
        bar->SetSmallChange(1);
        bar->SetLargeChange(1);
        return bar;
    };
    const int lines = Group ? Group->MaxLine() : -1;
    if (VertScrolling == 1 && (lines <= 0)) {
        if (!VertBar)
            VertBar = makeBar(sbVertical);
        VertBar->SetSmallChange(50);
        VertBar->SetLargeChange(std::clamp(Height(), 1, 32767));
        VertBar->SetParams(VertBar->Position(), 1, std::max(1, ContentHeight - Height() + 50));
    }
    if (Width() < ContentWidth) {
        HorzScrolling = 1;
        if (!HorzBar)
            HorzBar = makeBar(sbHorizontal);
        HorzBar->SetParams(HorzBar->Position(), 0, ContentWidth - Width() >= 1 ? ContentWidth - Width() : Width());
    }
    PlaceScrollBars();
}

void TDPanel::SetRowRange(int maximum)
{
    // A panel of record lines steps through the group's rows with its vertical bar.
    if (!VertBar) {
        VertBar = new TBrowseBar(Owner());
        VertBar->SetKind(sbVertical);
        VertBar->SetParent(this);
        VertBar->SetTabStop(false);
        VertBar->SetVisible(Visible());
    }
    VertBar->SetSmallChange(1);
    VertBar->SetLargeChange(1);
    VertBar->SetParams(std::min(VertBar->Position(), std::max(0, maximum)), 0, std::max(0, maximum));
    PlaceScrollBars();
}

void TDPanel::PlaceScrollBars()
{
    if (VertBar) {
        VertBar->SetBounds(Width() - 17, 0, 17, Height() - 20);
        VertBar->BringToFront();
    }
    if (HorzBar) {
        HorzBar->SetBounds(0, Height() - 20, Width() - 20, 17);
        HorzBar->BringToFront();
    }
}

}  // namespace zentra
