#pragma once
// Replays the SQL transaction file (<resources>/BACKUP/zentra.sql) that the application
// object writes while the debug log is on: each "<query" ... "/>" block is one statement,
// run on the session it is given. A failing statement is skipped.

#include <QList>
#include <QStringList>

class QIODevice;

namespace zentra {

class TZThread;

// The file's statement blocks, each as its lines: a block opens with a line that is
// exactly "<query" and closes with one that is exactly "/>"; lines outside a block are
// ignored, and a block the file ends inside runs up to the end.
QList<QStringList> ReadTransactionBlocks(QIODevice& file);

// Runs the file "zentra.sql" of the backup folder (the application object's
// BackupFolder()) on the session. Raises EInOutError when the file is missing.
void RunTransactionFile(const QString& backupFolder, TZThread& session);

}  // namespace zentra
