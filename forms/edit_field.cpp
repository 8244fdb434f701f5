/*
 * Runs a data-entry field as a hidden panel that steers separate controls: an editor chosen by
 * Typ, a prompt label and a refusal label, all children of the panel's parent and owned by its
 * owner. ShowText formats a value into the panel's caption, while SetEditorText and EditorText
 * carry the live editor's content as text. Parent, position and visibility given to the panel are
 * passed on, and placeEditor computes where the editor and prompt go. m_designing turns this
 * round: the panel shows and the editor hides. Copies take over the template's look and binding
 * settings and are bound afterwards.
 */
#include "forms/edit_field.h"

#include "forms/data_group_host.h"
#include "forms/data_panel.h"
#include "forms/dpanel.h"
#include "forms/edit_code.h"
#include "forms/edit_date.h"
#include "forms/field_format.h"
#include "platform/ui/canvas.h"
#include "platform/ui/ext_controls.h"
#include "platform/ui/forms.h"
#include "platform/ui/std_controls.h"
#include "storage/query/param_lookup.h"
#include "storage/schema/schema_model.h"

#include <QRegularExpression>

#include <algorithm>
#include <climits>
#include <vector>

namespace zentra {

namespace {

// The position of a caption is the numeric value of its TEdType, since the two functions below
// cast between index and kind. A new kind needs its caption at the matching place.
constexpr const char* kKindCaptions[] = {"Edit", "Combo", "Check", "List",       "Memo",
                                         "Date", "Image", "Time",  "Code Editor"};

// A control leaves its parent before it goes: a parent told of a window control's end
// only from the control's base destructor would count it as a graphic control.
void freeDetached(TControl* control)
{
    if (!control)
        return;
    control->SetParent(nullptr);
    delete control;
}

TAlignment alignmentOf(quint8 code)
{
    // Code 0 and unknown codes fall to the left.
    return code == 1 ? taRightJustify : code == 2 ? taCenter : taLeftJustify;
}

}  // namespace

const char* EditKindCaption(TEdType kind)
{
    // A value past the table is held to its last entry: with nine captions, a kind of 20 reads
    // index 8, "Code Editor", and not memory beyond the array.
    return kKindCaptions[std::min<size_t>(size_t(kind), std::size(kKindCaptions) - 1)];
}

std::optional<TEdType> EditKindFromCaption(const QString& caption)
{
    // The whole caption must match, letter case aside: "code editor" gives index 8, while " Edit"
    // with a leading space gives none.
    for (size_t i = 0; i < std::size(kKindCaptions); ++i)
        if (caption.compare(QLatin1String(kKindCaptions[i]), Qt::CaseInsensitive) == 0)
            return TEdType(i);
    return std::nullopt;
}

const TClassInfo* TEdit1::StaticClassInfo()
{
    static const TClassInfo* info = DefineClass<TEdit1, TCustomControl>("TEdit1", [](PropBuilder<TEdit1>& b) {
        // "Text" is the value as shown and goes through the display formatting; "Text1" is what
        // the live editor holds.
        b.Str("Text", &TEdit1::ShownValue, &TEdit1::ShowText)
            .Str("Text1", &TEdit1::EditorText, &TEdit1::SetEditorText)
            .Str("LCaption", &TEdit1::PromptText, &TEdit1::SetPrompt)
            .Bool("ReadOnly", &TEdit1::ReadOnly, &TEdit1::SetReadOnly);
    });
    return info;
}

TEdit1::TEdit1(TComponent* owner) : TCustomControl(owner)
{
    // The panel starts hidden because the editor is what the user works with; SetDesigning(true)
    // and PasteInto make the panel itself visible.
    SetVisible(false);
    createEditor();
}

TEdit1::~TEdit1()
{
    Destroying();
    // The editor and the prompt go with the field when the field goes first, or when the
    // field has no owner that would free them.
    if (!Owner() || !Owner()->IsDestroying()) {
        freeDetached(m_editor.get());
        freeDetached(m_prompt.get());
        freeDetached(m_refusalLabel.get());
    }
}

// --- Editor kinds ---

void TEdit1::SetEditKind(TEdType kind)
{
    // The old editor goes only when the kind really changes. For the same kind m_editorCreated
    // stays true, so the editor and its typed text are kept.
    if (kind != Typ)
        freeEditor();
    Typ = kind;
    if (kind == TEdType::etCheck) {
        // The 15 by 15 size is set before the editor is created, so createEditor already places
        // the box by it. A caller that wants another size must call SetBounds after this method,
        // as CloneForLine does.
        SetBounds(Left(), Top(), 15, 15);
        m_source.SetDecimals(0);
    }
    if (!m_editorCreated)
        createEditor();
}

void TEdit1::freeEditor()
{
    freeDetached(m_editor.get());
    m_editor = nullptr;
    // SetEditKind creates an editor only while this flag is false, so it has to fall together with
    // the pointer.
    m_editorCreated = false;
}

// Makes the control for Typ, gives it the field's owner and leaves it hidden until
// SetEditorVisible(true). From the constructor there may be no parent yet; SetParent hands it over
// later.
void TEdit1::createEditor()
{
    TComponent* owner = Owner();
    TControl* editor = nullptr;
    switch (Typ) {
    case TEdType::etEdit: {
        auto* edit = new TEdit(owner);
        edit->SetAlignment(EditorAlignment());
        editor = edit;
        break;
    }
    case TEdType::etCombo: {
        auto* combo = new TComboBox(owner);
        combo->Items()->SetList(m_dropDownItems);
        editor = combo;
        break;
    }
    case TEdType::etCheck: {
        auto* check = new TCheckBox(owner);
        // A check box field is centred from here on; the code is overwritten even when it was set
        // before.
        AlignmentCode = 2;
        editor = check;
        break;
    }
    case TEdType::etList: {
        auto* list = new TListBox(owner);
        list->SetMultiSelect(true);
        editor = list;
        break;
    }
    case TEdType::etMemo: {
        auto* memo = new TMemo(owner);
        memo->SetWordWrap(true);
        memo->SetScrollBars(ssVertical);
        memo->SetWantReturns(true);
        memo->SetWantTabs(WantTabs);
        editor = memo;
        break;
    }
    case TEdType::etDate: editor = new TBlankDateEdit(owner, TBlankDateEdit::Date); break;
    case TEdType::etTime: editor = new TBlankDateEdit(owner, TBlankDateEdit::Time); break;
    case TEdType::etImage: {
        auto* image = new TImage(owner);
        image->SetStretch(true);
        editor = image;
        break;
    }
    case TEdType::etCode: {
        auto* code = new TCodeEditor(owner);
        code->SetWantTabs(WantTabs);
        editor = code;
        break;
    }
    }
    // The tag holds the address of this field, which leads from the editor control back to its
    // field; the two labels carry -10 instead.
    editor->SetTag(qint64(reinterpret_cast<quintptr>(this)));
    editor->SetVisible(false);
    editor->SetShowHint(true);
    applyFont(*editor);
    // The pointer is stored before the calls below, because placeEditor and Editor() work on
    // m_editor.
    m_editor = editor;
    m_editorCreated = true;
    if (Parent())
        editor->SetParent(Parent());
    placeEditor();
    // SetReadOnly may have been called while another editor was in place, so the remembered state
    // is given to the new one. Only controls derived from TCustomEdit take it.
    if (TWinControl* focusable = Editor())
        if (auto* edit = dynamic_cast<TCustomEdit*>(focusable))
            edit->SetReadOnly(m_readOnly);
}

// Settings left at their defaults (no name or "System", size 0, no style) do not touch the
// control's font. A style, once any attribute is on, replaces the font's whole style, so additions
// such as the bold of a required prompt must come after this call.
void TEdit1::applyFont(TControl& control) const
{
    TFont* font = control.Font();
    if (!FontName.isEmpty() && FontName != u"System")
        font->SetName(FontName);
    if (FontSize > 0)
        font->SetSize(FontSize);
    TFontStyles style = 0;
    if (Bold)
        style |= FontStyle(fsBold);
    if (Italic)
        style |= FontStyle(fsItalic);
    if (Underline)
        style |= FontStyle(fsUnderline);
    if (StrikeOut)
        style |= FontStyle(fsStrikeOut);
    if (style)
        font->SetStyle(style);
}

TWinControl* TEdit1::Editor() const
{
    // Null both without an editor and for a control that is not a window control, so callers that
    // need focus or tab order must test the result.
    return dynamic_cast<TWinControl*>(m_editor.get());
}
TEdit* TEdit1::LineEdit() const
{
    // Typ is tested as well as the class, because TBlankDateEdit derives from TEdit and the cast
    // alone would also accept a date or time editor.
    return Typ == TEdType::etEdit ? dynamic_cast<TEdit*>(m_editor.get()) : nullptr;
}
TComboBox* TEdit1::ComboEditor() const
{
    return dynamic_cast<TComboBox*>(m_editor.get());
}
TCheckBox* TEdit1::CheckEditor() const
{
    return dynamic_cast<TCheckBox*>(m_editor.get());
}
TListBox* TEdit1::ListEditor() const
{
    return dynamic_cast<TListBox*>(m_editor.get());
}
TMemo* TEdit1::MemoEditor() const
{
    // This also returns a code editor, as TCodeEditor derives from TMemo; SetWantTabs relies on
    // that to reach both kinds.
    return dynamic_cast<TMemo*>(m_editor.get());
}
TBlankDateEdit* TEdit1::DateEditor() const
{
    return dynamic_cast<TBlankDateEdit*>(m_editor.get());
}
TImage* TEdit1::ImageEditor() const
{
    return dynamic_cast<TImage*>(m_editor.get());
}
TCodeEditor* TEdit1::CodeEditor() const
{
    return dynamic_cast<TCodeEditor*>(m_editor.get());
}

// --- Texts ---

void TEdit1::ShowText(const QString& value)
{
    // While the group's host has data opening off, the value and caption stay as they were; with
    // no user interface both are emptied and nothing is formatted.
    if (TDataPanel* group = m_source.Group) {
        if (group->Host().DataOpeningOff())
            return;
        if (group->Host().NoUserInterface()) {
            m_shown.clear();
            SetCaption(QString());
            return;
        }
    }
    // The value is kept as it came, apart from its caption, which holds the formatted form.
    // ShownValue can therefore be passed to another field's ShowText without formatting twice.
    m_shown = value;
    FieldDisplayInput in;
    in.fieldType = m_source.FieldType;
    in.displayFormat = m_source.DisplayFormat;
    in.effectiveFormat = m_source.EffectiveFormat;
    in.decimals = m_source.Decimals;
    in.fieldSize = m_source.SchemaField ? m_source.SchemaField->width : 0;
    in.textEditor = Typ != TEdType::etMemo && Typ != TEdType::etCode;
    const FieldDisplay shown = FormatFieldDisplay(value, in, AppFormatSettings());
    // The formatter decides two things apart: whether the kept value is dropped, and whether the
    // present caption stays in place of the new one.
    if (shown.clearValue)
        m_shown.clear();
    // Stars replace only the caption; m_shown keeps the plain value.
    if (!shown.keepCaption)
        SetCaption(Password == 1 ? PasswordStars(shown.caption) : shown.caption);
    // The hint is read back from the caption, so a password field's hint shows stars too. Memo
    // fields get no hint from here.
    if (m_source.FieldType != field_type::Memo)
        SetHint(Caption());
}

// Gives the editor's content in the form SetEditorText reads back: "1" or "0" for a check box, a
// count with indices for a list, lines joined by CR LF for memos. Without an editor, or for an
// image, it is empty.
QString TEdit1::EditorText() const
{
    TControl* editor = m_editor.get();
    if (!editor)
        return {};
    switch (Typ) {
    case TEdType::etEdit:
    case TEdType::etCombo: return editor->Text();
    case TEdType::etCheck:
        return static_cast<TCheckBox*>(editor)->Checked() ? QStringLiteral("1") : QStringLiteral("0");
    case TEdType::etList: {
        auto* list = static_cast<TListBox*>(editor);
        // The first part is held free for the count, which is known only after the loop. With
        // items 0 and 3 selected the parts become "2", "0", "3" and the text "2 0 3"; with none
        // selected it is "0".
        QStringList parts{QString()};
        for (int i = 0; i < list->Items()->Count(); ++i)
            if (list->Selected(i))
                parts << QString::number(i);
        parts[0] = QString::number(parts.size() - 1);
        return parts.join(u' ');
    }
    case TEdType::etMemo:
    case TEdType::etCode: return static_cast<TMemo*>(editor)->Lines()->List().join(QLatin1String("\r\n"));
    case TEdType::etDate:
    case TEdType::etTime: {
        // What does not read as a date stays as typed, so the check can refuse it.
        auto* date = static_cast<TBlankDateEdit*>(editor);
        return date->Value() ? date->ValueText() : date->Text().trimmed();
    }
    case TEdType::etImage: return {};
    }
    return {};
}

void TEdit1::SetEditorText(const QString& text)
{
    // The text is remembered even when there is no editor to take it.
    m_editorValue = text;
    TControl* editor = m_editor.get();
    if (!editor)
        return;
    switch (Typ) {
    case TEdType::etEdit:
    case TEdType::etCombo: editor->SetText(text); break;
    // Only the first character counts: "1" and "10" tick the box, while "0", "true" and an empty
    // text clear it.
    case TEdType::etCheck: static_cast<TCheckBox*>(editor)->SetChecked(text.startsWith(u'1')); break;
    case TEdType::etList: {
        auto* list = static_cast<TListBox*>(editor);
        // Reads the form EditorText writes: "2 0 3" selects items 0 and 3. An empty text counts as
        // 0 and only clears the selection.
        const QStringList parts = text.split(u' ', Qt::SkipEmptyParts);
        const int count = parts.isEmpty() ? 0 : parts.front().toInt();
        for (int i = 0; i < list->Items()->Count(); ++i)
            list->SetSelected(i, false);
        // The count is not relied on alone: "5 1" stops after its one index. An index that is no
        // number or lies outside the present items is passed over.
        for (int i = 1; i <= count && i < parts.size(); ++i) {
            bool ok = false;
            const int index = parts[i].toInt(&ok);
            if (ok && index >= 0 && index < list->Items()->Count())
                list->SetSelected(index, true);
        }
        break;
    }
    case TEdType::etMemo:
    case TEdType::etCode:
        static_cast<TMemo*>(editor)->Lines()->Clear();
        editor->SetText(text);
        break;
    case TEdType::etDate:
    case TEdType::etTime: static_cast<TBlankDateEdit*>(editor)->SetValueText(text); break;
    case TEdType::etImage: break;
    }
}

void TEdit1::SetDropDownItems(const QStringList& items)
{
    // The choices are kept whatever the kind, so a combo created later by createEditor is filled
    // with them.
    m_dropDownItems = items;
    TComboBox* combo = ComboEditor();
    if (!combo)
        return;
    // New choices leave the value the field shows as it was.
    const QString text = combo->Text();
    combo->Items()->SetList(items);
    combo->SetText(text);
}

void TEdit1::SetReadOnly(bool on)
{
    // The state is stored first, since createEditor reads it for an editor made later.
    m_readOnly = on;
    if (auto* edit = dynamic_cast<TCustomEdit*>(m_editor.get()))
        edit->SetReadOnly(on);
}

void TEdit1::SetWantTabs(bool on)
{
    WantTabs = on;
    if (TMemo* memo = MemoEditor())
        memo->SetWantTabs(on);
}

void TEdit1::SetRefusalReason(const QString& reason)
{
    // An empty reason withdraws the refusal: the editor's hint goes back to the caption and
    // showRefusal hides the word.
    m_refusal = reason;
    if (TControl* editor = m_editor.get())
        editor->SetHint(reason.isEmpty() ? Caption() : reason);
    showRefusal();
}

QString TEdit1::Title() const
{
    // The prompt label comes first because it holds the text as the user sees it, perhaps
    // translated, while LCaption is the text as written. The component's name is the last resort,
    // for a field bound to nothing.
    if (m_prompt && !m_prompt->Caption().isEmpty())
        return m_prompt->Caption();
    if (!LCaption.isEmpty())
        return LCaption;
    // A field of a record line has no prompt of its own: its column's caption names it.
    if (m_source.SchemaField && !m_source.SchemaField->caption.isEmpty())
        return m_source.SchemaField->caption;
    return m_source.FieldName.isEmpty() ? Name() : m_source.FieldName;
}

QString TEdit1::RefusalText() const
{
    return m_refusal.isEmpty() ? QString() : Title() + QStringLiteral(": ") + m_refusal;
}

namespace {

// Where the refusal's word goes beside `field`: under it, else to its right, else above it,
// else under everything in the parent: the first place inside the parent that covers no
// other field or caption. The word stays until the text is taken or given back.
TPoint refusalPlace(const TControl& field, const TControl& word, const TControl* ownPrompt, const TControl* ownEditor)
{
    const TWinControl* parent = field.Parent();
    TRect f = field.BoundsRect();
    // The editor can be larger than its field, a list being four times as high, so the place is
    // reckoned from the rectangle around both. A hidden editor takes no room.
    if (ownEditor && ownEditor->Visible()) {
        const TRect e = ownEditor->BoundsRect();
        f = {std::min(f.Left, e.Left), std::min(f.Top, e.Top), std::max(f.Right, e.Right),
             std::max(f.Bottom, e.Bottom)};
    }
    const int w = word.Width(), h = word.Height();
    int lowest = f.Bottom;
    std::vector<TRect> taken;
    for (int i = 0; parent && i < parent->ControlCount(); ++i) {
        const TControl* other = parent->Controls(i);
        // The field's own controls do not stand in the way of its word. An aligned control is left
        // out because it may span the parent and would then rule out the places in it.
        if (other == &field || other == &word || other == ownPrompt || other == ownEditor || !other->Visible()
            || other->Align() != alNone)
            continue;
        taken.push_back(other->BoundsRect());
        lowest = std::max(lowest, other->BoundsRect().Bottom);
    }
    // Without a parent there are no edges to respect, so the limits are as wide as an int allows.
    const int width = parent ? parent->ClientWidth() : INT_MAX, height = parent ? parent->ClientHeight() : INT_MAX;
    // A word that would run past the parent's right edge starts further left, so it is read
    // whole rather than cut at the edge.
    const auto within = [&](int left) { return std::max(0, std::min(left, width - w)); };
    // In a parent 200 wide, a word 80 wide under a field at 150 starts at min(150, 120) = 120 and
    // ends at the edge; one wider than the parent starts at 0. The place to the right is not
    // shifted, as that would push it back over the field, which is not among the taken rectangles.
    const TPoint candidates[] = {{within(f.Left), f.Bottom + 1},
                                 {f.Right + 4, f.Top},
                                 {within(f.Left), f.Top - h - 1},
                                 {within(f.Left), lowest + 2}};
    for (const TPoint& at : candidates) {
        const TRect r = Bounds(at.X, at.Y, w, h);
        const bool inside = r.Left >= 0 && r.Top >= 0 && r.Right <= width && r.Bottom <= height;
        // Edges that merely touch do not overlap: a word starting at 100 is free of a control
        // whose Right is 100.
        const bool free = std::none_of(taken.begin(), taken.end(), [&](const TRect& t) {
            return r.Left < t.Right && t.Left < r.Right && r.Top < t.Bottom && t.Top < r.Bottom;
        });
        if (inside && free)
            return at;
    }
    return candidates[3];  // below everything, where it may need the parent scrolled
}

// What a field's copy takes of its template's binding: the table, field, group and lookup it
// shows and how it formats them (its line number and binding are the copy's own).
void copyBinding(const TDSource& from, TDSource& to)
{
    // Group and SavedTableIndex must be carried over, since CloneForLine and PasteInto bind the
    // copy by them.
    to.Group = from.Group;
    to.SavedTableIndex = from.SavedTableIndex;
    to.FieldName = from.FieldName;
    to.TableName = from.TableName;
    to.GroupFieldName = from.GroupFieldName;
    to.LookupKind = from.LookupKind;
    to.FieldType = from.FieldType;
    to.EditingForm = from.EditingForm;
    to.FunctionText = from.FunctionText;
    to.SetFormat(from.DisplayFormat);
    to.VariableName = from.VariableName;
    to.SelectionList = from.SelectionList;
    to.IndexName = from.IndexName;
}

}  // namespace

// The word shows at once, not as a hint that would wait for the mouse, and never over
// another field.
void TEdit1::showRefusal()
{
    // Without a reason the label is only hidden, ready to be used again by the next refusal.
    if (m_refusal.isEmpty()) {
        if (m_refusalLabel)
            m_refusalLabel->SetVisible(false);
        return;
    }
    if (!m_refusalLabel) {
        auto* label = new TLabel(Owner());
        label->SetTag(-10);
        label->SetTransparent(false);
        label->SetAutoSize(true);
        label->SetColor(clInfoBk);
        label->Font()->SetColor(clRed);
        m_refusalLabel = label;
    }
    TLabel* label = m_refusalLabel.get();
    // Parent and caption come before the place is sought: the label sizes itself to its text, and
    // refusalPlace measures its width and height.
    label->SetParent(Parent());
    label->SetCaption(RefusalText());
    const TPoint at = refusalPlace(*this, *label, m_prompt.get(), m_editor.get());
    label->SetLeft(at.X);
    label->SetTop(at.Y);
    label->SetVisible(true);
    label->BringToFront();
}

bool TEdit1::LeaveEditing()
{
    // The result tells the caller whether the field may be left. When the edit is not accepted,
    // focus goes back to the editor.
    if (m_source.AcceptEdit())
        return true;
    FocusEditor();
    return false;
}

// --- Prompt, visibility and geometry ---

void TEdit1::SetPrompt(const QString& prompt)
{
    LCaption = prompt;
    if (prompt.isEmpty())
        return;
    if (!m_prompt) {
        auto* label = new TLabel(Owner());
        label->SetTag(-10);
        label->SetTransparent(true);
        label->SetAutoSize(false);
        // A prompt made late takes the editor's visibility, so it does not appear beside a field
        // that is still hidden.
        label->SetVisible(m_editor && m_editor->Visible());
        m_prompt = label;
    }
    TLabel* label = m_prompt.get();
    label->SetParent(Parent());
    applyFont(*label);
    // Bold is added after applyFont, which may have replaced the style, and is joined to it so
    // that italic or underline stay.
    if (m_source.Required)
        label->Font()->SetStyle(label->Font()->Style() | (FontStyle(fsBold)));
    // The form shows the prompt in the session's language; the record keeps it as written.
    TDataGroupHost* host = nullptr;
    // The nearest data group host up the chain of owners supplies the translation; if there is
    // none, the search ends with a null host.
    for (TComponent* owner = Owner(); owner && !host; owner = owner->Owner())
        host = dynamic_cast<TDataGroupHost*>(owner);
    label->SetCaption(m_designing ? prompt : TranslateOrKeep(host, prompt));
    label->SetAlignment(taRightJustify);
    // With PromptWidth 0 the label's width follows from its caption, so placing has to wait until
    // the caption is set.
    placeEditor();
    label->BringToFront();
}

void TEdit1::SetEditorVisible(bool show)
{
    TControl* editor = m_editor.get();
    if (editor) {
        editor->SetVisible(show);
        // A negative TabNumber leaves the editor's tab order, tab stop and enabled state
        // untouched.
        if (TabNumber >= 0)
            if (TWinControl* focusable = Editor()) {
                focusable->SetTabOrder(std::min(TabNumber, 32767));
                focusable->SetTabStop(TabStopsHere());
                // Memo and code editors keep the enabled state they have; the other kinds are
                // enabled here.
                if (Typ != TEdType::etMemo && Typ != TEdType::etCode)
                    focusable->SetEnabled(true);
                // The panel gives up its own tab stop, so that Tab reaches the editor and does not
                // halt on the panel behind it.
                SetTabStop(false);
            }
        // Alignment and password depend on fields that may have changed since the editor was
        // created, so they are applied again at this point. A null character takes the masking
        // off.
        if (TEdit* edit = LineEdit()) {
            edit->SetAlignment(EditorAlignment());
            edit->SetPasswordChar(Password == 1 ? QChar(u'*') : QChar());
        }
    }
    if (m_prompt)
        m_prompt->SetVisible(show);
    placeEditor();
}

void TEdit1::SetDesigning(bool on)
{
    // A field in a list column cannot enter design mode, but turning the mode off still runs
    // through.
    if (m_source.InListColumn && on)
        return;
    // This is set before SetPrompt and Paint come into play, as both read it.
    m_designing = on;
    // Designed, every field takes the pointer; running, a field numbered -1 stays disabled
    // as it was loaded.
    SetEnabled(on || TabNumber != -1);
    SetEditorVisible(!on);
    // The panel is what the designer's pointer takes; its caption is painted over it.
    SetVisible(on);
    if (on)
        BringToFront();
    // The prompt is set again because its text depends on the mode: as written when designed,
    // translated when running.
    if (!LCaption.isEmpty())
        SetPrompt(LCaption);
    // SetEditorVisible(false) has hidden the prompt along with the editor, but a designed field
    // still shows it.
    if (m_prompt)
        m_prompt->SetVisible(true);
    Invalidate();
}

QString TEdit1::DesignCaption() const
{
    const TDSource& s = m_source;
    // Without a schema field the caption is the variable's name if there is one, else the field
    // name.
    if (!s.SchemaField)
        return !s.VariableName.isEmpty() ? s.VariableName : s.FieldName;
    if (s.TableEntry <= 0)
        return s.SchemaField->name;
    // A field reached through a lookup is named by three parts, for example ORDERS.CUSTOMER.NAME:
    // table, entry field, shown field. If the table or the entry field is not found, "<error>"
    // stands in the designer in its place.
    const TSTable* table = s.Group ? s.Group->TableAt(s.SavedTableIndex) : nullptr;
    if (!table || !s.LookupEntryField)
        return QStringLiteral("<error>");
    return table->name + u'.' + s.LookupEntryField->name + u'.' + s.SchemaField->name;
}

void TEdit1::Paint(TCanvas& canvas)
{
    if (!m_designing)
        return;
    // A single black frame on the field's colour, the binding's name inside.
    const TRect all{0, 0, Width(), Height()};
    canvas.Brush()->SetColor(Color());
    canvas.FillRect(all);
    canvas.Brush()->SetColor(clBlack);
    canvas.FrameRect(all);
    canvas.Brush()->SetStyle(bsClear);
    const QString caption = DesignCaption();
    // The caption is centred in height: a panel 21 high with text 13 high starts it at 4. Text
    // taller than the panel starts at 0, so its top is not cut off.
    canvas.TextOut(3, std::max(0, (Height() - canvas.TextHeight(caption)) / 2), caption);
}

TAlignment TEdit1::EditorAlignment() const
{
    // A Float field is right-aligned whatever its AlignmentCode says.
    return m_source.FieldType == field_type::Float ? taRightJustify : alignmentOf(AlignmentCode);
}

bool TEdit1::IsEditorVisible() const
{
    return m_editor && Typ != TEdType::etImage && m_editor->Visible();
}

// Returns quietly when there is nothing to focus, so LeaveEditing can call it without tests of its
// own. The form is asked first and the editor takes focus directly only when it stands in no form.
void TEdit1::FocusEditor()
{
    TWinControl* editor = Editor();
    if (!editor || Typ == TEdType::etImage)
        return;
    if (m_source.Group && m_source.Group->Host().NoUserInterface())
        return;
    if (!editor->CanFocus())
        return;
    if (TCustomForm* form = editor->GetParentForm())
        form->FocusControl(editor);
    else
        editor->SetFocus();
}

void TEdit1::LoadTblList(TZThread* session)
{
    if (m_source.TblListName.isEmpty())
        return;
    // The kind changes before the lookup, so a named list without values still ends as an empty
    // combo.
    SetEditKind(TEdType::etCombo);
    const QString values = LookUp(QStringLiteral("TBL"), QStringLiteral("TBL_C"), {m_source.TblListName},
                                  QStringLiteral("VALUES1"), {}, session);
    // Lines may end in LF or CR LF. An empty result is handled apart because splitting an empty
    // text would give one blank choice.
    m_source.TblValues = values.isEmpty() ? QStringList() : values.split(QRegularExpression(QStringLiteral("\\r?\\n")));
    if (TComboBox* combo = ComboEditor()) {
        combo->Items()->Clear();
        for (const QString& line : m_source.TblValues)
            combo->Items()->Add(line);
    }
}

void TEdit1::FitInParent()
{
    BringToFront();
    TWinControl* parent = Parent();
    if (!parent)
        return;
    // Across an axis with a visible scroll bar the field may lie beyond the edge, as it can be
    // scrolled to; the limits below apply only to an axis without one.
    const auto* scrolling = dynamic_cast<const TScrollingWinControl*>(parent);
    const bool scrollsAcross = scrolling && scrolling->HorzScrollBar()->Visible();
    const bool scrollsDown = scrolling && scrolling->VertScrollBar()->Visible();
    int left = Left(), top = Top(), width = Width(), height = Height();
    // In a parent 300 wide, a field at 250 with width 100 is cut to 50. At 310 the width becomes
    // -10, which the check below turns into 20.
    if (!scrollsAcross && left + width > parent->ClientWidth())
        width = parent->ClientWidth() - left;
    if (!scrollsDown && top + height > parent->ClientHeight())
        height = parent->ClientHeight() - top;
    if (height <= 0)
        height = 5;
    if (width <= 0)
        width = 20;
    if (!scrollsDown && top < 0)
        top = 0;
    if (!scrollsAcross && left < 0)
        left = 0;
    SetBounds(left, top, width, height);
}

TEdit1* TEdit1::CloneForLine(TEdit1& templ, int a, int gap)
{
    // The copy belongs to the template's owner, which frees it, so the caller need not.
    auto* copy = new TEdit1(templ.Owner());
    copy->SetParent(templ.Parent());
    copy->AlignmentCode = templ.AlignmentCode;
    copy->FontName = templ.FontName;
    copy->FontSize = templ.FontSize;
    copy->Bold = templ.Bold;
    copy->Italic = templ.Italic;
    copy->Underline = templ.Underline;
    copy->StrikeOut = templ.StrikeOut;
    copy->PromptWidth = templ.PromptWidth;
    copy->TabNumber = templ.TabNumber;
    copy->SetEditKind(templ.Typ);
    copy->SetBounds(templ.Left(), templ.Top() + a * (templ.Height() + gap - 1), templ.Width(), templ.Height());
    copy->ShowText(templ.ShownValue());
    copyBinding(templ.Source(), copy->Source());
    const TDSource& from = templ.Source();
    TDSource& to = copy->Source();
    to.LineNumber = from.LineNumber + a;
    copy->SetPrompt(templ.LCaption);
    copy->SetEditorVisible(true);
    try {
        if (to.Group && to.SavedTableIndex != -1)
            to.Bind(-1, to.SavedTableIndex);
        else
            to.Bind(-1, -1);
    } catch (const std::exception&) {
        // A copy that cannot be bound stays unbound, as its template would.
    }
    return copy;
}

TEdit1* TEdit1::CloneToClipboard(TEdit1& templ)
{
    // The copy is owned by the template's parent but is given no parent itself, so it is not shown
    // until PasteInto places it.
    auto* copy = new TEdit1(templ.Parent());
    copy->AlignmentCode = templ.AlignmentCode;
    copy->FontName = templ.FontName;
    copy->FontColor = templ.FontColor;
    copy->FontSize = templ.FontSize;
    copy->FontHeight = templ.FontHeight;
    copy->Bold = templ.Bold;
    copy->Italic = templ.Italic;
    copy->Underline = templ.Underline;
    copy->StrikeOut = templ.StrikeOut;
    copy->Explanation = templ.Explanation;
    copy->SetBounds(templ.Left(), templ.Top(), templ.Width(), templ.Height());
    copy->ShowText(templ.ShownValue());
    copyBinding(templ.Source(), copy->Source());
    copy->SetPrompt(templ.LCaption);
    return copy;
}

void TEdit1::PasteInto(TEdit1& field, TWinControl& parent)
{
    field.SetParent(&parent);
    field.SetVisible(true);
    auto* panel = dynamic_cast<TDPanel*>(&parent);
    // Outside a panel with a group there is nothing to bind to, and the field keeps the group it
    // was copied with.
    if (!panel || !panel->Group)
        return;
    TDSource& source = field.Source();
    // The group is exchanged before Bind, so the saved table index is looked up in the group of
    // the panel pasted into.
    source.Group = panel->Group;
    try {
        source.Bind(-1, source.SavedTableIndex);
    } catch (const std::exception&) {
        // A copy whose field the new group lacks stays unbound, named as it was.
    }
}

// Editor, prompt and refusal word stand beside the field in the same parent, not inside it, so
// they would stay behind if they were not moved along.
void TEdit1::SetParent(TWinControl* parent)
{
    TCustomControl::SetParent(parent);
    if (m_refusalLabel)
        m_refusalLabel->SetParent(parent);
    if (m_editor)
        m_editor->SetParent(parent);
    if (m_prompt)
        m_prompt->SetParent(parent);
}

void TEdit1::SetBounds(int left, int top, int width, int height)
{
    TCustomControl::SetBounds(left, top, width, height);
    // The editor has bounds of its own in the parent, so moving or resizing the panel must place
    // it again.
    placeEditor();
}

void TEdit1::SetEnlarged(bool on)
{
    if (on == m_enlarged)
        return;
    m_enlarged = on;
    placeEditor();
    // The enlarged editor reaches over its neighbours and must lie above them.
    if (on && m_editor)
        m_editor->BringToFront();
}

void TEdit1::placeEditor()
{
    if (TControl* editor = m_editor.get()) {
        if (m_enlarged) {
            const bool dropDown =
                (m_source.LookupKind == 1 || !m_source.SelectionList.isEmpty()) && Typ != TEdType::etCombo;
            // With a drop-down the doubled width gives up 2 * Height - 1 at the right: for 100 by
            // 20 it is 200 - 39 = 161. A narrow field does not shrink: for 30 by 20 the sum is 21,
            // and the field's own 30 is used.
            const int width = dropDown ? 2 * Width() - (2 * Height() - 1) : 2 * Width();
            editor->SetBounds(Left(), Top() - 5, std::max(width, Width()), 2 * Height());
        } else {
            switch (Typ) {
            // The box is a square with the field's height as its side, whatever the width.
            case TEdType::etCheck: editor->SetBounds(Left(), Top(), Height(), Height()); break;
            case TEdType::etList: editor->SetBounds(Left(), Top(), Width(), Height() * 4); break;
            default: editor->SetBounds(Left(), Top(), Width(), Height());
            }
        }
    }
    if (TLabel* label = m_prompt.get()) {
        const int size = std::max(label->Font()->Size(), 1);
        // Without a set width the room is estimated by the number of characters: at size 8 a
        // caption of 5 gets 9 * 5 = 45, so the label runs from Left - 55 to Left - 10. The size is
        // held to at least 1 to keep the width and height positive.
        const int width = PromptWidth != 0 ? PromptWidth : (size + 1) * int(label->Caption().size());
        label->SetBounds(Left() - width - 10, Top() + 1, width, 2 * size);
    }
}

}  // namespace zentra
