#pragma once
// The drop-down of a data-entry field shown as a data list: a hidden form panel with a
// data group in selection mode over the field's lookup rows, and a grid list (TDList) on
// it placed below or above the field. The field keeps the focus while the user types;
// the panel's keys (Up, Down, pages, Enter, Tab, Esc) and a double click on a row reach
// the list through the panel's group list, and the choice goes back through the field's
// drop-down controller (field_lookup_list.h), as with the plain list.

#include "forms/field_ui_state.h"

#include <memory>

namespace zentra {

class FieldLookupRows;
class TEdit1;

// The grid list of `field`'s open drop-down over `rows`; none when the field is not on a
// run-time form (the form then shows its plain list).
std::unique_ptr<FieldSelectionList> MakeGridSelectionList(TEdit1& field, FieldLookupRows& rows);

}  // namespace zentra
