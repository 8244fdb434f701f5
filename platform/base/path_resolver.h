#pragma once
// Paths as the system stores them ("C:\Apps\DEMO\RESOURCES\Form.FM", "[RESOURCE]\x.fm" once
// expanded, backslashes and any letter case) turned into real paths of this file system.

#include <QString>
#include <QStringList>

namespace zentra {

// Converts backslashes to slashes and finds each existing component case-insensitively
// (an exact match wins). Components that do not exist yet are kept as written, so the
// result also names a file about to be created. A leading drive letter ("C:") is dropped.
QString ResolvePath(const QString& storedPath);

// Joins a folder and a relative stored path with one separator.
QString JoinPath(const QString& folder, const QString& relative);

// `name` as a real path inside one of `folders`: a relative name is joined to the first
// folder, an absolute one must lie inside one of them; ".." components are cleaned away
// before the test, so they cannot lead out. Empty when the path lies in none of them.
QString PathInsideFolders(const QString& name, const QStringList& folders);

}  // namespace zentra
