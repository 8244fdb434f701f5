#pragma once
// The commands that record the form on the screen as a document: InsertFormToDoc (a new
// document whose open command is the current form), SelectForAttachment (the current
// form chosen, kept in RESOURCES\_formtoattach), AttachForm (the chosen form made a
// document of the current record, once), AttachInternalFile (the browse of documents to
// attach to the current record) and AttachExternalFile (a file from outside, named or
// picked by the user, as a document of the top form's record). They open the document
// entry forms "OV_DOC_E.FM" and "OV_DOC_E0.FM" or the browse "OV_ATTACHINTERNAL.FM" of the
// application; an application without "OV_DOC_E0.FM" has an outside file entered at once.

namespace zentra {

class ScriptEngine;

void RegisterAttachCommands(ScriptEngine& engine);

}  // namespace zentra
