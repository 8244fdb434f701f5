/*
 * Implements the standard controls: label, edits, memo, buttons, lists and scroll bar, with their
 * published properties, default input handling and painting. Keyboard input arrives through
 * DialogChar, DefaultKeyDown and DefaultKeyPress, while a native peer reports through the FromPeer
 * methods; both routes lead into the ordinary setters. Those setters bring a value into range,
 * store it and pass it on with Changed or Invalidate. Derived classes work directly on the
 * selection, item list and index held by their bases, so these have to stay consistent with the
 * current text and item count.
 */
#include "platform/ui/std_controls.h"

#include "platform/ui/forms.h"
#include "platform/ui/paint_helpers.h"

#include <algorithm>

namespace zentra {

// The names carry no numbers, so a name's place in the list is all that ties it to an enumerator.
// Reordering either side means reordering the other. The same holds for the enum tables below.
const TEnumInfo& TextLayoutInfo()
{
    // A function-local static is built on first use, so class definitions in other source files
    // can ask for the table during start-up without depending on the order in which globals are
    // initialized.
    static const TEnumInfo info{"TTextLayout", {"tlTop", "tlCenter", "tlBottom"}};
    return info;
}
const TEnumInfo& ScrollStyleInfo()
{
    static const TEnumInfo info{"TScrollStyle", {"ssNone", "ssHorizontal", "ssVertical", "ssBoth"}};
    return info;
}
static const TEnumInfo& checkBoxStateInfo()
{
    static const TEnumInfo info{"TCheckBoxState", {"cbUnchecked", "cbChecked", "cbGrayed"}};
    return info;
}
static const TEnumInfo& comboStyleInfo()
{
    static const TEnumInfo info{
        "TComboBoxStyle", {"csDropDown", "csSimple", "csDropDownList", "csOwnerDrawFixed", "csOwnerDrawVariable"}};
    return info;
}
static const TEnumInfo& scrollKindInfo()
{
    static const TEnumInfo info{"TScrollBarKind", {"sbHorizontal", "sbVertical"}};
    return info;
}

// --- TLabel ---

const TClassInfo* TLabel::StaticClassInfo()
{
    // Built once, on the first call; later calls return the same pointer. The lambda only
    // describes the properties this class adds, as the base class is named in the template
    // arguments.
    static const TClassInfo* info = DefineClass<TLabel, TGraphicControl>("TLabel", [](PropBuilder<TLabel>& b) {
        b.Enum("Alignment", AlignmentInfo(), &TLabel::Alignment, &TLabel::SetAlignment)
            .Bool("AutoSize", &TLabel::AutoSize, &TLabel::SetAutoSize)
            .Object("FocusControl", "TWinControl", &TLabel::FocusControl, &TLabel::SetFocusControl)
            .Enum("Layout", TextLayoutInfo(), &TLabel::Layout, &TLabel::SetLayout)
            .Bool("ShowAccelChar", &TLabel::ShowAccelChar, &TLabel::SetShowAccelChar)
            .Bool("Transparent", &TLabel::Transparent, &TLabel::SetTransparent)
            .Bool("WordWrap", &TLabel::WordWrap, &TLabel::SetWordWrap);
    });
    return info;
}

TLabel::TLabel(TComponent* owner) : TGraphicControl(owner)
{
    SetParentColor(true);
    SetBounds(0, 0, 65, 13);
}

TLabel::~TLabel()
{
    // Called at this level because the object is still a TLabel here: virtual calls made from it
    // reach TLabel's overrides, which they no longer would from a base class destructor.
    Destroying();
}

// Clears the link when the linked control is removed, so that DialogChar and SetFocusControl do
// not use a pointer to a destroyed control.
void TLabel::Notification(TComponent* component, TOperation operation)
{
    TGraphicControl::Notification(component, operation);
    if (operation == opRemove && component == m_focusControl)
        m_focusControl = nullptr;
}

// The label does not own the control; it only asks to be told of its removal. The request on the
// old control is withdrawn before the new one is made, which also keeps a repeated assignment of
// the same control to a single request. Null simply ends the link.
void TLabel::SetFocusControl(TWinControl* control)
{
    if (m_focusControl)
        RemoveFreeNotification(m_focusControl);
    m_focusControl = control;
    if (control)
        FreeNotification(control);
}

// A label cannot take the focus itself, so its accelerator moves the focus to the linked control.
// False is returned when there is no link, the key does not match or the control cannot take the
// focus, leaving the key unhandled.
bool TLabel::DialogChar(quint16 key)
{
    if (!m_showAccelChar || !m_focusControl || !IsAccel(key, Caption()) || !m_focusControl->CanFocus())
        return false;
    m_focusControl->SetFocus();
    return true;
}

void TLabel::SetAutoSize(bool on)
{
    m_autoSize = on;
    adjustSize();
}

void TLabel::SetWordWrap(bool on)
{
    m_wordWrap = on;
    adjustSize();
}

void TLabel::FontChanged()
{
    TGraphicControl::FontChanged();
    adjustSize();
}

// Fits the bounds to the text when AutoSize is on. Nothing is resized while loading, so bounds are
// not recomputed from properties that are only partly set.
void TLabel::adjustSize()
{
    Invalidate();
    if (!m_autoSize || IsLoading())
        return;
    // Accelerator marks are taken out before measuring because they are not drawn as characters:
    // "&Name" is measured as "Name". An empty caption is measured as one space, so the label keeps
    // the height of a line.
    QString shown = Caption();
    if (m_showAccelChar)
        shown.remove(u'&');
    TPoint need = MeasureText(*Font(), shown.isEmpty() ? QStringLiteral(" ") : shown, m_wordWrap ? Width() : 0);
    // With word wrap the width is the given limit and only the height follows the text. A
    // right-justified label that is not aligned keeps its right edge instead of its left: at Left
    // 10 and Width 65, a text needing 40 moves Left to 35, and the right edge stays at 75.
    if (m_wordWrap)
        SetBounds(Left(), Top(), Width(), need.Y);
    else if (m_alignment == taRightJustify && Align() == alNone)
        SetBounds(Left() + Width() - need.X, Top(), need.X, need.Y);
    else
        SetBounds(Left(), Top(), need.X, need.Y);
}

void TLabel::Paint(TCanvas& canvas)
{
    TRect r = Bounds(0, 0, Width(), Height());
    if (!m_transparent)
        paint::Fill(canvas, r, Color());
    quint32 flags = m_alignment == taCenter ? dtCenter : m_alignment == taRightJustify ? dtRight : dtLeft;
    if (m_wordWrap)
        flags |= dtWordBreak;
    else
        flags |= dtSingleLine;
    if (!m_showAccelChar)
        flags |= dtNoPrefix;
    // For a centered or bottom layout the text is measured first, on a copy of the rectangle, so
    // that r keeps its full width for the real drawing. In a label 41 high with text 13 high,
    // centering gives an offset of (41 - 13) / 2 = 14 and the bottom layout one of 28.
    if (m_layout != tlTop) {
        TRect calc = r;
        int h = canvas.DrawText(Caption(), calc, flags | dtCalcRect);
        int offset = m_layout == tlCenter ? (r.Height() - h) / 2 : r.Height() - h;
        r.Top += offset;
    }
    canvas.Font()->SetColor(Enabled() ? Font()->Color() : clGrayText);
    // With a clear brush the text does not paint a background of its own, which matters for a
    // transparent label. The solid style is put back because the canvas may be used for fills
    // afterwards.
    canvas.Brush()->SetStyle(bsClear);
    canvas.DrawText(Caption(), r, flags);
    canvas.Brush()->SetStyle(bsSolid);
}

// --- TCustomEdit ---

const TClassInfo* TCustomEdit::StaticClassInfo()
{
    // No peer is named here; TEdit and TMemo each name their own.
    static const TClassInfo* info =
        DefineClass<TCustomEdit, TWinControl>("TCustomEdit", [](PropBuilder<TCustomEdit>& b) {
            b.Enum("BorderStyle", BorderStyleInfo(), &TCustomEdit::BorderStyle, &TCustomEdit::SetBorderStyle)
                .Int("MaxLength", &TCustomEdit::MaxLength, &TCustomEdit::SetMaxLength)
                .Bool("ReadOnly", &TCustomEdit::ReadOnly, &TCustomEdit::SetReadOnly)
                .Int("SelLength", &TCustomEdit::SelLength, &TCustomEdit::SetSelLength)
                .Int("SelStart", &TCustomEdit::SelStart, &TCustomEdit::SetSelStart)
                .Str("SelText", &TCustomEdit::SelText, &TCustomEdit::SetSelText)
                .Event("OnChange", "TNotifyEvent", &TCustomEdit::OnChange);
        });
    return info;
}

TCustomEdit::TCustomEdit(TComponent* owner) : TWinControl(owner)
{
    SetTabStop(true);
    SetColor(clWindow);
    SetCursor(crIBeam);
    SetBounds(0, 0, 121, 21);
}

// Keeps the rule that start plus length never passes the end of the text. With 10 characters and 6
// selected, moving the start to 7 cuts the selection to 3.
void TCustomEdit::SetSelStart(int pos)
{
    m_selStart = std::clamp(pos, 0, int(Text().size()));
    m_selLength = std::min(m_selLength, int(Text().size()) - m_selStart);
    Changed(TPeerChange::State);
}

// The limit depends on the current start, so callers that set both must set the start first, as
// DefaultKeyDown does.
void TCustomEdit::SetSelLength(int len)
{
    m_selLength = std::clamp(len, 0, int(Text().size()) - m_selStart);
    Changed(TPeerChange::State);
}

QString TCustomEdit::SelText() const
{
    return Text().mid(m_selStart, m_selLength);
}

// Replaces the selection, or inserts at the cursor when nothing is selected. Typing, Backspace and
// Delete all come through here, so MaxLength is enforced in one place for them.
void TCustomEdit::SetSelText(const QString& text)
{
    QString t = Text();
    QString insert = text;
    if (m_maxLength > 0) {
        // The selected characters are about to go, so they count as free room: with MaxLength 10,
        // 8 characters and 2 selected, room is 10 - (8 - 2) = 4. If the text is already over the
        // limit the room is negative and is taken as 0, so the selection is removed and nothing
        // inserted.
        int room = m_maxLength - (int(t.size()) - m_selLength);
        insert = insert.left(std::max(room, 0));
    }
    t.replace(m_selStart, m_selLength, insert);
    int cursor = m_selStart + int(insert.size());
    SetText(t);
    // Set after SetText, since TextChanged only clamps the old selection and does not move the
    // cursor past the inserted text.
    m_selStart = cursor;
    m_selLength = 0;
    Changed(TPeerChange::State);
}

void TCustomEdit::SelectAll()
{
    m_selStart = 0;
    m_selLength = int(Text().size());
    Changed(TPeerChange::State);
}

// The cursor is stored before the text, so an OnChange handler started by the text change already
// sees the position the peer reported.
void TCustomEdit::TextFromPeer(const QString& text, int cursor)
{
    m_selStart = cursor;
    m_selLength = 0;
    SetText(text);
}

// A shorter text may leave the selection beyond its end, so start and length are pulled back
// before the handler runs. The start goes first because the length limit is computed from it.
void TCustomEdit::TextChanged()
{
    m_selStart = std::min(m_selStart, int(Text().size()));
    m_selLength = std::min(m_selLength, int(Text().size()) - m_selStart);
    Change();
}

void TCustomEdit::Change()
{
    if (OnChange)
        OnChange(this);
}

// Handles cursor movement and Delete. SetSelStart clamps, so Left at position 0 and Right at the
// end of the text need no check of their own.
void TCustomEdit::DefaultKeyDown(quint16 key, TShiftState shift)
{
    int len = int(Text().size());
    switch (key) {
    case VK_LEFT:
        SetSelStart(m_selStart - 1);
        SetSelLength(0);
        break;
    case VK_RIGHT:
        SetSelStart(m_selStart + m_selLength + 1);
        SetSelLength(0);
        break;
    case VK_HOME:
        SetSelStart(0);
        SetSelLength(0);
        break;
    case VK_END:
        SetSelStart(len);
        SetSelLength(0);
        break;
    case VK_DELETE:
        if (m_readOnly)
            break;
        // Delete without a selection selects the character after the cursor and then removes it
        // like any other selection: in "abc" with the cursor at 1, "b" is selected and "ac"
        // remains.
        if (m_selLength == 0 && m_selStart < len)
            m_selLength = 1;
        SetSelText(QString());
        break;
    default: break;
    }
}

void TCustomEdit::DefaultKeyPress(QChar key)
{
    if (m_readOnly)
        return;
    // Backspace is itself a character below 32, so it has to be dealt with before the control
    // character test further down. Without a selection it steps back by one and selects that
    // character, so SetSelText removes it and leaves the cursor in its place.
    if (key == QChar(VK_BACK)) {
        if (m_selLength == 0 && m_selStart > 0) {
            --m_selStart;
            m_selLength = 1;
        }
        SetSelText(QString());
        return;
    }
    if (key.unicode() < 32)
        return;
    SetSelText(QString(key));
}

// Shared by TEdit and TMemo. A read-only edit gets the same background as a disabled one; only the
// text color, chosen by the callers, tells them apart.
void TCustomEdit::paintFrame(TCanvas& canvas, TRect& r)
{
    paint::Fill(canvas, r, Enabled() && !m_readOnly ? Color() : clBtnFace);
    if (m_borderStyle != bsNone)
        paint::Sunken(canvas, r);
}

const TClassInfo* TEdit::StaticClassInfo()
{
    static const TClassInfo* info = DefineClass<TEdit, TCustomEdit>("TEdit", [](PropBuilder<TEdit>& b) {
        // The password character is published as a string through its own pair of accessors, but
        // with "Char" as its type name.
        b.Peer(peers::Edit);
        b.Enum("Alignment", AlignmentInfo(), &TEdit::Alignment, &TEdit::SetAlignment)
            .Str("PasswordChar", &TEdit::PasswordCharText, &TEdit::SetPasswordCharText, "Char");
    });
    return info;
}

TEdit::TEdit(TComponent* owner) : TCustomEdit(owner) {}

void TEdit::Paint(TCanvas& canvas)
{
    TRect r = Bounds(0, 0, Width(), Height());
    paintFrame(canvas, r);
    // The mask repeats the password character once per character of the text, so the text itself
    // is not drawn, though its length can be seen. A null character means no masking.
    QString shown = m_passwordChar.isNull() ? Text() : QString(Text().size(), m_passwordChar);
    quint32 align = m_alignment == taCenter ? dtCenter : m_alignment == taRightJustify ? dtRight : dtLeft;
    // The no-prefix flag makes an ampersand in the text appear as typed instead of underlining the
    // character after it.
    paint::Caption(canvas, shown, r.Inflated(-1, 0), align | dtNoPrefix, Enabled() ? Font()->Color() : clGrayText);
}

// --- TMemo ---

const TClassInfo* TMemo::StaticClassInfo()
{
    static const TClassInfo* info = DefineClass<TMemo, TCustomEdit>("TMemo", [](PropBuilder<TMemo>& b) {
        b.Peer(peers::Memo);
        b.Enum("Alignment", AlignmentInfo(), &TMemo::Alignment, &TMemo::SetAlignment)
            .Object("Lines", "TStrings", &TMemo::Lines, &TMemo::SetLines)
            .Enum("ScrollBars", ScrollStyleInfo(), &TMemo::ScrollBars, &TMemo::SetScrollBars)
            .Bool("WantReturns", &TMemo::WantReturns, &TMemo::SetWantReturns)
            .Bool("WantTabs", &TMemo::WantTabs, &TMemo::SetWantTabs)
            .Bool("WordWrap", &TMemo::WordWrap, &TMemo::SetWordWrap);
    });
    return info;
}

// The memo holds its contents twice, as the text of the base class and as the list of lines. The
// handler carries changes of the lines over to the text, and SetText goes the other way. m_syncing
// is set during either one, so that a change is not sent back to the side it came from.
TMemo::TMemo(TComponent* owner) : TCustomEdit(owner), m_lines(new TStrings)
{
    SetBounds(0, 0, 185, 89);
    m_lines->OnChange = [this](TObject*) {
        if (m_syncing)
            return;
        m_syncing = true;
        // The text has no line break after the last line, as a memo shows it.
        QString text = m_lines->List().join(QLatin1String("\r\n"));
        // The base version is called by name because TMemo::SetText would write the lines again.
        TCustomEdit::SetText(text);
        m_syncing = false;
    };
}

TMemo::~TMemo()
{
    Destroying();
    // The handler captured this, so it is detached before the members go; a later change of the
    // list must not call into a destroyed memo.
    m_lines->OnChange = nullptr;
}

// Updates the lines first, with the flag set so their OnChange returns at once, and then the base
// text. Code run by the text change therefore finds the new lines already in place.
void TMemo::SetText(const QString& text)
{
    if (!m_syncing) {
        m_syncing = true;
        m_lines->SetText(text);
        m_syncing = false;
    }
    TCustomEdit::SetText(text);
}

bool TMemo::WantsKey(quint16 key, TShiftState) const
{
    return (key == VK_TAB && m_wantTabs) || (key == VK_RETURN && m_wantReturns) || key == VK_UP || key == VK_DOWN;
}

void TMemo::DefaultKeyDown(quint16 key, TShiftState shift)
{
    // The line break is inserted on key down because DefaultKeyPress drops characters below 32,
    // the return character among them. Other keys get the edit handling.
    if (key == VK_RETURN && m_wantReturns && !m_readOnly) {
        SetSelText(QStringLiteral("\r\n"));
        return;
    }
    TCustomEdit::DefaultKeyDown(key, shift);
}

void TMemo::Paint(TCanvas& canvas)
{
    TRect r = Bounds(0, 0, Width(), Height());
    paintFrame(canvas, r);
    r = r.Inflated(-2, -1);
    quint32 flags = (m_alignment == taCenter         ? dtCenter
                     : m_alignment == taRightJustify ? dtRight
                                                     : dtLeft)
                    | dtNoPrefix;
    if (m_wordWrap)
        flags |= dtWordBreak;
    canvas.Font()->SetColor(Enabled() ? Font()->Color() : clGrayText);
    canvas.Brush()->SetStyle(bsClear);
    // Painted from the lines rather than from the text, with a plain newline between them.
    QString text = m_lines->List().join(u'\n');
    canvas.DrawText(text, r, flags);
    canvas.Brush()->SetStyle(bsSolid);
}

// --- buttons ---

const TClassInfo* TButtonControl::StaticClassInfo()
{
    static const TClassInfo* info = DefineClass<TButtonControl, TWinControl>("TButtonControl", [](auto&) {});
    return info;
}

TButtonControl::TButtonControl(TComponent* owner) : TWinControl(owner)
{
    SetTabStop(true);
}

const TClassInfo* TButton::StaticClassInfo()
{
    static const TClassInfo* info = DefineClass<TButton, TButtonControl>("TButton", [](PropBuilder<TButton>& b) {
        b.Peer(peers::Button);
        b.Bool("Cancel", &TButton::Cancel, &TButton::SetCancel)
            .Bool("Default", &TButton::Default, &TButton::SetDefault)
            .Int("ModalResult", &TButton::ModalResult, &TButton::SetModalResult, "TModalResult");
    });
    return info;
}

TButton::TButton(TComponent* owner) : TButtonControl(owner)
{
    SetBounds(0, 0, 75, 25);
}

// The OnClick handler may destroy the button or its form, so both are held in TRef and tested
// before use. The form is fetched before the handler runs, because the button may have been moved
// or deleted afterwards. The modal result is set last, which lets the handler change ModalResult
// and still have it count.
void TButton::Click()
{
    TRef<TButton> self(this);
    TCustomForm* form = GetParentForm();
    TRef<TCustomForm> formRef(form);
    TButtonControl::Click();
    if (self && formRef && m_modalResult != mrNone)
        formRef->SetModalResult(m_modalResult);
}

bool TButton::DialogChar(quint16 key)
{
    if (!IsAccel(key, Caption()) || !CanFocus())
        return false;
    // The focus moves first, so the control that had it loses it before the click handler runs.
    // Nothing of the button is touched after Click, which may have destroyed it.
    SetFocus();
    Click();
    return true;
}

void TButton::DefaultKeyPress(QChar key)
{
    if (key == u' ' || key == QChar(VK_RETURN))
        Click();
}

void TButton::Paint(TCanvas& canvas)
{
    TRect r = Bounds(0, 0, Width(), Height());
    paint::Fill(canvas, r, clBtnFace);
    // The dark frame marks the default or focused button. The rectangle is then reduced by one on
    // each side, so the raised edge is drawn inside the frame and not over it.
    if (m_default || Focused()) {
        canvas.Brush()->SetColor(cl3DDkShadow);
        canvas.FrameRect(r);
        r = r.Inflated(-1, -1);
    }
    paint::Raised(canvas, r);
    paint::Caption(canvas, Caption(), r, dtCenter, Enabled() ? Font()->Color() : clGrayText);
}

const TClassInfo* TCheckBox::StaticClassInfo()
{
    static const TClassInfo* info = DefineClass<TCheckBox, TButtonControl>("TCheckBox", [](PropBuilder<TCheckBox>& b) {
        b.Peer(peers::CheckBox);
        b.Enum("Alignment", AlignmentInfo(), &TCheckBox::Alignment, &TCheckBox::SetAlignment)
            .Bool("AllowGrayed", &TCheckBox::AllowGrayed, &TCheckBox::SetAllowGrayed)
            .Bool("Checked", &TCheckBox::Checked, &TCheckBox::SetChecked)
            .Enum("State", checkBoxStateInfo(), &TCheckBox::State, &TCheckBox::SetState);
    });
    return info;
}

TCheckBox::TCheckBox(TComponent* owner) : TButtonControl(owner)
{
    SetBounds(0, 0, 97, 17);
}

// Every real change of state counts as a click, including one made by code through State. Setting
// the current state again returns early and raises nothing.
void TCheckBox::SetState(TCheckBoxState state)
{
    if (state == m_state)
        return;
    m_state = state;
    Changed(TPeerChange::State);
    Invalidate();
    // The base version is named explicitly: the overridden Click would toggle again and so come
    // back here.
    TButtonControl::Click();
}

// Steps through unchecked, checked and, only with AllowGrayed, grayed, then back to unchecked. A
// grayed box goes to unchecked even if AllowGrayed has been turned off since.
void TCheckBox::Toggle()
{
    switch (m_state) {
    case cbUnchecked: SetState(cbChecked); break;
    case cbChecked: SetState(m_allowGrayed ? cbGrayed : cbUnchecked); break;
    case cbGrayed: SetState(cbUnchecked); break;
    }
}

void TCheckBox::Click()
{
    // A click toggles; the state change fires OnClick once.
    Toggle();
}

bool TCheckBox::DialogChar(quint16 key)
{
    if (!IsAccel(key, Caption()) || !CanFocus())
        return false;
    SetFocus();
    Toggle();
    return true;
}

void TCheckBox::DefaultKeyPress(QChar key)
{
    if (key == u' ')
        Toggle();
}

// Draws the mark for both check boxes and radio buttons. For a radio button state is just zero or
// not; for a check box it is a TCheckBoxState.
static void paintCheckMark(TCanvas& canvas, const TRect& box, bool radio, int state)
{
    TRect r = box;
    if (radio) {
        canvas.Pen()->SetColor(clBtnShadow);
        canvas.Brush()->SetColor(clWindow);
        canvas.Ellipse(r.Left, r.Top, r.Right, r.Bottom);
        if (state) {
            canvas.Brush()->SetColor(clWindowText);
            canvas.Pen()->SetColor(clWindowText);
            // Four pixels in from each side leaves a dot of 5 by 5 in the 13 by 13 box the callers
            // pass.
            canvas.Ellipse(r.Left + 4, r.Top + 4, r.Right - 4, r.Bottom - 4);
        }
        return;
    }
    paint::Fill(canvas, r, state == cbGrayed ? clBtnFace : clWindow);
    paint::Sunken(canvas, r);
    if (state != cbUnchecked) {
        canvas.Pen()->SetColor(state == cbGrayed ? clGrayText : clWindowText);
        canvas.Pen()->SetWidth(2);
        TPoint tick[] = {{r.Left + 1, r.Top + 4}, {r.Left + 3, r.Top + 6}, {r.Right - 2, r.Top + 1}};
        canvas.Polyline(tick);
        // The pen belongs to the canvas and outlives this call, so its width goes back to 1 for
        // whatever is drawn next.
        canvas.Pen()->SetWidth(1);
    }
}

void TCheckBox::Paint(TCanvas& canvas)
{
    TRect r = Bounds(0, 0, Width(), Height());
    paint::Fill(canvas, r, Color());
    int top = (Height() - 13) / 2;
    // Alignment tells where the caption stands relative to the box: right-justified puts the box
    // at the left edge and the text from 17, which is the box width of 13 plus a gap of 4.
    bool boxLeft = m_alignment == taRightJustify;
    TRect box = boxLeft ? Bounds(0, top, 13, 13) : Bounds(Width() - 13, top, 13, 13);
    paintCheckMark(canvas, box, false, m_state);
    TRect text = boxLeft ? Rect(17, 0, Width(), Height()) : Rect(0, 0, Width() - 17, Height());
    paint::Caption(canvas, Caption(), text, dtLeft, Enabled() ? Font()->Color() : clGrayText);
}

const TClassInfo* TRadioButton::StaticClassInfo()
{
    static const TClassInfo* info =
        DefineClass<TRadioButton, TButtonControl>("TRadioButton", [](PropBuilder<TRadioButton>& b) {
            b.Peer(peers::RadioButton);
            b.Bool("Checked", &TRadioButton::Checked, &TRadioButton::SetChecked);
        });
    return info;
}

TRadioButton::TRadioButton(TComponent* owner) : TButtonControl(owner)
{
    SetBounds(0, 0, 113, 17);
}

// Keeps at most one button checked among the radio buttons that share a parent. Without a parent
// there is no group and only this button changes.
void TRadioButton::SetChecked(bool on)
{
    if (on == m_checked)
        return;
    m_checked = on;
    Changed(TPeerChange::State);
    Invalidate();
    // The siblings are cleared with on false, so those calls do not search the group again and
    // raise no click. The early return above ends them at once for buttons that are already clear.
    if (on && Parent())
        for (int i = 0; i < Parent()->ControlCount(); ++i)
            if (auto* other = dynamic_cast<TRadioButton*>(Parent()->Controls(i)); other && other != this)
                other->SetChecked(false);
    // Raised after the siblings are cleared, so a handler sees the group in its final state. Only
    // the button being checked raises it.
    if (on)
        TButtonControl::Click();
}

// Clicking a checked button does nothing: it can be cleared only by checking another one or by
// code.
void TRadioButton::Click()
{
    if (!m_checked)
        SetChecked(true);
}

bool TRadioButton::DialogChar(quint16 key)
{
    if (!IsAccel(key, Caption()) || !CanFocus())
        return false;
    SetFocus();
    SetChecked(true);
    return true;
}

void TRadioButton::Paint(TCanvas& canvas)
{
    paint::Fill(canvas, Bounds(0, 0, Width(), Height()), Color());
    paintCheckMark(canvas, Bounds(0, (Height() - 13) / 2, 13, 13), true, m_checked);
    paint::Caption(canvas, Caption(), Rect(17, 0, Width(), Height()), dtLeft, Enabled() ? Font()->Color() : clGrayText);
}

// --- list controls ---

const TClassInfo* TCustomListControl::StaticClassInfo()
{
    static const TClassInfo* info =
        DefineClass<TCustomListControl, TWinControl>("TCustomListControl", [](PropBuilder<TCustomListControl>& b) {
            b.Int("ItemIndex", &TCustomListControl::ItemIndex, &TCustomListControl::SetItemIndex)
                .Object("Items", "TStrings", &TCustomListControl::Items, &TCustomListControl::SetItems)
                .Bool("Sorted", &TCustomListControl::Sorted, &TCustomListControl::SetSorted);
        });
    return info;
}

TCustomListControl::TCustomListControl(TComponent* owner) : TWinControl(owner), m_items(new TStringList)
{
    SetTabStop(true);
    SetColor(clWindow);
    // Any change of the list, whoever makes it, arrives at ItemsChanged. The lambda calls it on
    // the finished object, so an override such as the one in TListBox is reached.
    m_items->OnChange = [this](TObject*) { ItemsChanged(); };
}

TCustomListControl::~TCustomListControl()
{
    Destroying();
    m_items->OnChange = nullptr;
}

// An index beyond the shortened list becomes -1, meaning no selection. With index 4 and only 3
// items left, the selection is dropped rather than moved to the last item.
void TCustomListControl::ItemsChanged()
{
    if (m_itemIndex >= m_items->Count())
        m_itemIndex = -1;
    Changed(TPeerChange::Items);
}

// Values out of range are turned into -1 instead of raising an error. Changed and Invalidate run
// only if the index really differs.
void TCustomListControl::SetItemIndex(int index)
{
    if (index < -1 || index >= m_items->Count())
        index = -1;
    if (index == m_itemIndex)
        return;
    m_itemIndex = index;
    Changed(TPeerChange::State);
    Invalidate();
}

void TCustomListControl::ItemIndexFromPeer(int index)
{
    SetItemIndex(index);
}

const TClassInfo* TComboBox::StaticClassInfo()
{
    static const TClassInfo* info =
        DefineClass<TComboBox, TCustomListControl>("TComboBox", [](PropBuilder<TComboBox>& b) {
            b.Peer(peers::ComboBox);
            b.Int("DropDownCount", &TComboBox::DropDownCount, &TComboBox::SetDropDownCount)
                .Int("MaxLength", &TComboBox::MaxLength, &TComboBox::SetMaxLength)
                .Enum("Style", comboStyleInfo(), &TComboBox::Style, &TComboBox::SetStyle)
                .Event("OnChange", "TNotifyEvent", &TComboBox::OnChange)
                .Event("OnCloseUp", "TNotifyEvent", &TComboBox::OnCloseUp)
                .Event("OnDropDown", "TNotifyEvent", &TComboBox::OnDropDown)
                .Event("OnSelect", "TNotifyEvent", &TComboBox::OnSelect);
        });
    return info;
}

TComboBox::TComboBox(TComponent* owner) : TCustomListControl(owner)
{
    SetBounds(0, 0, 145, 21);
}

// Sets the index and the displayed text together. The range check is repeated here because the
// index is used below to fetch the text.
void TComboBox::SetItemIndex(int index)
{
    if (index < -1 || index >= m_items->Count())
        index = -1;
    // While the flag is set, TextChanged returns at once. Otherwise it would look the index up
    // again from the text, which could land on another item with the same text, and would raise
    // OnChange for a change made by code.
    m_settingIndex = true;
    TCustomListControl::SetItemIndex(index);
    // Without a selection a drop-down list shows nothing, whereas an editable combo keeps what was
    // typed.
    SetText(index >= 0 ? m_items->Strings(index) : (m_style == csDropDownList ? QString() : Text()));
    m_settingIndex = false;
}

// The route for choices made by the user, by peer or key, and so the one that raises OnChange and
// OnSelect. Choosing the current item again raises neither.
void TComboBox::ItemIndexFromPeer(int index)
{
    int old = m_itemIndex;
    SetItemIndex(index);
    if (index != old) {
        if (OnChange)
            OnChange(this);
        if (OnSelect)
            OnSelect(this);
    }
}

void TComboBox::TextFromPeer(const QString& text)
{
    SetText(text);
}

void TComboBox::TextChanged()
{
    if (m_settingIndex)
        return;
    // Typing a text selects the item of that text.
    m_itemIndex = m_items->IndexOf(Text());
    if (OnChange)
        OnChange(this);
}

void TComboBox::SetDroppedDown(bool on)
{
    if (on == m_droppedDown)
        return;
    // Stored before the handlers run, so a handler sees the new state and a nested call with the
    // same value returns at once. Changed comes last, which lets OnDropDown fill the list before
    // the peer is told to open it.
    m_droppedDown = on;
    if (on && OnDropDown)
        OnDropDown(this);
    if (!on && OnCloseUp)
        OnCloseUp(this);
    Changed(TPeerChange::State);
}

// Return is claimed only while the list is open; otherwise it is left for others to handle.
bool TComboBox::WantsKey(quint16 key, TShiftState) const
{
    return key == VK_UP || key == VK_DOWN || (key == VK_RETURN && m_droppedDown);
}

void TComboBox::DefaultKeyDown(quint16 key, TShiftState)
{
    int n = m_items->Count();
    // An empty list has to be left early, as n - 1 would give -1 as the last index.
    if (!n)
        return;
    // With nothing selected the index is -1, and both arrows lead to the first item: Down gives
    // min(0, n - 1) = 0 and Up gives max(-2, 0) = 0.
    int next = m_itemIndex;
    if (key == VK_DOWN)
        next = std::min(m_itemIndex + 1, n - 1);
    else if (key == VK_UP)
        next = std::max(m_itemIndex - 1, 0);
    else if (key == VK_HOME)
        next = 0;
    else if (key == VK_END)
        next = n - 1;
    else
        return;
    ItemIndexFromPeer(next);
}

void TComboBox::DefaultKeyPress(QChar key)
{
    if (m_style == csDropDownList || key.unicode() < 32) {
        // A list without editing jumps to the next item starting with the letter.
        if (key.unicode() >= 32)
            for (int i = 0; i < m_items->Count(); ++i)
                if (m_items->Strings(i).startsWith(key, Qt::CaseInsensitive)) {
                    ItemIndexFromPeer(i);
                    break;
                }
        return;
    }
    // A MaxLength of 0 means no limit. The character is added at the end of the text, as this path
    // has no cursor.
    if (m_maxLength > 0 && Text().size() >= m_maxLength)
        return;
    SetText(Text() + key);
}

void TComboBox::Paint(TCanvas& canvas)
{
    TRect r = Bounds(0, 0, Width(), Height());
    paint::Fill(canvas, r, Enabled() ? Color() : clBtnFace);
    paint::Sunken(canvas, r);
    TRect button = Rect(r.Right - 17, r.Top, r.Right, r.Bottom);
    paint::Fill(canvas, button, clBtnFace);
    // The raised edge is drawn on a copy, so that the arrow and the text area are still placed by
    // the edges of button.
    TRect b = button;
    paint::Raised(canvas, b);
    canvas.Brush()->SetColor(clBtnText);
    canvas.Pen()->SetColor(clBtnText);
    int cx = (button.Left + button.Right) / 2, cy = (button.Top + button.Bottom) / 2;
    TPoint arrow[] = {{cx - 3, cy - 1}, {cx + 3, cy - 1}, {cx, cy + 2}};
    canvas.Polygon(arrow);
    paint::Caption(canvas, Text(), Rect(r.Left + 1, r.Top, button.Left, r.Bottom), dtLeft | dtNoPrefix,
                   Enabled() ? Font()->Color() : clGrayText);
}

const TClassInfo* TListBox::StaticClassInfo()
{
    static const TClassInfo* info = DefineClass<TListBox, TCustomListControl>("TListBox", [](PropBuilder<TListBox>& b) {
        b.Peer(peers::ListBox);
        b.Int("ItemHeight", &TListBox::ItemHeight, &TListBox::SetItemHeight)
            .Bool("MultiSelect", &TListBox::MultiSelect, &TListBox::SetMultiSelect)
            .IntRO("SelCount", &TListBox::SelCount)
            .Int("TopIndex", &TListBox::TopIndex, &TListBox::SetTopIndex);
    });
    return info;
}

TListBox::TListBox(TComponent* owner) : TCustomListControl(owner)
{
    SetBounds(0, 0, 121, 97);
}

// m_selected holds one flag per item and is resized first, so its size already matches the list
// when the base class passes the change on. New entries start unselected.
void TListBox::ItemsChanged()
{
    m_selected.resize(size_t(m_items->Count()), false);
    TCustomListControl::ItemsChanged();
}

// Leaving multiple selection clears all flags, so none of them reappears if it is turned on again
// later. m_itemIndex stays as it is.
void TListBox::SetMultiSelect(bool on)
{
    m_multiSelect = on;
    if (!on)
        std::fill(m_selected.begin(), m_selected.end(), false);
    Changed(TPeerChange::State);
}

// The flags count only with multiple selection; otherwise the item index alone decides. Unlike
// SetItemIndex, a bad index raises an error here, which also protects the vector access.
bool TListBox::Selected(int index) const
{
    if (index < 0 || index >= m_items->Count())
        throw EPropertyError(QStringLiteral("List index out of bounds (%1)").arg(index));
    return m_multiSelect ? m_selected[size_t(index)] : index == m_itemIndex;
}

void TListBox::SetSelected(int index, bool on)
{
    if (index < 0 || index >= m_items->Count())
        throw EPropertyError(QStringLiteral("List index out of bounds (%1)").arg(index));
    if (!m_multiSelect) {
        // In single selection, switching off an item that is not the selected one must leave the
        // selection alone, so the current index is passed back. Only switching off the selected
        // item gives -1.
        SetItemIndex(on ? index : (index == m_itemIndex ? -1 : m_itemIndex));
        return;
    }
    m_selected[size_t(index)] = on;
    Changed(TPeerChange::State);
    Invalidate();
}

// Returns -1, not 0 or 1, when the list is in single selection.
int TListBox::SelCount() const
{
    if (!m_multiSelect)
        return -1;
    return int(std::count(m_selected.begin(), m_selected.end(), true));
}

void TListBox::SetItemIndex(int index)
{
    TCustomListControl::SetItemIndex(index);
    // The base call has already turned a bad index into -1, so a value of 0 or more is a valid
    // place in m_selected.
    if (m_multiSelect && m_itemIndex >= 0)
        m_selected[size_t(m_itemIndex)] = true;
}

// A choice coming from the peer or the keyboard counts as a click if the index changes; setting
// ItemIndex in code does not.
void TListBox::ItemIndexFromPeer(int index)
{
    int old = m_itemIndex;
    SetItemIndex(index);
    if (m_itemIndex != old)
        TCustomListControl::Click();
}

int TListBox::ItemAtPos(TPoint p) const
{
    if (p.X < 0 || p.X >= Width() || p.Y < 0)
        return -1;
    // The 2 allows for the frame above the first row. With rows 13 high, TopIndex 5 and y 30, the
    // result is 5 + 28 / 13 = 7. At y 0 or 1 the division truncates to 0 for that height, so the
    // frame counts as the first row.
    int i = m_topIndex + (p.Y - 2) / m_itemHeight;
    return i >= 0 && i < m_items->Count() ? i : -1;
}

void TListBox::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    // Used only without a window handle; with one, the peer reports its choice through
    // ItemIndexFromPeer.
    if (button == mbLeft && !HandleAllocated()) {
        int i = ItemAtPos({x, y});
        if (i >= 0) {
            if (m_multiSelect && (shift & ShiftBit(ssCtrl)))
                SetSelected(i, !m_selected[size_t(i)]);
            m_itemIndex = -2;  // a click on the selected item still selects it
            SetItemIndex(i);
        }
    }
    TCustomListControl::MouseDown(button, shift, x, y);
}

bool TListBox::WantsKey(quint16 key, TShiftState) const
{
    return key == VK_UP || key == VK_DOWN;
}

void TListBox::DefaultKeyDown(quint16 key, TShiftState)
{
    int n = m_items->Count();
    if (!n)
        return;
    int next = m_itemIndex;
    if (key == VK_DOWN)
        next = std::min(m_itemIndex + 1, n - 1);
    else if (key == VK_UP)
        next = std::max(m_itemIndex - 1, 0);
    else if (key == VK_HOME)
        next = 0;
    else if (key == VK_END)
        next = n - 1;
    else
        return;
    ItemIndexFromPeer(next);
}

void TListBox::Paint(TCanvas& canvas)
{
    TRect r = Bounds(0, 0, Width(), Height());
    paint::Fill(canvas, r, Color());
    paint::Sunken(canvas, r);
    int y = r.Top;
    // Starts at the first visible item and stops at the lower edge, so the cost depends on the
    // height of the box and not on the number of items. The last row may be cut off.
    for (int i = m_topIndex; i < m_items->Count() && y < r.Bottom; ++i, y += m_itemHeight) {
        TRect item = Rect(r.Left, y, r.Right, y + m_itemHeight);
        bool sel = m_multiSelect ? m_selected[size_t(i)] : i == m_itemIndex;
        if (sel)
            paint::Fill(canvas, item, clHighlight);
        paint::Caption(canvas, m_items->Strings(i), item.Inflated(-2, 0), dtLeft | dtNoPrefix,
                       sel ? clHighlightText : Font()->Color());
    }
}

// --- TScrollBar ---

const TClassInfo* TScrollBar::StaticClassInfo()
{
    static const TClassInfo* info = DefineClass<TScrollBar, TWinControl>("TScrollBar", [](PropBuilder<TScrollBar>& b) {
        b.Peer(peers::ScrollBar);
        b.Enum("Kind", scrollKindInfo(), &TScrollBar::Kind, &TScrollBar::SetKind)
            .Int("LargeChange", &TScrollBar::LargeChange, &TScrollBar::SetLargeChange, "TScrollBarInc")
            .Int("Max", &TScrollBar::Max, &TScrollBar::SetMax)
            .Int("Min", &TScrollBar::Min, &TScrollBar::SetMin)
            .Int("PageSize", &TScrollBar::PageSize, &TScrollBar::SetPageSize)
            .Int("Position", &TScrollBar::Position, &TScrollBar::SetPosition)
            .Int("SmallChange", &TScrollBar::SmallChange, &TScrollBar::SetSmallChange, "TScrollBarInc")
            .Event("OnChange", "TNotifyEvent", &TScrollBar::OnChange);
    });
    return info;
}

TScrollBar::TScrollBar(TComponent* owner) : TWinControl(owner)
{
    SetTabStop(true);
    SetBounds(0, 0, 121, 17);
}

void TScrollBar::SetKind(TScrollBarKind k)
{
    if (k == m_kind)
        return;
    m_kind = k;
    // Width and height change places along with the direction: the default 121 by 17 becomes 17 by
    // 121.
    SetBounds(Left(), Top(), Height(), Width());
    Changed(TPeerChange::State);
}

// Sets all three values at once, so a new range and a position that fits only that range can be
// given together. A reversed range raises an error before anything is stored; a position outside
// the range is clamped.
void TScrollBar::SetParams(int position, int min, int max)
{
    if (max < min)
        throw EPropertyError(QStringLiteral("Scroll bar property out of range"));
    position = std::clamp(position, min, max);
    bool moved = position != m_position;
    m_min = min;
    m_max = max;
    m_position = position;
    Changed(TPeerChange::State);
    Invalidate();
    // Raised only if the position moved, and that includes a move caused by a narrower range. All
    // fields are stored by then, so the handler may read them.
    if (moved && OnChange)
        OnChange(this);
}

void TScrollBar::DefaultKeyDown(quint16 key, TShiftState)
{
    switch (key) {
    case VK_LEFT:
    case VK_UP: SetPosition(m_position - m_smallChange); break;
    case VK_RIGHT:
    case VK_DOWN: SetPosition(m_position + m_smallChange); break;
    case VK_PRIOR: SetPosition(m_position - m_largeChange); break;
    case VK_NEXT: SetPosition(m_position + m_largeChange); break;
    case VK_HOME: SetPosition(m_min); break;
    case VK_END: SetPosition(m_max); break;
    default: break;
    }
}

void TScrollBar::Paint(TCanvas& canvas)
{
    TRect r = Bounds(0, 0, Width(), Height());
    paint::Fill(canvas, r, clScrollBar);
    bool horz = m_kind == sbHorizontal;
    int len = horz ? Width() : Height(), thick = horz ? Height() : Width();
    TRect first = horz ? Bounds(0, 0, thick, thick) : Bounds(0, 0, thick, thick);
    TRect last = horz ? Bounds(len - thick, 0, thick, thick) : Bounds(0, len - thick, thick, thick);
    for (TRect b : {first, last}) {
        paint::Fill(canvas, b, clBtnFace);
        paint::Raised(canvas, b);
    }
    // The track is what the two square end buttons leave: 121 - 2 * 17 = 87 for the default size.
    int track = len - 2 * thick;
    // A range of 0 is taken as 1 so that the divisions below are valid when Min equals Max.
    int range = std::max(m_max - m_min, 1);
    // With a page size the thumb shows the page's share of the whole and is at least 8 long: track
    // 87, page 25 and range 100 give 87 * 25 / 125 = 17. Without one it is square, or as long as
    // the track if that is shorter.
    int thumbLen = m_pageSize > 0 ? std::max(track * m_pageSize / (range + m_pageSize), 8) : std::min(thick, track);
    // The thumb travels over the track less its own length. With track 87, thumb 17 and a range of
    // 0 to 100, position 50 gives 17 + 70 * 50 / 100 = 52, and position 100 gives 87, where the
    // thumb ends at 104, just at the last button.
    int pos = thick + (track - thumbLen) * (m_position - m_min) / range;
    TRect thumb = horz ? Bounds(pos, 0, thumbLen, thick) : Bounds(0, pos, thick, thumbLen);
    paint::Fill(canvas, thumb, clBtnFace);
    paint::Raised(canvas, thumb);
}

}  // namespace zentra
