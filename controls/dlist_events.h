#pragma once
// The script events a data list fires into its form: the form-wide event ("Lst_Click",
// "Lst_DblClick"), then the list's own ("<list name>_Click", "<list name>_DblClick"),
// each with the grid column, the grid row and the cell's text.

#include <QString>

namespace zentra {

class TDList;

enum class ListEvent { Click, DblClick };

// The form-wide event and the list's own, in that order; a form without them ignores them.
void FireListEvents(TDList& list, ListEvent event, int col, int row, const QString& text);

}  // namespace zentra
