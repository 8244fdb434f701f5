#pragma once
// The "Records" menu every form that edits or browses records gets when it opens: New and
// Delete on a browse list, Save on a form that edits records (it saves and closes, as the
// form's own Save button does), Delete record on a form editing a stored record (asked
// first, then saved as a deletion), New line and Delete line where the form has record lines.
// A form docked in the main window shows it in its row of menu buttons.

namespace zentra {

class TDForm;

void AddRecordMenu(TDForm& form);

}  // namespace zentra
