#pragma once
// INI files, read and written by our own code: code page 1253 on disk, section and key
// names compared without regard to case, values of at most 2047 characters (the rest of a
// longer line is ignored), files read up to 1 MiB (the rest ignored and logged), every
// write a whole new file renamed over the old one. Scripts and parameter dialogs use them.

#include <QByteArray>
#include <QString>

namespace zentra {

inline constexpr qint64 kMaxIniFileBytes = 1 << 20;
inline constexpr int kMaxIniValue = 2047;

// The value of key in section, or empty when the file, section or key is missing.
QString ReadIniValue(const QString& path, const QString& section, const QString& key);
// The same from an INI text already read (a file taken in whole from outside).
QString IniTextValue(const QByteArray& text, const QString& section, const QString& key);
// Sets key in section (both added when missing), keeping every other line as it was.
// The file is written whole to a temporary file and renamed; a failure raises and leaves
// the old file.
void WriteIniValue(const QString& path, const QString& section, const QString& key, const QString& value);

}  // namespace zentra
