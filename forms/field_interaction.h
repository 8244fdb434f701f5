#pragma once
// How a data-entry field reacts to the user: entering and leaving it, every change of its
// editor (which fires the form's "<field>_OnChange" routine), the two keyboard filters the
// application's message hook calls for the form's current field, the search in the
// field's open drop-down list while the user types, computed fields, record lines of
// multi-line groups, and pasting. The value itself moves through the field's binding
// (TDSource); the side buttons and the lists they open are field_buttons.h and
// field_lookup_list.h.
//
// A form wires its fields' editors to these when it starts following the user
// (TDForm::TrackFieldEditing); tests and the message hook call them directly.

#include "forms/field_form.h"

#include <QString>

namespace zentra {

class HookFieldPort;
class TDForm;
class TEdit1;
struct TAppMessage;

// Virtual-key codes the filters tell apart.
namespace field_keys {
constexpr quint16 Backspace = 8, Tab = 9, Enter = 13, Shift = 16, Ctrl = 17, Alt = 18, Esc = 27;
constexpr quint16 PageUp = 33, PageDown = 34, End = 35, Home = 36, Left = 37, Up = 38, Right = 39, Down = 40;
constexpr quint16 Insert = 45, Delete = 46, F2 = 113;
// Keys that do not edit: they neither mark the application edited nor append record lines.
bool IsNonEditing(quint16 key);
// Keys that end a search in the field's list.
bool StopsSearch(quint16 key);
}  // namespace field_keys

// The user enters the field: it becomes the form's current field, shows its side buttons,
// moves its group to its record line, shows its value and selects it.
void FieldEnter(TEdit1& field);
// The user leaves the field: the typed text is accepted into the binding and posted; a
// looked-up field typed into without a choice shows its record's text again. A changed
// value recomputes the form's computed fields.
void FieldExit(TEdit1& field);
// The editor's text changed: the field's text follows it and the form's routine
// "<field name>_OnChange" runs with the text.
void FieldChanged(TEdit1& field);

// Key-down filter: refuses typing into a disabled field, lets typed keys replace a
// selection, drives an open drop-down list (Up, Down, Enter chooses, Esc dismisses), takes
// back the field's edit on Esc and puts the caret after the text on F2.
void FieldKeyDown(TEdit1& field, TAppMessage& message, bool& handled);
// The field shows again what it held when it was entered, its refusal gone.
void UndoFieldEdit(TEdit1& field);
// Key-release filter: counts keys, keeps a text within its column's width, copies the
// text into the binding and searches the field's drop-down list.
void FieldKeyUp(TEdit1& field, TAppMessage& message, bool& handled);

// A computed field: its expression is evaluated with the form's code and becomes its
// value (empty when the evaluation fails).
void RunFieldFunction(TEdit1& field);
// Recomputes the computed fields of the form: for a record line (0 and up) first those of
// that line in the record-line groups, each group moved to the line's record; then, in three
// passes so that a field reading another computed field settles, those on no line.
void RunFormFunctions(TDForm& form, int line = -1);
// The clipboard's text pasted into the field's editor (replacing its selection): the
// binding takes the editor's text; on a record line the line is accepted.
void PasteIntoField(TEdit1& field, const QString& text);

// Wires the editors of the form's fields to the handlers above.
void AttachFieldInteraction(TDForm& form);
// The form's current field as the application's message hook sees it; null when the form
// has none.
HookFieldPort* CurrentFieldHook(TDForm& form);

}  // namespace zentra
