#pragma once
// Reading script source files (".cd"): code page 1253, one string a line.

#include <QStringList>

namespace zentra {

// The lines of a script file, without line ends; empty when the file is missing or empty.
QStringList ReadScriptFile(const QString& path);
// The script file of a procedure name in a folder (NAME.cd, any letter case), or empty.
QString FindScriptFile(const QString& folder, const QString& name);

}  // namespace zentra
