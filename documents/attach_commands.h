#pragma once
// The commands that record the form on the screen as a document: InsertFormToDoc (a new
// document whose open command is the current form), SelectForAttachment (the current
// form chosen, kept in RESOURCES\_formtoattach), AttachForm (the chosen form made a
// document of the current record, once) and AttachInternalFile (the browse of documents
// to attach to the current record). They open the document entry form "OV_DOC_E.FM" or
// the browse "OV_ATTACHINTERNAL.FM" of the application.

namespace zentra {

class ScriptEngine;

void RegisterAttachCommands(ScriptEngine& engine);

}  // namespace zentra
