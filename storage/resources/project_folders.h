#pragma once
// The folders of an installed application as the resource openers and the path macros
// see them, and the checks that keep names from a peer or a stored path inside them.
// Paths are built in the stored form (backslashes); ResolvePath finds the real file.

#include <QString>

namespace zentra {

class TZThread;

// The file name without any folder: the text after the last "\" or "/".
QString BareFileName(const QString& path);

// A plain name names one entry of its folder: not empty, not "." or "..", without a
// folder separator or a NUL character.
bool IsPlainFileName(const QString& name);

// A relative path that stays inside the folder it is joined to: no ".." component.
bool IsConfinedRelativePath(const QString& path);

// "<folder>\<name>".
QString JoinStoredPath(const QString& folder, const QString& name);

// The folders of the context's installed application. Each raises EInOutError when the
// context has no application.
QString ResourceFolderOf(const TZThread& context);
// The My Edits folder; "<resources>\My Edits" when the application does not name one.
QString MyEditsFolderOf(const TZThread& context);
QString DocumentsFolderOf(const TZThread& context);
// The address text of the application's server (this computer's address when it is
// hosted here), which names the folder of the local copies.
QString ServerAddressOf(const TZThread& context);
// "<resources>\<server>"; raises EInOutError when the address is not a plain name.
QString ServerCopyFolderOf(const TZThread& context);

}  // namespace zentra
