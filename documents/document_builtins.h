#pragma once
// The document built-ins of scripts: DocRelate, DocUnRelate, DocumentEditPerm,
// DocCopyFromServer, DocumentFromRec, SetDocumentPerm, DropDocumentPerm and
// CatalogPermissions. Each sends its action to the server agent from the calling session
// and waits; the user it runs for is the session's, whatever a script passes. DocView,
// LoadDirectoryToDocuments and OpenDocBrowser reach the desktop through `ports`, which
// must outlive the engine's built-ins.

#include "documents/document_ports.h"

namespace zentra {

class ScriptEngine;

void RegisterDocumentBuiltins(ScriptEngine& engine, DocumentPorts& ports);

}  // namespace zentra
