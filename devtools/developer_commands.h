#pragma once
// The script built-ins of the developers' tools, for a session with the developer or
// administrator right (anyone else is told so and nothing opens):
// - "show_developer": the control panel over the session's application;
// - "OpenCodeEditor" (file): the script file window on a file of the project ("": a new
//   text), fetched from the server first with the session's rights (the server gives
//   scripts to developers and administrators only);
// - "ExportAgentCode" (agent, file): the prototype's code written to a file of the
//   application's folders;
// - "ReplaceAgentPrototype" (agent, file): the prototype's code replaced by a file's: the
//   code is read and parsed first, then stored on the server (a new prototype created
//   when there is none); the old code is never dropped before the new one is stored, and
//   a refusal is said;
// - "ImportResFiles": the server registers every file of the application's resource folder
//   as a document, for developers and administrators (the control panel's "Import Res
//   Files");
// - "OpenLibraryUtilities": the document library's bulk tools over the session's server;
// - "ExecuteQuery": the SQL executor over the session (sql_executor.h); "DesignQuery" the
//   same with the query builder shown first;
// - "CreateEditForm" (table, file): the default record form of a table of the schema;
// - "NewEditForm", "NewBrowseForm", "NewReportForm" (file, optional): the wizard of a new
//   record form, browse form or report (form_wizards.h), whose result is generated.
// The debugger is attached to the screen's thread for the main session.
// Saving an agent's code goes to the server as a change of the prototype's variables,
// which the server takes from developers and administrators only.

#include <QString>

#include <functional>

namespace zentra {

class FormRuntime;
class ScriptEngine;
class ProcessContext;
class TZServer;

// What the tools need of the application object: its transaction file.
struct DeveloperHost {
    // Appends one statement to the transaction file (written while the debug log is on).
    std::function<void(const QString& statement)> writeTransaction;
    // The folder of the transaction file "zentra.sql".
    std::function<QString()> backupFolder;
};

void RegisterDeveloperTools(ScriptEngine& engine, ProcessContext& appl, FormRuntime& forms, DeveloperHost host);

// A path for a name a script gives, inside the application's resource folder or its "My
// Edits" folder; empty when the name leads out of them.
class TZServer;
QString PathInsideApplication(const TZServer& application, const QString& name);

}  // namespace zentra
