#pragma once
// The run-time form a data-entry field belongs to and the record line its value is taken
// into, for the field's interaction, its side buttons and its drop-down list alike.

namespace zentra {

class TDForm;
class TEdit1;

// The run-time form a field belongs to; none for a field outside a form.
TDForm* FieldForm(const TEdit1& field);

// A field on a record line of a multi-line group that was typed into: lines are appended
// up to the field's line and its text is accepted there.
void AcceptFieldLine(TEdit1& field);

}  // namespace zentra
