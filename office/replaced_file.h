#pragma once
// Documents are rewritten whole: the writer fills a temporary file beside the document
// and the document is replaced only when the writer succeeded, so a failed write leaves
// the old document as it was. The writers of the outside libraries take a path, not a
// stream, hence a file name rather than a QSaveFile.

#include <QString>

#include <functional>

namespace zentra::office {

// Calls `write` with the name of a new temporary file beside `path`, then puts that file
// in the place of `path`. The temporary file is removed when `write` raises (the error
// goes on) or the replacement fails (EOfficeError).
void WriteReplacing(const QString& path, const std::function<void(const QString& temporary)>& write);

}  // namespace zentra::office
