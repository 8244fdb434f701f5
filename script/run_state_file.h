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

// The state an activation saves under its step's own number: a name not taken yet is
// written in place, without the temporary file. That state is loaded only once the
// step's transaction has committed (a load reads the state before the step counter), so a
// save cut short is never loaded, and the next save of that step replaces it whole.
QString WriteStepRunStateFile(const QString& path, const QByteArray& bytes);

// The file of the run state an agent instance saved at `step`: "<agent>.<instance>.<step>.pr".
QString RunStateFileName(const QString& agent, const QString& instance, qint64 step);

// Removes from `folder` every run state the instance saved but the one at `kept`: the
// states 0 to `kept` - 1 and those a step back left above it (from `kept` + 1 up to the
// first step without one). Step back and the agent monitor read them while the instance
// lives; once it has ended, only the state a new run of it would start from is read again,
// and an agents' folder would otherwise keep a file for every step ever taken.
void RemoveRunStates(const QString& folder, const QString& agent, const QString& instance, qint64 kept);

}  // namespace zentra
