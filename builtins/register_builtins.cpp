#include "builtins/register_builtins.h"

#include "builtins/coded_numbers.h"
#include "builtins/data_builtins.h"
#include "builtins/demo_recording.h"
#include "builtins/desktop_builtins.h"
#include "builtins/emb_sql_builtins.h"
#include "builtins/excel_builtins.h"
#include "builtins/file_builtins.h"
#include "builtins/form_command_families.h"
#include "builtins/greek_words.h"
#include "builtins/ini_files.h"
#include "builtins/menu_builtins.h"
#include "builtins/missing_features.h"
#include "builtins/os_builtins.h"
#include "builtins/print_grid.h"
#include "builtins/server_file_copy.h"
#include "builtins/table_object_functions.h"
#include "builtins/table_objects.h"
#include "builtins/tree_data.h"
#include "builtins/word_builtins.h"
#include "builtins/word_input_forms.h"
#include "builtins/workbook_import.h"
#include "script/engine.h"

namespace zentra {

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
