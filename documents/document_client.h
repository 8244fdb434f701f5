#pragma once
// The client's side of the document store: an action sent to the server agent with its
// reply texts read back, a local file entered as a new document, and a document's file
// fetched into the user's My Edits folder. Files travel through the file transfer the
// project layer registers (storage/project_transfer.h), documents by their keys only.

#include <QString>
#include <QStringList>

namespace zentra {

class TZThread;

// Sends the action to "SERVER_AG" and waits: the reply's texts in order, none when the
// action answers nothing. Raises with the server's reason when it refused.
QStringList SendDocumentAction(TZThread& session, const QString& action, const QStringList& parameters);

// Enters RESOURCES\TEMP\<name of localFile> (the caller put it there) as a new document of
// the type, tied to the record when table and key are given. Returns "<key>;<stored
// file's name>", for example "31;img1.jpg".
QString InsertDocumentToServer(const QString& table, const QString& recordKey, const QString& localFile,
                               const QString& description, const QString& keywords, const QString& typeDescription,
                               TZThread& session);

// The document's file in My Edits, fetched unless a file of that name is there already;
// returns its name without folder (empty when the server sent nothing).
QString DocCopyFromServer(const QString& documentKey, const QString& fileName, TZThread& session);

}  // namespace zentra
