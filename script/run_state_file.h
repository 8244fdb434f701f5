#pragma once

#include <QByteArray>
#include <QString>

namespace zentra {

// Replaces the file at `path` by `bytes` through a temporary file in the same folder and a
// rename, so that a process killed at any moment leaves the old file or the new one whole.
// The file is not forced to disk here: an activation saves one state per step, and the
// step's database transaction, committed after the save, is the write that makes the step
// durable (the states are named by step, so a step rolled back never loads the newer one).
// Returns the reason the file could not be written, or an empty text.
QString ReplaceRunStateFile(const QString& path, const QByteArray& bytes);

}  // namespace zentra
