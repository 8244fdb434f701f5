#pragma once
// The folders a script or a page of the application may name files in.

#include <QStringList>

namespace zentra {

class TZThread;

// The folders of the session's application (the first installed one's without one):
// resources (with "My Edits"), documents, installation, and the process's temporary folder.
QStringList ApplicationFolders(const TZThread* session);

}  // namespace zentra
