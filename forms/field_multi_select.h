#pragma once
// The multi-select filter of a data-entry field ("Multi Select Sep"): its drop-down button
// opens a dialog that lists the values of the field's column with check marks ("(All)"
// first; a date column lists periods back from today). What the user ticks becomes the
// field's filter text, as MultiSelectFilter (field_buttons.h) writes it, and the group's
// list filter is applied again.

#include <QString>
#include <QStringList>

#include <vector>

namespace zentra {

class TEdit1;

// At most this many rows can be chosen at once.
constexpr int kMaxMultiSelectRows = 31;

// The rows the dialog offers for `field`: "(All)" first, then the periods of a date
// column or the distinct values of the bound column of the group's table (at most
// kMaxMultiSelectValues, in order).
constexpr int kMaxMultiSelectValues = 500;
QStringList MultiSelectRows(TEdit1& field);

// Shows the dialog below the field (modal); OK applies the ticked rows. True when the
// user chose OK.
bool OpenMultiSelect(TEdit1& field);

// The chosen rows (numbers into `rows`, 0 "(All)", at most kMaxMultiSelectRows) become the
// field's filter text; the browse filter of the field's form is applied again.
void ApplyMultiSelect(TEdit1& field, const std::vector<int>& chosen, const QStringList& rows);

}  // namespace zentra
