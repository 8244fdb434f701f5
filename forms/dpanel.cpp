/*
 * Loads, saves and scrolls the panels that show a data group's fields on a form. LoadFromRes reads
 * a panel's values through the binding in record(), which looks up the group as soon as its name
 * arrives, and passes child objects to readChild, which recurses for nested panels; SaveToRes
 * writes the same values and children back. Scroll bars come by two routes: UpdateScrollBars sets
 * a pixel range for oversized content, SetRowRange a row range for record lines, and
 * TBrowseBar::Scroll tells the two apart by the group's MaxLine. Groups and element kinds are
 * reached through the owning form, so its groups must be added before its panels are read.
 */
#include "forms/dpanel.h"

#include "forms/data_panel.h"
#include "forms/dform.h"
#include "forms/edit_field.h"
#include "forms/field_source.h"
#include "forms/form_host.h"
#include "forms/record_tags.h"
#include "platform/base/exception.h"
#include "platform/base/log_sink.h"
#include "storage/resources/res_reader.h"
#include "storage/resources/res_stream.h"

#include <array>
#include <optional>

namespace zentra {

namespace {

// Only adds a style: a zero leaves the font as it is. Loading therefore depends on LoadFromRes
// clearing the styles first.
void setStyle(TDPanel& p, TFontStyle style, const QVariant& on)
{
    if (on.toInt() != 0)
        p.Font()->SetStyle(p.Font()->Style() | FontStyle(style));
}

int hasStyle(const TDPanel& p, TFontStyle style)
{
    return (p.Font()->Style() & FontStyle(style)) != 0 ? 1 : 0;
}

// A value outside the enumeration becomes bvNone, so a bad bevel in a file does not stop the load.
TBevelCut bevel(int v)
{
    return v >= bvNone && v <= bvSpace ? TBevelCut(v) : bvNone;
}

}  // namespace

// --- TBrowseBar ---

const TClassInfo* TBrowseBar::StaticClassInfo()
{
    static const TClassInfo* info = DefineClass<TBrowseBar, TZScrollBar>("TBrowseBar", [](PropBuilder<TBrowseBar>&) {});
    return info;
}

// `position` is both input and result: the caller gets back the limited value that was also set on
// the bar. A bar whose parent is not a TDPanel leaves it untouched.
void TBrowseBar::Scroll(int code, int& position)
{
    auto* panel = dynamic_cast<TDPanel*>(Parent());
    if (!panel)
        return;
    const bool vertical = Kind() == sbVertical;
    TDataPanel* group = panel->Group;
    const int lines = group ? group->MaxLine() : -1;
    // A group with one line or none falls through to pixel scrolling below, as does a horizontal
    // bar whatever the group shows.
    if (vertical && group && lines > 1) {
        // A panel of record lines steps records: a line or a page of lines at a time.
        switch (code) {
        // Each step stops at the bar's ends. With a range of 0 to 40, ten lines and position 35, a
        // page down (code 3) gives min(40, 45) = 40. A code not listed keeps the position handed
        // in.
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
    // In pixel mode a page is a fifth of the panel's size along the bar: a panel 400 high moves 80
    // pixels, against 10 for a small step.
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
    // The upper bound is raised to Min() when Max() lies below it, because std::clamp is undefined
    // for crossed bounds.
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
    // The panel does not paint its own caption; a title shows through TitleBar, which addTitleBar
    // makes on request.
    SetShowCaption(false);
    SetBorderStyle(bsSingle);
}

TDPanel::~TDPanel() = default;

// Nested panels are created with their parent panel's owner, so this finds the form at any depth.
// It is null for a panel owned by something else, and callers check for that.
TDForm* TDPanel::Form() const
{
    return dynamic_cast<TDForm*>(Owner());
}

// A panel without a group counts as browsing.
int TDPanel::GroupMode() const
{
    return Group ? int(Group->Task) : int(TTask::ptBrowse);
}

void TDPanel::SetCaption(const QString& caption)
{
    // Title is kept even while there is no bar, so a bar made later by addTitleBar starts with the
    // current text.
    Title = caption;
    if (TitleBar)
        TitleBar->SetCaption(caption);
}

TDataPanel* TDPanel::ParentPanelGroup()
{
    auto* parent = dynamic_cast<TDPanel*>(Parent());
    return parent ? parent->Group : nullptr;
}

// The panel record's schema bound to the panel. Its group is found as soon as its name is
// read, so the fields read after it bind to it.
const RecordBinding<TDPanel>& TDPanel::record()
{
    using P = TDPanel;
    // Built on the first call and shared by all panels, which is why the accessors take the panel
    // as an argument and capture nothing.
    static const RecordBinding<TDPanel> binding(
        record_schema::Panel(),
        {
            ValueTag<P>(
                1, [](const P& p) { return int(p.Align()); },
                [](P& p, const QVariant& v) {
                    // An alignment outside alNone to alClient is read as alNone.
                    const int align = v.toInt();
                    p.SetAlign(align >= alNone && align <= alClient ? TAlign(align) : alNone);
                }),
            ValueTag<P>(
                2, [](const P& p) { return p.Top(); }, [](P& p, const QVariant& v) { p.SetTop(v.toInt()); }),
            ValueTag<P>(
                3, [](const P& p) { return p.Left(); }, [](P& p, const QVariant& v) { p.SetLeft(v.toInt()); }),
            ValueTag<P>(
                4, [](const P& p) { return p.Width(); }, [](P& p, const QVariant& v) { p.SetWidth(v.toInt()); }),
            ValueTag<P>(
                5, [](const P& p) { return p.Height(); }, [](P& p, const QVariant& v) { p.SetHeight(v.toInt()); }),
            MemberTag(6, &P::TabNumber),
            // "System" stands for the application's form font, the panel's default.
            ValueTag<P>(
                7, [](const P& p) { return p.Font()->Name(); },
                [](P& p, const QVariant& v) {
                    if (v.toString() != u"System")
                        p.Font()->SetName(v.toString());
                }),
            ValueTag<P>(
                8, [](const P& p) { return qint32(p.Font()->Color()); },
                [](P& p, const QVariant& v) { p.Font()->SetColor(TColor(v.toInt())); }),
            ValueTag<P>(
                9, [](const P& p) { return p.Font()->Size(); },
                [](P& p, const QVariant& v) { p.Font()->SetSize(v.toInt()); }),
            ValueTag<P>(
                10, [](const P& p) { return p.Font()->Height(); },
                [](P& p, const QVariant& v) { p.Font()->SetHeight(v.toInt()); }),
            ValueTag<P>(
                11, [](const P& p) { return hasStyle(p, fsBold); },
                [](P& p, const QVariant& v) { setStyle(p, fsBold, v); }),
            ValueTag<P>(
                12, [](const P& p) { return hasStyle(p, fsItalic); },
                [](P& p, const QVariant& v) { setStyle(p, fsItalic, v); }),
            ValueTag<P>(
                13, [](const P& p) { return hasStyle(p, fsUnderline); },
                [](P& p, const QVariant& v) { setStyle(p, fsUnderline, v); }),
            ValueTag<P>(
                14, [](const P& p) { return hasStyle(p, fsStrikeOut); },
                [](P& p, const QVariant& v) { setStyle(p, fsStrikeOut, v); }),
            ValueTag<P>(
                15, [](const P& p) { return qint32(p.Color()); },
                [](P& p, const QVariant& v) { p.SetColor(TColor(v.toInt())); }),
            MemberTag(16, &P::Title),
            ValueTag<P>(
                17, [](const P& p) { return p.VertScrolling; },
                [](P& p, const QVariant& v) { p.VertScrolling = v.toInt(); }),
            ValueTag<P>(
                18, [](const P& p) { return p.HorzScrolling; },
                [](P& p, const QVariant& v) { p.HorzScrolling = v.toInt(); }),
            MemberTag(19, &P::PictureFile),
            ValueTag<P>(
                20, [](const P& p) { return int(p.BevelInner()); },
                [](P& p, const QVariant& v) { p.SetBevelInner(bevel(v.toInt())); }),
            ValueTag<P>(
                21, [](const P& p) { return int(p.BevelOuter()); },
                [](P& p, const QVariant& v) { p.SetBevelOuter(bevel(v.toInt())); }),
            ValueTag<P>(
                22, [](const P& p) { return p.BevelWidth(); },
                [](P& p, const QVariant& v) {
                    // Unlike the bevel styles, which fall back to bvNone, a width below 1 is
                    // refused with a read error.
                    if (v.toInt() < 1)
                        throw EReadError(QStringLiteral("a panel's bevel width is %1, below 1").arg(v.toInt()));
                    p.SetBevelWidth(v.toInt());
                }),
            ValueTag<P>(
                23, [](const P& p) { return p.BorderWidth(); },
                [](P& p, const QVariant& v) { p.SetBorderWidth(v.toInt()); }),
            MemberTag(24, &P::PrintPercent),
            ValueTag<P>(
                25, [](const P& p) { return p.DataGroupName; },
                [](P& p, const QVariant& v) {
                    // The name must be stored before bindGroup runs, since the search compares
                    // against DataGroupName.
                    p.DataGroupName = v.toString();
                    p.bindGroup();
                }),
            MemberTag(26, &P::ShowTitle),
            ValueTag<P>(
                27, [](const P& p) { return p.Name(); }, [](P& p, const QVariant& v) { p.SetName(v.toString()); }),
            MemberTag(28, &P::ContentHeight),
            MemberTag(29, &P::ContentWidth),
            MemberTag(30, &P::DetailZone),
        });
    return binding;
}

void TDPanel::LoadFromRes(TRes& res)
{
    // Starts from no styles, because the style tags read below can only switch a style on.
    Font()->SetStyle(0);
    // A record that cannot stand ends the file: the form cannot be read on.
    if (const std::optional<EReadError> fault = record().Read(res, *this, [this, &res](quint16 kind) {
            // readChild consumes the whole child object, whether it builds an element from it or
            // skips it.
            readChild(res, kind);
            return true;
        }))
        throw *fault;
    // Runs after the children are read, since it measures them to find the content's size. The
    // title bar is added later still and takes the finished font and title.
    UpdateScrollBars();
    // A tab number of -1 marks a panel that cannot be used: it is loaded disabled.
    SetEnabled(TabNumber != -1);
    Font()->SetPitch(fpFixed);
    if (ShowTitle == 1)
        addTitleBar();
}

// Finds the group whose Table equals DataGroupName exactly. Groups are searched from the last
// added to the first, each before its direct children, so of two groups with the same name the
// later one wins. A group already bound is kept, and without a match Group stays null.
void TDPanel::bindGroup()
{
    TDForm* form = Form();
    if (!Group && form) {
        for (auto it = form->DataGroups().rbegin(); it != form->DataGroups().rend() && !Group; ++it) {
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
    // A group without tables gets this panel as its view, also when the group was bound before
    // this call.
    if (Group && Group->TableCount() == 0)
        Group->SetView(this);
}

void TDPanel::readChild(TRes& res, quint16 kind)
{
    TDForm* form = Form();
    if (kind == form_kind::Panel) {
        auto* nested = new TDPanel(Owner());
        // Loaded panels and elements start hidden; the form makes them visible when it applies its
        // open options.
        nested->SetVisible(false);
        nested->SetParent(this);
        nested->LoadFromRes(res);
        return;
    }
    // The known element kinds belong to the form's host. Without a form or host, each child that
    // is not a panel is skipped.
    const FormElementKinds::Entry* entry = form && form->Host() ? form->Host()->Elements.Find(kind) : nullptr;
    if (!entry) {
        // The unknown object is stepped over as a whole, so that reading can go on with what
        // follows it.
        SkipResObject(res);
        return;
    }
    // The kind decides whether the panel or the panel's owner owns the element; in both cases the
    // panel is its parent on screen.
    TControl* element = entry->create(entry->owner == ElementOwner::Panel ? static_cast<TComponent*>(this) : Owner());
    element->SetVisible(false);
    element->SetParent(this);
    entry->load(*element, res);
    // The field takes the group this panel has at that moment, which is null if the panel's name
    // matched none.
    if (auto* field = dynamic_cast<TEdit1*>(element))
        field->Source().Group = Group;
}

// Can be called again: an existing bar is reused and given the current title and font.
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
    // White is set after SetFont, which brings in the panel's own font colour.
    TitleBar->Font()->SetColor(TColor(0xFFFFFF));
    TitleBar->BringToFront();
}

// Writes the kind word, the panel's values, its children and the end tag, the layout readChild and
// LoadFromRes take apart again.
void TDPanel::SaveToRes(TRes& res) const
{
    res.WriteKindWord(form_kind::Panel);
    record().Write(res, *this);
    const TDForm* form = Form();
    const FormElementKinds* kinds = form && form->Host() ? &form->Host()->Elements : nullptr;
    // The children are walked twice, and the flag tells the kinds which pass is running, so
    // elements meant to come last are written behind the others.
    for (const bool lastOnes : {false, true}) {
        for (int i = 0; i < ControlCount(); ++i) {
            const TControl* child = Controls(i);
            // Nested panels go out in the first pass only; otherwise each would be written twice.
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
    // Scrolling back to the origin puts the controls at their unscrolled places before design
    // starts or ends.
    PanelDesigning = on;
    ScrollVertTo(0);
    ScrollHorzTo(0);
    if (on && VertBar)
        VertBar->SetMax(10000);
    // Only nested panels of the same data group follow; one that names another group keeps its own
    // state.
    for (int i = 0; i < ControlCount(); ++i)
        if (auto* nested = dynamic_cast<TDPanel*>(Controls(i)); nested && nested->DataGroupName == DataGroupName)
            nested->SetDesigning(on);
}

// Works out whether the content needs bars and makes or updates them. It can run again: existing
// bars are reused and keep their position.
void TDPanel::UpdateScrollBars()
{
    TDForm* form = Form();
    const TTask task = form ? form->Mode() : TTask::ptBrowse;
    if (task == TTask::ptEdit || task == TTask::ptAppend || task == TTask::ptDelete) {
        int bottom = 0, right = 0;
        for (int i = 0; i < ControlCount(); ++i) {
            const TControl* c = Controls(i);
            // Bars and the title bar are not content; counting them would distort the measured
            // size.
            if (dynamic_cast<const TBrowseBar*>(c) || c == TitleBar)
                continue;
            bottom = std::max(bottom, c->Top() + c->Height());
            right = std::max(right, c->Left() + c->Width());
        }
        // A size already known, from the file or an earlier call, is not measured again. In a
        // panel 300 high, a control at 380 with height 20 gives a content height of 400.
        if (ContentHeight == 0 && Height() < bottom) {
            ContentHeight = bottom;
            VertScrolling = 1;
        }
        if (ContentWidth == 0 && Width() < right) {
            ContentWidth = right;
            HorzScrolling = 1;
        }
    }
    // Bars belong to the panel's owner, start hidden and stay out of the tab order.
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
    // Only panels without record lines get a pixel bar here; record lines get their row bar from
    // SetRowRange.
    const int lines = Group ? Group->MaxLine() : -1;
    if (VertScrolling == 1 && (lines <= 0)) {
        if (!VertBar)
            VertBar = makeBar(sbVertical);
        VertBar->SetSmallChange(50);
        VertBar->SetLargeChange(std::clamp(Height(), 1, 32767));
        // The range ends 50 pixels past the hidden part: content 400 high in a panel of 300 gives
        // 400 - 300 + 50 = 150. It is at least 1, so the bounds cannot cross.
        VertBar->SetParams(VertBar->Position(), 1, std::max(1, ContentHeight - Height() + 50));
    }
    // The wheel over the panel (or over a field that leaves it alone) scrolls the panel;
    // a handler the form's code gave the panel stays.
    if (!OnMouseWheel)
        OnMouseWheel = [this](TObject*, TShiftState, int wheelDelta, TPoint, bool& handled) {
            handled = MouseWheelScroll(wheelDelta);
        };
    // Depends on the widths alone, in any mode. Content 620 wide in a panel of 500 gives a range
    // of 0 to 120.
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
        // A bar made here takes the panel's visibility at once, unlike those of UpdateScrollBars,
        // which start hidden.
        VertBar->SetVisible(Visible());
    }
    VertBar->SetSmallChange(1);
    VertBar->SetLargeChange(1);
    // The old position is kept but drawn in when rows have gone: position 12 with a maximum of 8
    // becomes 8. A negative maximum counts as 0.
    VertBar->SetParams(std::min(VertBar->Position(), std::max(0, maximum)), 0, std::max(0, maximum));
    PlaceScrollBars();
}

// Places the bars from the panel's present size, so it has to run again after a resize. In a panel
// of 400 by 300 the vertical bar stands at x = 383 and is 280 high, and the horizontal one lies at
// y = 280 and is 380 wide, which leaves the corner free. Both are brought in front of the controls
// they overlap.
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
