#pragma once
// The cube report file (".MI"): a resource file that holds nothing but the cube report's
// script, as record 1 of a script-holder object. Other records are skipped, so a file a
// later version enriches still opens.

#include <QString>

namespace zentra::cube {

inline constexpr quint16 kScriptHolderKind = 15000;

// The script of the file at `path`. Raises zentra::Exception (EInOutError, EReadError)
// when the file is missing, unreadable or cut short.
QString ReadCubeReportFile(const QString& path);
// Writes the file whole: version 1, the script-holder kind, the script, the end tag.
// Raises zentra::Exception when it cannot be written.
void WriteCubeReportFile(const QString& path, const QString& script);

// Copies the file at `path`, when there is one, into the folder "BACKUP" beside it (made
// when missing), replacing an older copy: a report or design file is backed up so before
// it is written again. Raises zentra::Exception when the copy cannot be made.
void BackUpFile(const QString& path);

}  // namespace zentra::cube
