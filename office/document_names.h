#pragma once
// Where the documents that scripts name may live, and which format a name stands for.
//
// Names that scripts give relative to a folder (the application's resources) stay inside
// it: a name with a ".." component or an absolute name is refused. A name ending in the
// legacy extensions ".xls" or ".doc" (any case) stands for the current format: it is
// written as ".xlsx" / ".docx" (the extension gets its "x", in the case of the rest), and
// read from that file when it exists; a real legacy binary file is refused by the reader
// with a text naming the format.

#include <QString>

namespace zentra::office {

// `folder` joined with `name` (backslashes or slashes) through the path resolver; raises
// EOfficeError naming the name when it would leave the folder. `joinWithoutSeparator`
// appends the name to the folder path as it stands (a name then brings its own leading
// separator), as some built-ins join their names.
QString ConfinedPath(const QString& folder, const QString& name, bool joinWithoutSeparator = false);

// True for an absolute path without a ".." component: the full paths some built-ins take.
bool IsPlainFullPath(const QString& path);

// "offer.XLS" -> "offer.XLSX", "a.doc" -> "a.docx"; other names unchanged.
QString CurrentFormatName(const QString& path);
// The file to read for a name: its current-format twin when that exists, else the name.
QString ExistingDocument(const QString& path);
// Raises EOfficeError naming the format when the file is a legacy binary Office file
// (.doc, .xls of Office 97-2003), which this layer does not read.
void RefuseLegacyBinary(const QString& path);

}  // namespace zentra::office
