#pragma once
// The document store: documents are OV_DOC rows with their files in the application's
// folders on the hosting instance, tied to records of any table by OV_DOC_REL rows.
// Stored paths are kept collapsed (storage/resources/path_macros.h); a file uploaded for a document
// lives in "<documents folder>\OrvoDocuments\DOC<key>\<name>" (services/file_transfer.h).
//
// The server agent's actions, arguments from parameter 0, reply texts in order:
//   get_document [key] -> the stored file's name inside the store
//   relate_document [key, table, record key, relation type]
//   unrelate_document [relation key]
//   insert_document [file, description, keywords, table, record key, type (empty: none)]
//                                           -> file, stored name, key
//   document_entry [key, table, record key, relation type, same entry, My Edits, ...]
//                                           -> file name, stored name, key, keep prototype
//   document_from_rec [table, record key, form, description, grouping column, grouping value] -> key
//   document_edit_perm [key] -> "1"
//   load_directory_to_documents [folder]
// A stored name in a reply is relative to the documents folder (or the bare file name):
// no reply names a folder of the server. A type's folder is made only inside the
// documents folder (document_folders.h). A user name or computer address among the
// arguments is never read: every action runs for the request's own user, with his rights
// on the document (documents/document_rights.h); whoever inserts a document or makes one
// from a record owns it. Loading a folder is for administrators, and only folders inside
// the documents folder.

#include <QString>
#include <QStringList>

namespace zentra {

class TZThread;

// Records a file of the resource folder as a document ("[RESOURCE]\<name>"): updates the
// row of `documentKey`, or of the same stored name when the key is empty or "0", else
// inserts one. Returns the document's key.
QString RegisterResourceDocument(const QString& fileName, const QString& documentKey, TZThread& session);

// Records every file of the application's resource folder as a document; the files already
// recorded keep their rows. Returns how many files the folder holds.
int ImportResourceDocuments(TZThread& session);

// Records a record of the schema as a document (the action "document_from_rec"): its
// stored open command opens `form` on the record; with a grouping column the document is
// the next version of the records sharing `groupValue`. Returns the new document's key.
QString DocumentFromRecord(TZThread& session, const QString& table, const QString& recordKey, const QString& form,
                           const QString& description, const QString& groupColumn, const QString& groupValue);

// The positions and users of the open steps of a process, each followed by a blank, as
// the document's PROCESS_POS (at most 199 characters).
void UpdateDocProcessPositions(const QString& documentKey, const QString& processKey, TZThread& session);

// The process that worked on the document has ended: closed, no open positions.
void CloseProcessDocument(const QString& documentKey, TZThread& session);

void RegisterDocumentStore();
void UnregisterDocumentStore();

}  // namespace zentra
