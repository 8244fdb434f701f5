#pragma once
// The document built-ins of scripts: DocRelate, DocUnRelate, DocumentEditPerm,
// DocCopyFromServer, DocumentFromRec, SetDocumentPerm, DropDocumentPerm and
// CatalogPermissions. Each sends its action to the server agent from the calling session
// and waits; the user it runs for is the session's, whatever a script passes.

namespace zentra {

class ScriptEngine;

void RegisterDocumentBuiltins(ScriptEngine& engine);

}  // namespace zentra
