#pragma once
// The script families that drive forms from scripts: the functions that find forms and
// controls and ask the user (form_functions), the form and main-window commands
// (form_commands), the control and field commands (control_commands), messages, input
// and sounds (message_commands), progress memos and bars (progress_commands), drawing and
// timers (drawing_commands), the commands on data groups (data_group_commands) and on
// the top form's data list (list_builtins). They
// reach forms through the form runtime's public classes and find forms and controls by
// address (form_access.h).

#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

namespace zentra {

class ScriptEngine;
class TDForm;
class TEdit1;

// Registers every family above; one call from the built-in library.
void RegisterFormCommandFamilies(ScriptEngine& engine);

void RegisterFormFunctions(ScriptEngine& engine);
void RegisterFormCommands(ScriptEngine& engine);
void RegisterControlCommands(ScriptEngine& engine);
void RegisterMessageCommands(ScriptEngine& engine);
void RegisterProgressCommands(ScriptEngine& engine);
void RegisterDrawingCommands(ScriptEngine& engine);
void RegisterDataGroupCommands(ScriptEngine& engine);
void RegisterListBuiltins(ScriptEngine& engine);

// The menu commands on the top form's list: the current cell's text becomes its column's
// filter, or every column filter is emptied; the filters are applied again.
void FilterListBySelection();
void ClearListFilter();
// Editing through lists and record lines, tree lists, paste protection and the browse
// filter (list_edit_builtins).
void RegisterListEditCommands(ScriptEngine& engine);

// The data-entry fields of a form bound to `field` (letter case ignored) whose data group
// is `group` and table is `table` (each ignored when empty), in component order.
std::vector<TEdit1*> BoundFields(TDForm& form, const QString& group, const QString& table, const QString& field);
// The first of them, or none.
TEdit1* FindBoundField(TDForm& form, const QString& group, const QString& table, const QString& field);

// Reads the rows of the form's data groups again, keeping each group's current record
// where it still exists, and shows them.
void ReloadFormRows(TDForm& form);

// An option text "KEY=value;KEY=value": its items in order, each split at its first "=";
// an item without "=" has an empty value.
std::vector<std::pair<QString, QString>> OptionItems(const QString& options);

}  // namespace zentra
