#pragma once
// What reaches the operating system and the desktop: opening a file with the user's
// associated program, running a program with an argument list and waiting for it (never
// through a shell), this computer's IPv4 address and system name, a free numbered file
// name, a screenshot of the program's own windows, and the record pictures built-ins. A
// run that serves a request from another computer opens files of the application's
// folders only.

#include <QString>
#include <QStringList>

namespace zentra {

class ScriptEngine;

// Opens the file with its associated program; raises EOSError with the text of the
// failure ("The specified file was not found.", "There is no application associated with
// the given filename extension."). `parameters` and `folder` have no counterpart in the
// desktop's open action and are not passed.
void ShellOpenFile(const QString& file, const QString& parameters = {}, const QString& folder = {});
// The file-run action: a file of `folder` (or a path) that is a program starts there with
// `parameters` split into arguments as a command line splits them (no shell reads them),
// without waiting; any other file opens with its associated program. The desktop knows
// one operation, "open" (the default); another raises EOSError naming it.
void RunFile(const QString& folder, const QString& file, const QString& parameters = {}, const QString& operation = {});
// Starts the program with its arguments (no shell reads them) and waits until it ends,
// without a time limit. False when it could not be started; its exit code otherwise.
bool RunProcessAndWait(const QString& program, const QStringList& arguments, bool show, int* exitCode = nullptr);
// The first IPv4 address of this computer (not the loopback when another exists).
bool GetLocalIP(QString& address);
// "<system name> <kernel version>", "?" when unknown.
QString GetOSNameVersion();
QString ParentDir(const QString& folder);
// The first of prefix + middle + n + suffix, n = 1..1000, that does not exist; empty
// when all do.
QString FindFreeNumberedFileName(const QString& prefix, const QString& middle, const QString& suffix);
// A JPEG (quality 100) of the program's own visible windows, side by side; false when
// none is shown or the file cannot be written.
bool SaveScreenshotJpeg(const QString& file);

// Moves a chosen picture of the resources' "PIC" folder into "ALLPIC" as the record's
// picture: the first free of table-key.ext and table-key-1.ext to table-key-4.ext, or
// its own name when all five exist. Returns the path it ends at (empty when the file
// is missing).
QString AttachRecordPicture(const QString& resources, const QString& chosen, const QString& table, const QString& key);

void RegisterOsBuiltins(ScriptEngine& engine);

}  // namespace zentra
