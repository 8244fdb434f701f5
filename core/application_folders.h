#pragma once
// The folders a script or a page of the application may name files in.

#include <QStringList>

namespace zentra {

class TZThread;

// The folders of the session's application (the main session's without one): resources
// (with "My Edits"), documents, installation, and the application object's temporary folder.
QStringList ApplicationFolders(const TZThread* session);

}  // namespace zentra
