#pragma once
// INI files of scripts (the reader and writer are platform/base/ini_file.h). Script file
// names are confined to the application's folders.

#include "core/config/application_folders.h"
#include "platform/base/ini_file.h"

#include <QString>
#include <QStringList>

namespace zentra {

class ScriptEngine;
class TZThread;

// A file name a script gave, as a real path: a relative name lies in the first folder;
// an absolute one must lie inside one of the folders. Anything else raises a script error
// naming the built-in and the name.
QString ConfinedScriptPath(const QString& name, const QStringList& folders, const QString& builtin);
// The real path of a name a file, shell or process built-in was given: confined as above
// while the run serves a request from another computer (script/confined_run.h), else the
// name as given, through the path resolver (empty for an empty name).
QString ScriptFilePath(const QString& name, const TZThread* session, const QString& builtin);
// Raises, naming the built-in, in a run that serves a request from another computer: what
// the built-in changes (the registry, the desktop) lies outside the application's folders.
void RefuseInConfinedRun(const QString& builtin);

// "ReadIni", "WriteIni" and "EditIniFile".
void RegisterIniBuiltins(ScriptEngine& engine);

}  // namespace zentra
