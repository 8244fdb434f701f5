/*
 * Fills an engine with this library's built-ins by calling the registration function of each
 * family in turn. The functions share nothing but the engine, and a later registration takes the
 * place of an earlier one under the same name. The order of the calls therefore decides which
 * version a script gets, and a new family belongs below the placeholders it is meant to replace.
 */
#include "builtins/register_builtins.h"

#include "builtins/data/coded_numbers.h"
#include "builtins/data/data_builtins.h"
#include "builtins/data/emb_sql_builtins.h"
#include "builtins/data/server_file_copy.h"
#include "builtins/data/table_object_functions.h"
#include "builtins/data/table_objects.h"
#include "builtins/forms/desktop_builtins.h"
#include "builtins/forms/form_command_families.h"
#include "builtins/forms/menu_builtins.h"
#include "builtins/forms/tree_data.h"
#include "builtins/office/excel_builtins.h"
#include "builtins/office/print_grid.h"
#include "builtins/office/word_builtins.h"
#include "builtins/office/word_input_forms.h"
#include "builtins/office/workbook_import.h"
#include "builtins/system/demo_recording.h"
#include "builtins/system/file_builtins.h"
#include "builtins/system/greek_words.h"
#include "builtins/system/ini_files.h"
#include "builtins/system/missing_features.h"
#include "builtins/system/os_builtins.h"
#include "script/engine.h"

namespace zentra {

// Both functions are declared by hand, so the declarations must match the definitions in their own
// source files. A changed parameter type there would still compile here and fail only when the
// program is linked.
void RegisterOfflineBuiltins(ScriptEngine& engine);
void RegisterUserBuiltins(ScriptEngine& engine);  // user_builtins.cpp

void RegisterLibraryBuiltins(ScriptEngine& engine)
{
    // Each family adds its own line here. The built-ins that wait for a missing window or
    // service come first, so the family that builds one later replaces its line.
    RegisterMissingFeatureBuiltins(engine);
    RegisterDataBuiltins(engine);
    RegisterEmbSqlBuiltins(engine);
    RegisterTableObjectFunctions(engine);
    RegisterTableObjectCommands(engine);
    RegisterTreeDataBuiltins(engine);
    RegisterOfflineBuiltins(engine);
    RegisterUserBuiltins(engine);
    RegisterGreekWordsBuiltins(engine);
    RegisterIniBuiltins(engine);
    RegisterPrintGridBuiltins(engine);
    RegisterDesktopBuiltins(engine);
    RegisterCodedNumberRoutines(engine);
    RegisterExcelBuiltins(engine);
    RegisterWordBuiltins(engine);
    RegisterWordInputForms(engine);
    RegisterWorkbookImport(engine);
    RegisterFileBuiltins(engine);
    RegisterOsBuiltins(engine);
    RegisterServerFileCopy(engine);
    RegisterMenuBuiltins(engine);
    RegisterDemoRecording(engine);
    RegisterFormCommandFamilies(engine);
}

}  // namespace zentra
