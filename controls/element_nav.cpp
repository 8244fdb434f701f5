// The navigator bar's buttons, record, layout and clicks.

#include "controls/element_nav.h"

#include "controls/element_nav_pictures.h"

#include "core/context/zthread.h"
#include "forms/dform.h"
#include "forms/form_elements.h"
#include "forms/form_runtime.h"
#include "platform/base/log_sink.h"
#include "platform/base/path_resolver.h"
#include "platform/format/number_text.h"
#include "platform/ui/glow_button.h"
#include "platform/ui/menus.h"  // before glow_button.h: its menu reference needs the class
#include "script/engine.h"
#include "script/script_error.h"
#include "storage/resources/project_folders.h"
#include "storage/resources/project_resources.h"

#include <QFileInfo>
#include <QIcon>
#include <QPixmap>

namespace zentra {

namespace {

// RefreshButtons puts this name into the empty picture slots of a horizontal bar, and the getter
// of tag 7 turns it back into an empty text.
const QString kPlaceholder = QStringLiteral("star.bmp");

TNav& nav(TControl& c)
{
    return static_cast<TNav&>(c);
}
const TNav& nav(const TControl& c)
{
    return static_cast<const TNav&>(c);
}

// A per-button tag: written once per slot, each occurrence read into the next slot; an
// occurrence past the last slot is out of range.
template <class Get, class Set>
ElementTag slotTag(quint16 tag, Get get, Set set)
{
    // The getter returns a list of kSlots values in slot order, also for slots beyond ButtonCount,
    // so the n-th occurrence in a record belongs to slot n. The setter checks the upper bound
    // because the slot number comes from counting the occurrences read.
    return {tag,
            [get](const TControl& c) {
                QVariantList values;
                for (int slot = 0; slot < TNav::kSlots; ++slot)
                    values << QVariant(get(nav(c), slot));
                return QVariant(values);
            },
            [set](TControl& c, const QVariant& v, int slot) {
                if (slot >= TNav::kSlots)
                    throw ERangeError();
                set(nav(c), slot, v);
            }};
}

// Binds a slot member through a pointer to member; M is deduced from it, so the value is converted
// to the member's own type on reading.
template <class M>
ElementTag slotText(quint16 tag, M TNav::Slot::*member)
{
    return slotTag(
        tag, [member](const TNav& n, int s) { return n.Slots[size_t(s)].*member; },
        [member](TNav& n, int s, const QVariant& v) { n.Slots[size_t(s)].*member = v.value<M>(); });
}

// Button sizes are stored with 0 as 5: a button the layout still has to size.
ElementTag buttonSize(quint16 tag, bool width)
{
    // A size of 0, or a missing button, is written as kUnsized. AdjustButtons recognises that
    // number and computes the size itself, while any other size is kept.
    return slotTag(
        tag,
        [width](const TNav& n, int s) {
            const TGlowButton* b = n.Button(s);
            const int size = b ? (width ? b->Width() : b->Height()) : 0;
            return size == 0 ? TNav::kUnsized : size;
        },
        [width](TNav& n, int s, const QVariant& v) {
            if (TGlowButton* b = n.Button(s))
                width ? b->SetWidth(v.toInt()) : b->SetHeight(v.toInt());
        });
}

// A number of the bar itself.
ElementTag barNumber(quint16 tag, std::function<int(const TNav&)> get, std::function<void(TNav&, int)> set)
{
    return TagOf<TNav>(tag, get, [set](TNav& n, const QVariant& v) { set(n, v.toInt()); });
}

}  // namespace

const TClassInfo* TNav::StaticClassInfo()
{
    static const TClassInfo* info = DefineClass<TNav, TZPanel>("TNav", [](PropBuilder<TNav>&) {});
    return info;
}

TNav::TNav(TComponent* owner) : TZPanel(owner)
{
    SetBevelInner(bvNone);
    SetBevelOuter(bvNone);
    SetShowCaption(false);
    // All kSlots buttons are created up front and stay at their index for the life of the bar. The
    // click handler captures that index, so later code moves slot data between buttons and not the
    // buttons themselves.
    for (int i = 0; i < kSlots; ++i) {
        auto* button = new TGlowButton(this);
        button->SetParent(this);
        button->SetVisible(false);
        button->SetBounds(0, 0, kUnsized, kUnsized);
        button->OnClick = [this, i](TObject*) { Click(i); };
        m_buttons[size_t(i)] = button;
    }
    // Comes after the loop so that a layout started by the new height finds the buttons in place.
    SetHeight(29);
}

TDForm* TNav::Form() const
{
    // Gives null when the owner is not a form; callers then work without a session or runtime.
    return dynamic_cast<TDForm*>(Owner());
}

const ElementRecord& TNav::Record() const
{
    static const ElementRecord record(record_schema::Navigator(), [] {
        ElementTags t{
            GeometryTag<TControl>(1, 0),
            GeometryTag<TControl>(2, 1),
            GeometryTag<TControl>(3, 2),
            GeometryTag<TControl>(4, 3),
            slotText(5, &Slot::Command),
            slotTag(
                6, [](const TNav& n, int s) { return n.Slots[size_t(s)].Visible; },
                [](TNav& n, int s, const QVariant& v) { n.Slots[size_t(s)].Visible = v.toInt(); }),
            // The placeholder a horizontal bar shows is not a picture of the slot.
            slotTag(
                7,
                [](const TNav& n, int s) {
                    const QString& picture = n.Slots[size_t(s)].Picture;
                    return picture.compare(kPlaceholder, Qt::CaseInsensitive) == 0 ? QString() : picture;
                },
                [](TNav& n, int s, const QVariant& v) { n.Slots[size_t(s)].Picture = v.toString(); }),
            slotText(8, &Slot::Hint),
            slotTag(
                9, [](const TNav& n, int s) { return n.Slots[size_t(s)].Key.left(10); },
                [](TNav& n, int s, const QVariant& v) { n.Slots[size_t(s)].Key = v.toString().left(10); }),
            AlignTag(10),
            barNumber(
                11, [](const TNav& n) { return n.Horizontal ? 1 : 0; }, [](TNav& n, int v) { n.Horizontal = v == 1; }),
            slotText(12, &Slot::Caption),
            slotTag(
                13, [](const TNav& n, int s) { return n.Slots[size_t(s)].Web; },
                [](TNav& n, int s, const QVariant& v) { n.Slots[size_t(s)].Web = v.toInt(); }),
            BevelTag(14, true),
            BevelTag(15, false),
            BevelWidthTag(16),
            BorderWidthTag(17),
            barNumber(
                18, [](const TNav& n) { return int(n.Color()); }, [](TNav& n, int v) { n.SetColor(TColor(v)); }),
            barNumber(
                19, [](const TNav& n) { return n.ButtonCount; },
                [](TNav& n, int v) { n.ButtonCount = std::clamp(v, 0, int(kSlots)); }),
        };
        // Font tags take 20 to 27, which leaves 28 for the bar's name. The per-button tags from 40
        // on follow.
        for (ElementTag& f : FontTags(20))
            t.push_back(std::move(f));
        t.push_back(NameTag(28));
        t.push_back(slotTag(
            40, [](const TNav& n, int s) { return n.Button(s) ? n.Button(s)->Name() : QString(); },
            [](TNav& n, int s, const QVariant& v) {
                // An empty stored name leaves the button's name alone, since the getter also
                // writes an empty text for a button without a name.
                if (TGlowButton* b = n.Button(s); b && !v.toString().isEmpty())
                    b->SetName(v.toString());
            }));
        t.push_back(buttonSize(41, true));
        t.push_back(buttonSize(42, false));
        t.push_back(slotTag(
            43, [](const TNav& n, int s) { return n.Button(s) ? int(n.Button(s)->Align()) : 0; },
            [](TNav& n, int s, const QVariant& v) {
                // A number outside alNone to alClient becomes alNone.
                if (TGlowButton* b = n.Button(s))
                    b->SetAlign(v.toInt() >= alNone && v.toInt() <= alClient ? TAlign(v.toInt()) : alNone);
            }));
        return t;
    }());
    return record;
}

void TNav::BeforeLoad()
{
    // Holds AdjustButtons back while the tags arrive one by one; otherwise each geometry tag could
    // lay out the bar with half of its values still old.
    m_loading = true;
    ButtonCount = 0;  // a record without a count shows every slot
    Font()->SetStyle(0);
}

void TNav::Loaded()
{
    // Must be cleared before AdjustButtons below, which returns at once while it is set.
    m_loading = false;
    if (ButtonCount == 0)
        ButtonCount = kSlots;
    const TDForm* form = Form();
    for (int i = 0; i < ButtonCount; ++i) {
        Slot& slot = Slots[size_t(i)];
        // The comparisons below see the stored text, trimmed, from before any brackets are
        // appended.
        const QString command = slot.Command.trimmed();
        if (command == u"call FormForward()") {
            try {
                m_buttons[size_t(i)]->SetName(QStringLiteral("next"));
            } catch (const std::exception&) {
                // a second forwarding button keeps its own name
            }
        }
        if (command == u"call SortAsc()" || command == u"call SortDesc()" || command == u"call CreateChart(-1)")
            slot.Visible = 0;
        if (command == u"call BrowseFilter()")
            slot.Key = QStringLiteral("F4");
        // In browse mode the standard print command is redirected to printing the grid; this
        // changes the slot itself, so RunButton picks it up.
        if (command == u"call Print()" && form && form->Mode() == TTask::ptBrowse)
            slot.Command = QStringLiteral("call PrintGrid()");
        // A bare name becomes a call: "Save" turns into "Save()". An empty command turns into
        // "()", which RunButton treats as nothing to run.
        if (!slot.Command.contains(u'('))
            slot.Command += QStringLiteral("()");
    }
    // Overrides the border width read from tag 17.
    SetBorderWidth(0);
    AdjustButtons();
    RefreshButtons();
}

bool TNav::HasPicture() const
{
    // A placeholder counts as a picture here, so once RefreshButtons has run on a horizontal bar,
    // one visible slot is enough for true.
    for (int i = 0; i < ButtonCount && i < kSlots; ++i)
        if (Slots[size_t(i)].Visible != 0 && !Slots[size_t(i)].Picture.isEmpty())
            return true;
    return false;
}

void TNav::SetDesigning(bool on)
{
    // Set first because RefreshButtons decides each button's visibility from Designing().
    TDesignable::SetDesigning(on);
    SetEnabled(true);
    if (on) {
        SetBorderStyle(bsSingle);
        SetBevelInner(bvNone);
        SetBevelOuter(bvNone);
        // Slots with Visible 0 are shown too, so that they can be selected and edited; leaving
        // design mode hides them again through RefreshButtons.
        for (int i = 0; i < ButtonCount; ++i)
            m_buttons[size_t(i)]->SetVisible(true);
    } else {
        SetBorderStyle(bsNone);
        RefreshButtons();
    }
}

void TNav::RefreshButtons()
{
    TDForm* form = Form();
    TZThread* session = form ? form->Session() : nullptr;
    for (int i = 0; i < kSlots; ++i) {
        TGlowButton* button = m_buttons[size_t(i)];
        Slot& slot = Slots[size_t(i)];
        if (i >= ButtonCount) {
            button->SetVisible(false);
            continue;
        }
        button->SetCaption(TranslateText(session, slot.Caption));
        if (Horizontal && slot.Picture.isEmpty())
            slot.Picture = kPlaceholder;
        QIcon icon;
        QString file = slot.Picture;
        // Project files are found through the session, so a bar outside a form skips this and
        // relies on the standard pictures.
        if (session && button->Width() > 1 && button->Height() > 1 && !file.isEmpty()) {
            try {
                if (const QString path = ProjectFileToRead(BareFileName(file), *session); QFileInfo::exists(path))
                    icon = QIcon(QPixmap(path));
            } catch (const std::exception&) {
                // a picture that cannot be had leaves the button without one
            }
        }
        // The application's own picture first; the standard buttons' drawn ones stand in.
        if (icon.isNull() && !file.isEmpty())
            icon = StandardNavPicture(file);
        button->SetIcon(icon);
        button->SetVisible(slot.Visible != 0 || Designing());
        // The key is appended to the hint: "Save" with key "F4" shows "Save (F4)".
        if (!slot.Hint.isEmpty()) {
            button->SetHint(slot.Key.isEmpty() ? slot.Hint : slot.Hint + QStringLiteral(" (") + slot.Key + u')');
            button->SetShowHint(true);
        }
    }
}

void TNav::SetBounds(int left, int top, int width, int height)
{
    TZPanel::SetBounds(left, top, width, height);
    // AdjustButtons may change the bar's own bounds; the flag keeps that from starting a second
    // layout inside the first.
    if (!m_adjusting)
        AdjustButtons();
}

void TNav::AdjustButtons()
{
    if (m_loading || m_adjusting)
        return;
    m_adjusting = true;
    // At least 1, so that a bar without buttons does not divide by zero below.
    const int n = std::max(ButtonCount, 1);
    int length = Horizontal ? Width() : Height();
    int thickness = Horizontal ? Height() : Width();
    length = std::max(length, (kMinButtonSize - 1) * n + 1);
    thickness = std::max(thickness, kMinButtonSize);
    // Neighbouring buttons overlap by one pixel, so n buttons of a given size cover (size - 1) * n
    // + 1. With 4 buttons on a length of 103, size is 102 / 4 + 1 = 26, used is 101 and 2 pixels
    // are spare.
    const int size = (length - 1) / n + 1;
    const int used = (size - 1) * n + 1;
    // An unaligned bar shrinks to what its buttons need, 101 in that example, leaving nothing
    // spare; an aligned one keeps its length and spreads the rest.
    if (Align() == alNone)
        length = used;
    const int spare = length - used;
    if (Horizontal)
        TZPanel::SetBounds(Left(), Top(), length, thickness);
    else
        TZPanel::SetBounds(Left(), Top(), thickness, length);
    // Spreads the spare pixels evenly between the buttons. With n 4 and spare 2, gap starts at 2
    // and runs 0, -2 (back to 2), 0, -2 (back to 2), so one pixel follows the second and the
    // fourth button. Since spare is smaller than n, adding n once brings gap back to 0 or more.
    int gap = n / 2, position = 0;
    for (int j = 0; j < std::min(ButtonCount, int(kSlots)); ++j) {
        int extra = 0;
        if (spare != 0) {
            gap -= spare;
            if (gap < 0) {
                gap += n;
                extra = 1;
            }
        }
        TGlowButton* b = m_buttons[size_t(j)];
        if (Horizontal) {
            // Only a button still at kUnsized takes the computed size. One sized by the record or
            // by an earlier layout keeps its width, and the positions follow from the actual
            // widths.
            const int w = b->Width() == kUnsized ? size : b->Width();
            b->SetBounds(position, 0, w, thickness - 2);
            position += w - 1 + extra;
        } else {
            const int h = b->Height() == kUnsized ? size : b->Height();
            b->SetBounds(0, position, thickness - 2, h);
            position += h - 1 + extra;
        }
    }
    m_adjusting = false;
}

void TNav::Click(int slot)
{
    // Remembered before the runtime check, so a click selects the slot for MoveButton and
    // StepCurrent even when no command can run.
    Current = slot;
    TDForm* form = Form();
    if (!form || !form->Runtime())
        return;
    // Passes the bar's component index and the slot to the script: bar 7, slot 2 gives "call
    // NavClick(7,2)". The slot's own command is not run here; RunButton does that.
    const QString command = QStringLiteral("call NavClick(%1,%2)").arg(ComponentIndex()).arg(slot);
    try {
        form->Runtime()->Engine().RunCommandText(command, form, form->Session());
    } catch (const std::exception& e) {
        // A failing script is logged and goes no further, so the click handler raises nothing for
        // it.
        LogError(e);
    }
}

void TNav::RunButton(int slot)
{
    // The range is checked before the design flag, so a wrong slot raises even while designing.
    if (slot < 0 || slot >= kSlots)
        throw ERangeError();
    if (Designing())
        return;
    // Taken as a copy, so the text stays the same if the script changes the slots while it runs.
    // Unlike in Click, a script error reaches the caller.
    const QString command = Slots[size_t(slot)].Command;
    TDForm* form = Form();
    if (command.isEmpty() || command == u"()" || !form || !form->Runtime())
        return;
    form->Runtime()->Engine().RunCommandText(command, form, form->Session());
}

void TNav::MoveButton(int direction)
{
    // Any direction above 0 moves forward and the rest, 0 included, move back; a move past either
    // end does nothing.
    const int other = Current + (direction > 0 ? 1 : -1);
    if (other < 0 || other >= kSlots)
        return;
    // The slot's data changes places while the two buttons stay at their index, which their click
    // handlers depend on. Size and alignment belong to the buttons, so they are exchanged
    // separately.
    std::swap(Slots[size_t(Current)], Slots[size_t(other)]);
    TGlowButton* a = m_buttons[size_t(Current)];
    TGlowButton* b = m_buttons[size_t(other)];
    // Both sizes are read before either button is changed, or the second would get its own size
    // back.
    const int aw = a->Width(), ah = a->Height(), bw = b->Width(), bh = b->Height();
    const TAlign aa = a->Align(), ba = b->Align();
    a->SetBounds(a->Left(), a->Top(), bw, bh);
    b->SetBounds(b->Left(), b->Top(), aw, ah);
    a->SetAlign(ba);
    b->SetAlign(aa);
    // The selection follows the moved slot, so repeated calls carry the same one along the bar.
    Current = other;
    AdjustButtons();
    RefreshButtons();
}

void TNav::StepCurrent(int direction)
{
    // Stops at the ends instead of wrapping: with 5 buttons, a step forward from 4 stays at 4.
    // With no buttons the result is 0.
    Current = std::clamp(Current + (direction > 0 ? 1 : -1), 0, std::max(ButtonCount, 1) - 1);
}

}  // namespace zentra
