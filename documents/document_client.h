#pragma once
// The client's side of the document store: an action sent to the server agent with its
// reply texts read back, a local file entered as a new document, and a document's file
// fetched into the user's My Edits folder. Files travel through the file transfer the
// project layer registers (storage/resources/project_transfer.h), documents by their keys only.

#include <QString>
#include <QStringList>

#include <functional>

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

// A document's stored file as the server names it and its copy in My Edits.
struct ViewedDocument {
    QString Stored;  // as the server names it in its store, for example "OrvoDocuments\DOC12\note.eml.MHT"
    QString Local;   // the local file, resolved
    bool IsMail() const { return Stored.contains(QLatin1String(".EML"), Qt::CaseInsensitive); }
};
// Fetches the document's own file into My Edits to be viewed: the server checks the read
// right and serves only the file its row names, from the document's own folder. A copy
// already there is overwritten only when `overwrite` agrees (it is the user's own).
// Raises with the server's reason when it refused, or when it sent nothing.
ViewedDocument FetchDocumentForView(const QString& documentKey, const QString& secondValue, TZThread& session,
                                    const std::function<bool(const QString& local)>& overwrite);

// How a new entry of a document's file is uploaded.
struct DocumentEntryRequest {
    QString DocumentKey, Table, RecordKey, RelationType;
    bool SameEntry = false;  // the document keeps its entry: its file comes from My Edits
    bool FromMyEdits = false;
};
// Enters a new file for a document (the server ties it to the record when one is named)
// and uploads it: the working copy of My Edits, which is then removed, or the file its
// row names. That file is removed afterwards unless the document keeps its prototype;
// only files of the user's own folders (My Edits, RESOURCES) are ever removed. A
// document the server does not know uploads nothing.
void EnterDocumentFile(const DocumentEntryRequest& request, TZThread& session);

// A document link of a mail body, "doc://" + three characters + key + "/" + name + "//",
// and the local link that stood in for it: "file://" + the fetched copy in My Edits.
struct DocLink {
    QString Link, Local;
};
// Fetches the documents the first 100 links of the body name into My Edits and puts a
// local link in place of each. A link whose key is not a number or whose name is not a
// plain file name is left as it is.
QList<DocLink> ResolveDocLinks(QString& body, TZThread& session);
// Puts every document link back in place of its local link.
void RestoreDocLinks(QString& body, const QList<DocLink>& links);

}  // namespace zentra
