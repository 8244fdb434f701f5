#pragma once
// The edit control another form delivers values into: a form that lets the user pick
// values elsewhere (the addresses of a mail from the contact list) marks its field before
// that form opens, and the picking form's script hands each value over with FillEditBox.

#include <QString>

namespace zentra {

class TCustomEdit;

// Marks the field values go into and how: "append" adds them to its text, "replace"
// puts them in its place; none (or any other mode) makes FillEditBox do nothing. The mark
// ends with the field.
void MarkFillTarget(TCustomEdit* target, const QString& mode);
// Hands a value to the marked field by its mode.
void FillMarkedEdit(const QString& text);

}  // namespace zentra
