#pragma once
// Replays the SQL transaction file (<resources>/BACKUP/zentra.sql) that the application
// object writes while the debug log is on: each "<query" ... "/>" block is one statement,
// run against the main session's database. A failing statement is skipped.

#include <QList>
#include <QStringList>

class QIODevice;

namespace zentra {

class TDAppl;
class TZThread;

// The file's statement blocks, each as its lines: a block opens with a line that is
// exactly "<query" and closes with one that is exactly "/>"; lines outside a block are
// ignored, and a block the file ends inside runs up to the end.
QList<QStringList> ReadTransactionBlocks(QIODevice& file);

// Raises EInOutError when the file is missing.
void RunTransactionFile(TDAppl& appl, TZThread* mainContext);

}  // namespace zentra
