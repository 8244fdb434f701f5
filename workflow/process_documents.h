#pragma once
// The documents of a process follow its steps: each lists the positions and users its open
// job steps wait on, and all are closed when the process ends.

#include <QString>

namespace zentra {

class TZThread;

// Rewrites the open positions of the process's newest 50 documents.
void UpdateProcessDocumentPositions(TZThread& session, const QString& processKey);
// Closes every document of the process.
void CloseProcessDocuments(TZThread& session, const QString& processKey);

}  // namespace zentra
