#pragma once
// "DocumentSharing": the sharing form of the document the top form's record is. The record
// must be a document ("This Form is not a document!"); its owner (a granted owner row given
// to him or to a position he holds) or an administrator gets the form "OV_DOC_SHARE.FM" on
// the document's row, anyone else is told "You are not the owner of this document!". The
// form's saves go through the permission actions, which check the owner again on the server.

namespace zentra {

class ScriptEngine;

void RegisterDocumentSharing(ScriptEngine& engine);

}  // namespace zentra
