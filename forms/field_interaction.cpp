#include "forms/field_interaction.h"

#include "core/config/appl_settings.h"
#include "core/users/user_interaction.h"
#include "forms/data_panel.h"
#include "forms/dform.h"
#include "forms/dpanel.h"
#include "forms/edit_field.h"
#include "forms/field_buttons.h"
#include "forms/field_format.h"
#include "forms/field_lookup_list.h"
#include "forms/form_host.h"
#include "forms/hook_ports.h"
#include "forms/panel1.h"
#include "platform/base/log_sink.h"
#include "platform/db/dataset.h"
#include "platform/db/field.h"
#include "platform/ui/app_hook.h"
#include "platform/ui/forms.h"
#include "platform/ui/std_controls.h"
#include "script/engine.h"
#include "script/procedure.h"
#include "storage/schema/schema_model.h"
#include "storage/tables/flat_table.h"
#include "storage/tables/ztable.h"

#include <utility>

namespace zentra {

bool field_keys::IsNonEditing(quint16 key)
{
    switch (key) {
    case Backspace:
    case Tab:
    case Enter:
    case Esc:
    case PageUp:
    case PageDown:
    case End:
    case Home:
    case Up:
    case Down:
    case Delete: return true;
    default: return false;
    }
}

bool field_keys::StopsSearch(quint16 key)
{
    switch (key) {
    case Tab:
    case Esc:
    case End:
    case Home:
    case Up:
    case Down:
    case Delete: return true;
    default: return false;
    }
}

namespace {

using namespace field_keys;

bool refusesTyping(const TEdit1& field)
{
    return !field.Enabled() || field.TabNumber == -1;
}

// A refused key is sounded and goes no further.
void refuseKey(TFieldUiState* ui, TAppMessage& message, bool& handled)
{
    if (ui)
        ++ui->Beeps;
    message.Key = 0;
    message.Char = QChar();
    message.Shift = 0;
    handled = true;
}

bool held(const TAppMessage& message, TShiftStateBit bit)
{
    return (message.Shift & ShiftBit(bit)) != 0;
}

bool recordLines(const TEdit1& field)
{
    const TDataPanel* group = field.Source().Group;
    return group && group->Task == TTask::ptBrowseEdit;
}

// The width a text column of the group's rows allows; 0 for no limit.
int columnWidth(const TEdit1& field)
{
    const TDSource& source = field.Source();
    if (source.LookupKind != 0 || source.InListColumn || source.FieldName.isEmpty() || !source.Group)
        return 0;
    if (source.FieldType != ftype::String && source.FieldType != ftype::WideString)
        return 0;
    db::Dataset* rows = source.Group->MainRows();
    const db::Field* column = rows && rows->isActive() ? rows->findField(source.FieldName) : nullptr;
    return column ? column->size() : 0;
}

// Puts the binding's value into the editor without taking it for typing.
void showValue(TDForm* form, TEdit1& field)
{
    if (form)
        form->FieldUi().Showing = true;
    field.Source().ShowValue();
    if (form)
        form->FieldUi().Showing = false;
}

QString changeEventName(const TEdit1& field)
{
    const QString& bound = field.Source().FieldName;
    return (bound.isEmpty() ? field.Name() : bound) + QStringLiteral("_OnChange");
}

// A field entered outside its panel's visible frame scrolls the panel until it stands at
// the frame's edge.
bool outside(int at, int extent)
{
    return at < 1 || at >= extent;
}

// Record lines shown without a grid scroll inside the panel that holds their panel: that
// container scrolls the lines' panel into view, and the lines' panel its own columns.
void scrollLinesIntoView(TEdit1& field, TPanel1& lines, TPanel1& container)
{
    if (lines.VertScrolling == 0 && outside(lines.Top() + field.Top(), container.Height()))
        container.ScrollVertTo(container.VOffset() + lines.Top() + field.Top());
    const int left = lines.Left() + field.Left();
    if (lines.HorzScrolling == 0) {
        if (outside(left, container.Width()))
            container.ScrollHorzTo(container.HOffset() + left);
        return;
    }
    if (outside(left, container.Width()))
        lines.ScrollHorzTo(lines.HOffset() + field.Left());
    if (const int right = lines.Left() + field.Left() + field.Width(); outside(right, container.Width())) {
        int offset = container.Left() + right + lines.HOffset() - container.Width();
        if (auto* panel = dynamic_cast<TDPanel*>(&lines); panel && panel->VertBar && panel->VertBar->Visible())
            offset += panel->VertBar->Width();
        lines.ScrollHorzTo(offset);
    }
}

void scrollIntoView(TEdit1& field)
{
    auto* panel = dynamic_cast<TPanel1*>(field.Parent());
    if (!panel)
        return;
    const TDataPanel* group = field.Source().Group;
    if (group && group->Task == TTask::ptBrowseEdit && group->DisplayType == 0)
        if (auto* container = dynamic_cast<TPanel1*>(panel->Parent())) {
            scrollLinesIntoView(field, *panel, *container);
            return;
        }
    if (field.Top() < 1 || field.Top() >= panel->Height())
        panel->ScrollVertTo(panel->VOffset() + field.Top());
    if (field.Left() < 1 || field.Left() >= panel->Width())
        panel->ScrollHorzTo(panel->HOffset() + field.Left());
}

// A computed number without a column of its own reads as the amounts beside it do:
// thousands grouped, the binding's decimals, to the right.
void showAsAmount(TEdit1& field)
{
    field.Source().FieldType = ftype::Float;
    field.AlignmentCode = 1;
    if (TEdit* editor = field.LineEdit())
        editor->SetAlignment(taRightJustify);
}

// A number field takes no letters: the key is refused as it is typed, and the field says
// why, rather than the whole text at the end.
void refuseLetterInNumber(TEdit1& field, QChar& key)
{
    const TDSource& source = field.Source();
    if (!key.isLetter() || !field_type::IsNumber(source.FieldType) || source.LookupKind != 0
        || !source.SelectionList.isEmpty() || !source.FunctionText.isEmpty())
        return;
    if (TDForm* form = FieldForm(field)) {
        ++form->FieldUi().Beeps;
        form->FieldUi().KeyRefused = true;
    }
    field.SetRefusalReason(QStringLiteral("'%1' is not part of a number").arg(key));
    key = QChar();
}

// Whether the focus went into the field's open drop-down list (a click on its rows).
bool focusInList(TFieldUiState& ui, TEdit1& field)
{
    TCustomForm* window = field.Editor() ? field.Editor()->GetParentForm() : nullptr;
    TWinControl* now = window ? window->ActiveControl() : nullptr;
    return ui.OpenList && ui.OpenList->Holds(now);
}

// Whether the focus went to one of the field's side buttons: the drop-down or the "!"
// button takes over the field, which is then not checked as left.
bool focusOnSideButton(TFieldUiState& ui, TEdit1& field)
{
    TCustomForm* window = field.Editor() ? field.Editor()->GetParentForm() : nullptr;
    TWinControl* now = window ? window->ActiveControl() : nullptr;
    return now && (now == ui.DropDownButton.get() || now == ui.NowExplainButton.get());
}

// A looked-up field left with text typed over its record's (its list dismissed before a
// choice) takes the first record the text finds, as the list would have shown it first.
// Finding none, the field refuses the text as a number field refuses a letter: it keeps
// the focus and the text, says under itself that nothing matches, and the record keeps
// its value until the user corrects the text or gives it back with Esc.
bool takeTypedLookup(TDForm& form, TEdit1& field)
{
    const QString typed = field.EditorText();
    std::unique_ptr<FieldLookupRows> rows = FieldLookupRows::ForField(field, form.Session());
    if (rows) {
        const bool fromStart = form.Host() && form.Host()->Settings().SearchFromStart == 1;
        rows->Search(LookupSearchPattern(typed, fromStart));
        if (rows->RowCount() > 0) {
            field.SetRefusalReason(QString());
            CarryLookupKey(form, field, rows->Value(0, rows->KeyColumn()));
            return true;
        }
    }
    // Short as the other refusals, so that it fits under the field; the field's hint, which
    // shows the refusal too, says what to do.
    ++form.FieldUi().Beeps;
    field.SetRefusalReason(QStringLiteral("'%1' matches no record").arg(typed));
    if (TControl* editor = field.Editor()) {
        const QString key = QStringLiteral("USE_LIST_TO_UPDATE_FIELD");
        const QString advice = form.Translate(key);
        editor->SetHint(field.RefusalReason() + QStringLiteral(". ")
                        + (advice == key ? QStringLiteral("Choose the value from the field's list") : advice));
    }
    field.FocusEditor();
    return false;
}

// The form's check of the field the user leaves, once its text is taken. A field of a
// browse group is not checked. A required field that no schema column backs (the schema
// checks its own columns when the record is saved) takes the focus back while empty. The
// field's validation procedure (its "BeforeExit" routine) runs either way with the
// binding's table, field and value; what it answers is not used, and its failure is the
// application's to report, not the field's. False refuses.
bool validateLeftField(TDForm& form, TEdit1& field)
{
    TDSource& source = field.Source();
    if (source.Group && source.Group->Task == TTask::ptBrowse)
        return true;
    bool passed = true;
    if (!source.SchemaField && source.Required && source.GetFieldText().isEmpty() && field.IsEditorVisible()) {
        ++form.FieldUi().Beeps;
        field.FocusEditor();
        passed = false;
    }
    if (!field.BeforeExit.isEmpty()) {
        Arguments arguments;
        arguments[0] = source.TableName;
        arguments[1] = source.FieldName;
        arguments[2] = source.GetFieldText();
        // The group's in-memory table is not an object scripts can hold here: the routine
        // reads the record through the form's own functions.
        arguments[3] = QStringLiteral("0");
        form.FireFormEvent(field.BeforeExit, 4, arguments);
    }
    return passed;
}

// The current field for the application's message hook.
class CurrentFieldPort final : public HookFieldPort {
public:
    explicit CurrentFieldPort(TDForm& form) : m_form(form) {}
    TWinControl* FieldControl() override { return field() ? field()->Editor() : nullptr; }
    int TabNumber() const override { return field() ? field()->TabNumber : 0; }
    bool HasMemoEditor() const override { return field() && field()->Typ == TEdType::etMemo; }
    bool HasCodeEditor() const override { return field() && field()->Typ == TEdType::etCode; }
    void HandleEditKey(TAppMessage& message, bool& handled) override
    {
        if (TEdit1* f = field())
            FieldKeyDown(*f, message, handled);
    }
    void HandleKeyPress(TAppMessage& message, bool& handled) override
    {
        if (TEdit1* f = field())
            FieldKeyUp(*f, message, handled);
    }

private:
    TEdit1* field() const { return m_form.CurrentEdit(); }
    TDForm& m_form;
};

}  // namespace

void FieldEnter(TEdit1& field)
{
    TDForm* form = FieldForm(field);
    if (!form)
        return;
    form->SetCurrentField(&field);
    if (FormHost* runtime = form->Host())
        if (auto* panel = dynamic_cast<TDPanel*>(field.Parent()))
            runtime->SetCurrentPanel(panel);
    // A field the developer clicks in design is not entered: its editor shows the field's
    // name, and leaving it after the design must not take that for the user's typing.
    if (form->Designing())
        return;
    form->FieldUi().Entered = &field;
    form->FieldUi().KeyRefused = false;
    TDSource& source = field.Source();
    if (!source.Editable || source.FieldType == ftype::Blob)
        return;
    scrollIntoView(field);
    if (FormHost* runtime = form->Host(); runtime && runtime->Settings().EnlargedEditing == 1)
        field.SetEnlarged(true);
    ShowSideButtons(*form, field);
    if (source.LineNumber >= 0 && source.Group) {
        source.Group->First();
        source.Group->MoveBy(source.Group->TopLine() + source.LineNumber);
    }
    // A refused text stays in the editor for the user to correct: showing the binding's
    // value would blank it, and a save would then store the blank. What the field held
    // when the user first came stays what Esc gives back.
    if (!field.RefusalReason().isEmpty())
        return;
    showValue(form, field);
    if (TEdit* editor = field.LineEdit(); editor && field.Typ == TEdType::etEdit)
        editor->SelectAll();
    // What a dismissed list or a lookup left without a choice gives back.
    form->FieldUi().EnteredText = field.EditorText();
    form->FieldUi().SavedValue = source.ValueText;
    form->FieldUi().SavedShown = source.GetShownText();
}

void FieldExit(TEdit1& field)
{
    TDForm* form = FieldForm(field);
    if (!form || form->Designing())
        return;
    TFieldUiState& ui = form->FieldUi();
    // Only the field the user came into is left: the model may leave a field it had only
    // begun to enter while a refused one takes the focus back.
    if (ui.Entered.get() != &field)
        return;
    TDSource& source = field.Source();
    field.SetEnlarged(false);
    const bool changed = field.EditorText() != ui.EnteredText;
    if (source.InListColumn)
        return;
    if (ui.ListOpen() && ui.LookupField.get() == &field && !focusInList(ui, field)) {
        // The list belongs to the field: leaving for anywhere but the list dismisses it.
        // What was typed stays to be looked up below, rather than the record's text the
        // dismissed list shows again.
        const QString typed = field.EditorText();
        CloseFieldList(*form, false);
        if (changed && source.LookupKind == 1)
            field.SetEditorText(typed);
    }
    const bool listHoldsChoice = ui.ListOpen() && ui.LookupField.get() == &field;
    const bool lookedUp = source.LookupKind == 1 || source.LookupKind == 2;
    if (lookedUp) {
        // A looked-up value changes through its list; what was typed without choosing a
        // row gives way to the record's own text again (an open list keeps it).
        // Emptying the text takes the related record away.
        if (changed && !listHoldsChoice) {
            // Text typed over the record's own (or into an empty field) is looked up; the
            // record's own text, as a choice from the list left it, is not looked up again.
            const bool typedOver = !field.EditorText().isEmpty()
                                   && (source.ValueText.isEmpty() || field.EditorText() != ui.SavedShown)
                                   && !focusOnSideButton(ui, field);
            if (typedOver && !takeTypedLookup(*form, field)) {
                ui.CheckArmed = false;
                return;
            }
            if (!typedOver)
                CarryLookupKey(*form, field, field.EditorText().isEmpty() ? QString() : ui.SavedValue);
            form->SetModified(true);
        }
    } else if (changed || !field.RefusalReason().isEmpty()) {
        // A field still holding refused text is taken again, changed or not. Text that does
        // not read for the field's type is not taken: the field keeps the focus and says
        // why, the record keeps its value, and the check waits for the user to type.
        if (!field.LeaveEditing()) {
            ui.CheckArmed = false;
            return;
        }
        form->SetModified(true);
        // The number taken shows as the field formats it ("1234,5" becomes "1.234,50").
        if (field_type::IsNumber(source.FieldType) && field.Typ == TEdType::etEdit)
            showValue(form, field);
        ui.EnteredText = field.EditorText();
    }
    // Computed fields follow a value taken here, and whatever the field's validation
    // routine changed; a refused check leaves them until the field passes.
    const bool recompute = changed && !lookedUp;
    const int line = source.LineNumber;
    if (listHoldsChoice || !ui.CheckArmed || focusOnSideButton(ui, field)) {
        if (recompute)
            RunFormFunctions(*form, line);
        return;
    }
    if (!validateLeftField(*form, field)) {
        ui.CheckArmed = false;
        return;
    }
    if (recompute || !field.BeforeExit.isEmpty())
        RunFormFunctions(*form, line);
}

void FieldChanged(TEdit1& field)
{
    TDForm* form = FieldForm(field);
    if (form && form->FieldUi().Showing)
        return;
    const QString text = field.EditorText();
    if (text == field.ShownValue())
        return;
    field.ShowText(text);
    if (!form || form->Designing() || form->CurrentEdit() != &field)
        return;
    if (recordLines(field)
        && (field.Source().FieldType == ftype::Memo || field.Typ == TEdType::etCheck || field.Typ == TEdType::etDate
            || field.Typ == TEdType::etTime))
        AcceptFieldLine(field);
    Arguments arguments;
    arguments[0] = text;
    form->FireFormEvent(changeEventName(field), 1, arguments);
}

void FieldKeyDown(TEdit1& field, TAppMessage& message, bool& handled)
{
    TDForm* form = FieldForm(field);
    if (!form)
        return;
    if (!form->Designing())
        form->FieldUi().KeyDown = message.Key;
    if (form->Designing() || handled)
        return;
    TFieldUiState& ui = form->FieldUi();
    const quint16 key = message.Key;
    // The plain list has no keyboard of its own: the field steers it.
    if (ui.ListOpen() && ui.LookupField.get() == &field) {
        switch (key) {
        case Up:
            MoveInOpenList(*form, -1);
            handled = true;
            return;
        case Down:
            MoveInOpenList(*form, 1);
            handled = true;
            return;
        case PageUp:
            MoveInOpenList(*form, -8);
            handled = true;
            return;
        case PageDown:
            MoveInOpenList(*form, 8);
            handled = true;
            return;
        case Enter:
            CloseFieldList(*form, true);
            handled = true;
            return;
        case Esc:
            CloseFieldList(*form, false);
            handled = true;
            return;
        default: break;
        }
    }
    // Esc takes back what was typed since the field was entered; a field as it was lets
    // Esc go on to the form.
    if (key == Esc && !refusesTyping(field) && field.EditorText() != ui.EnteredText) {
        UndoFieldEdit(field);
        handled = true;
        return;
    }
    // F2 edits the text the field holds: the caret after it, typing goes on from there.
    if (key == F2) {
        if (TEdit* editor = dynamic_cast<TEdit*>(field.Editor())) {
            editor->SetSelStart(int(editor->Text().size()));
            editor->SetSelLength(0);
            handled = true;
        }
        return;
    }
    if (key == Tab || key == Enter || key == Esc || (key >= PageUp && key <= Down))
        return;
    // Selecting the text and copying it change nothing: a field that takes no typing still
    // lets its text be selected (Ctrl+A) and copied (Ctrl+C, Ctrl+Insert).
    const bool ctrlOnly = held(message, ssCtrl) && !held(message, ssAlt) && !held(message, ssShift);
    if (ctrlOnly && (key == 'A' || key == 'C' || key == Insert))
        return;
    if (refusesTyping(field)) {
        refuseKey(&ui, message, handled);
        return;
    }
    if (held(message, ssShift) || held(message, ssCtrl))
        return;
    if (TEdit* editor = field.LineEdit(); editor && editor->SelLength() > 0)
        field.Source().ValueText.clear();  // the key replaces the selection
}

namespace {

// Whether a released key may have edited the field's text: not one that moves on or
// about (Tab, Enter, Esc, arrows, paging), a modifier or a function key, nor a shortcut
// held with Ctrl or Alt other than cutting and pasting.
bool mayEdit(const TAppMessage& message)
{
    const quint16 key = message.Key;
    if (key == Tab || key == Enter || key == Esc || key == Shift || key == Ctrl || key == Alt
        || (key >= PageUp && key <= Down) || (key >= 112 && key <= 123))
        return false;
    if (held(message, ssAlt))
        return false;
    return !held(message, ssCtrl) || key == 'V' || key == 'X';
}

}  // namespace

void FieldKeyUp(TEdit1& field, TAppMessage& message, bool& handled)
{
    TDForm* form = FieldForm(field);
    if (!form)
        return;
    // A key that edits nothing leaves the record as it was: Tab through a record, or the
    // Enter that closed a dialog over it (the file chosen to attach), is no change to save;
    // nor is the release of a key the field never got pressed (the T of the Ctrl+T that
    // ended a design) nor a key of the design, which moves or deletes elements.
    if (mayEdit(message) && !form->Designing() && form->FieldUi().KeyDown == message.Key)
        form->SetModified(true);
    TEdit* editor = field.LineEdit();
    if (form->Designing() || handled || field.Typ != TEdType::etEdit || !editor || !editor->Visible())
        return;
    TFieldUiState& ui = form->FieldUi();
    if (refusesTyping(field)) {
        refuseKey(&ui, message, handled);
        return;
    }
    // The release of a refused letter: the text is as it was, and the word saying why stays
    // (taking the text again, as a record line does after each key, would clear it).
    if (std::exchange(ui.KeyRefused, false))
        return;
    const quint16 key = message.Key;
    // Typing turns the check of the field as it is left on again after a refusal.
    if (!IsNonEditing(key))
        ui.CheckArmed = true;
    if (key >= 32)
        ++ui.TypedKeys;
    else if (key == Backspace)
        ++ui.Backspaces;
    else
        ++ui.OtherKeys;

    TDSource& source = field.Source();
    QString text = field.EditorText();
    if (const int width = columnWidth(field); width > 0 && text.size() > width) {
        ++ui.Beeps;
        text = text.left(width);
        editor->SetText(text);
        editor->SetSelStart(1000);
    }
    source.SetShownText(text);
    if (key == Tab || key == Enter || key == Ctrl)
        return;
    if (recordLines(field) && !source.InListColumn && !IsNonEditing(key))
        AcceptFieldLine(field);
    // A modifier let go searches nothing: the Shift of a Shift+Tab, released in the field the
    // Tab went back to, must not open that field's list.
    if (key == Alt || key == Shift || held(message, ssAlt) || held(message, ssShift) || held(message, ssCtrl))
        return;
    if (text.isEmpty()) {
        source.ValueText.clear();
        source.SetShownText(QString());
    }
    if (StopsSearch(key))
        return;
    if (source.LookupKind != 1 && source.SelectionList.isEmpty())
        return;
    if (key == Backspace || key == Delete) {
        handled = false;
        return;
    }
    const bool fromStart = form->Host() && form->Host()->Settings().SearchFromStart == 1;
    const QString pattern = LookupSearchPattern(text, fromStart);
    if (!ui.ListOpen())
        OpenFieldList(*form, field, pattern);
    else if (ui.LookupField.get() == &field)
        SearchOpenList(*form, pattern);
}

void UndoFieldEdit(TEdit1& field)
{
    TDForm* form = FieldForm(field);
    if (!form)
        return;
    TFieldUiState& ui = form->FieldUi();
    TDSource& source = field.Source();
    field.SetRefusalReason(QString());
    source.SetFieldText(ui.SavedValue);
    source.SetShownText(ui.SavedShown);
    showValue(form, field);
    // A lookup shows its record's text; any other field the text it was entered with.
    if (field.EditorText() != ui.EnteredText && source.LookupKind == 0)
        field.SetEditorText(ui.EnteredText);
    if (TEdit* editor = field.LineEdit())
        editor->SelectAll();
    // The form's change routine follows the text back, as it followed the typing.
    Arguments arguments;
    arguments[0] = field.EditorText();
    form->FireFormEvent(changeEventName(field), 1, arguments);
}

void RunFieldFunction(TEdit1& field)
{
    TDSource& source = field.Source();
    if (source.FunctionText.isEmpty())
        return;
    TDForm* form = FieldForm(field);
    try {
        if (!form || !form->Host())
            throw std::runtime_error("a computed field needs its form");
        TProcedure* code = form->Code();
        if (code)
            code->SetVar(QStringLiteral("__caller_box"), QString::number(quintptr(&field)), 6, 0);
        QString expression = source.FunctionText.trimmed();
        if (!expression.startsWith(u'='))
            expression.prepend(u'=');
        QString result;
        int typeCode = 0;
        const TRef<TEdit1> before = form->FieldUi().Computing;
        form->FieldUi().Computing = &field;
        struct Restore {
            TRef<TDForm> form;
            TRef<TEdit1> field;
            ~Restore()
            {
                if (TDForm* alive = form.get())
                    alive->FieldUi().Computing = field;
            }
        } restore{form, before};
        form->Host()->Engine().EvaluateExpression(code, expression, false, result, form->Session(),
                                                  static_cast<TDForm*>(form), typeCode);
        if (typeCode == 6 && !source.SchemaField)
            showAsAmount(field);
        source.SetFieldText(result);
    } catch (...) {
        source.SetFieldText(QString());  // a failing expression leaves the field empty
    }
    try {
        source.PostValue();
        showValue(form, field);
    } catch (...) {
        // The computed value stays in the field when its record refuses it; the log
        // keeps the refusal.
        LogCurrentError();
    }
}

void RunFormFunctions(TDForm& form, int line)
{
    const std::vector<TEdit1*> fields = form.DataFields();
    if (line >= 0) {
        for (TDataPanel* group : form.DataGroups()) {
            for (TDataPanel* child : group->Children()) {
                if (child->DisplayType != 0)
                    continue;
                // The line's fields write into the record the line shows; a line below the
                // records has none, and the last record is not its to change.
                const db::Dataset* rows = child->MainRows();
                if (!rows || child->TopLine() + line >= rows->recordCount())
                    continue;
                child->First();
                child->MoveBy(child->TopLine() + line);
                for (TEdit1* field : fields)
                    if (field->Source().Group == child && field->Source().LineNumber == line)
                        RunFieldFunction(*field);
            }
        }
    }
    for (int pass = 0; pass < 3; ++pass)
        for (TEdit1* field : fields)
            if (field->Source().LineNumber < 0)
                RunFieldFunction(*field);
}

void PasteIntoField(TEdit1& field, const QString& text)
{
    TEdit* editor = field.LineEdit();
    if (!editor || editor->ReadOnly())
        return;
    editor->SetSelText(text);
    const QString pasted = editor->Text();
    field.Source().SetShownText(pasted);
    field.ShowText(pasted);
    if (recordLines(field) && !field.Source().InListColumn)
        AcceptFieldLine(field);
}

void AttachFieldInteraction(TDForm& form)
{
    form.FieldUi().CurrentFieldHook = [](TDForm& owner) { return CurrentFieldHook(owner); };
    for (TEdit1* field : form.DataFields()) {
        TWinControl* editor = field->Editor();
        if (!editor)
            continue;
        const TRef<TEdit1> alive(field);
        editor->OnEnter = [alive](TObject*) {
            if (TEdit1* f = alive.get())
                FieldEnter(*f);
        };
        editor->OnExit = [alive](TObject*) {
            if (TEdit1* f = alive.get())
                FieldExit(*f);
        };
        if (TEdit* line = field->LineEdit()) {
            line->OnChange = [alive](TObject*) {
                if (TEdit1* f = alive.get())
                    FieldChanged(*f);
            };
            line->OnKeyPress = [alive](TObject*, QChar& key) {
                if (TEdit1* f = alive.get())
                    refuseLetterInNumber(*f, key);
            };
        }
    }
}

HookFieldPort* CurrentFieldHook(TDForm& form)
{
    if (!form.CurrentEdit())
        return nullptr;
    if (!form.FieldUi().Hook)
        form.FieldUi().Hook = std::make_unique<CurrentFieldPort>(form);
    return form.FieldUi().Hook.get();
}

}  // namespace zentra
