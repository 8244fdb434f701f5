#pragma once
// The bytes of form files, read once and kept while a file stays as it was read: a browse
// or lookup form opened again and again costs a look at its file's stamp, not a read. The
// stamp is the file's identity, size and change times (the status change time too, which
// no one can set back); a file changed a moment before it is read could change again
// under the same stamp, so it is read afresh at every open until it has settled.

#include <QByteArray>
#include <QString>

namespace zentra {

// The bytes of the file at `path` (a resolved path). Raises EInOutError, as reading it
// would, when the file cannot be read.
QByteArray FormFileBytes(const QString& path);

}  // namespace zentra
