#pragma once
// The file, folder, shortcut and registry built-ins under their script names. Paths are
// the script's own (installation scripts copy and delete files anywhere the user may),
// stored paths with backslashes and any letter case go through the path resolver, and no
// text of a script ever reaches a shell. A run that serves a request from another
// computer keeps to the application's folders and leaves shortcuts and the registry alone. Shortcuts are freedesktop ".desktop" files in
// the user's desktop (kind 1) or applications folder (kind 2); the registry is the
// application's registry store.

#include <QString>
#include <QStringList>

namespace zentra {

class ScriptEngine;

void RegisterFileBuiltins(ScriptEngine& engine);

// The entries of `folder` matching `mask` (files and folders, any attributes, letter
// case ignored, "*.*" matching every name), by name.
QStringList MatchingNames(const QString& folder, const QString& mask);
// The folder walk: the folder itself, then each entry in name order, a sub-folder walked
// at once before the next entry (each folder listed once, before its contents).
QStringList FolderWalk(const QString& folder);
// The lines of a text file each ended by CR LF; empty when the file does not exist.
QString FileText(const QString& path);

// The shortcut file of a kind ("1" desktop, "2" applications), empty for other kinds;
// a name that is no plain file name is refused.
QString ShortcutPath(const QString& kind, const QString& name);
// A ".desktop" entry starting `target` with the arguments (split as a command line
// splits them, each quoted as the entry format asks) in the working folder.
QString DesktopEntry(const QString& name, const QString& target, const QString& arguments, const QString& folder);

}  // namespace zentra
