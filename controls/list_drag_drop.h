#pragma once
// Rows dragged from one form onto another: a script picks up a form's first panel
// ("BrowseDragDrop"), and releasing the mouse over the panel (or the list) of a group that
// edits its records as lines (ptBrowseEdit) drops them there: every row of the dragged
// panel's group is appended to the target group's copy of its records, each field the
// target also has copied by name, and the lines are shown again. The form saves them
// with its record.

namespace zentra {

class TComponent;
class TControl;

// Appends the rows of `source` (a form panel) to the ptBrowseEdit group that `target` (or
// a control it stands in) belongs to; false when there is no such group, the source has
// no rows, or both are the same group.
bool DropRows(TControl& target, TComponent& source);

// Installs, once for the process, the hook handler that takes drops for DropRows.
void InstallRowDrop();

}  // namespace zentra
