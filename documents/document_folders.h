#pragma once
// Where documents' files lie on the hosting instance: every folder of the store lies inside
// the application's documents folder, and a document's file is served only from one of its
// own folders. A stored path is a row's text, so nothing here trusts it to stay where it
// says: ".." is refused, links are resolved before a folder is compared, and a file that
// is itself a link is never a document's file.

#include <QString>

namespace zentra {

class TZThread;

// A folder the store keeps files in (a stored path, macros allowed) as a real path inside
// the documents folder, made with its parents when `make` and missing. Raises when the
// application keeps no documents folder, or when the folder, links resolved, lies outside it.
QString DocumentStoreFolder(const TZThread& session, const QString& storedFolder, bool make);

// The real path of the file the document's row names, when it lies directly in one of the
// document's own folders: its upload folder "OrvoDocuments\DOC<key>", the folder of its
// type, or the folder of the catalogue it was loaded with; never in the resource folder.
// Empty otherwise, with the reason, for the server's log, in `why`.
QString DocumentOwnFile(TZThread& session, const QString& documentKey, QString& why);

// The name a reply gives a stored path: relative to the documents folder
// ("OrvoDocuments\DOC12\note.pdf"), else the file's own name. No folder of the server
// leaves it.
QString StoreRelativeName(const TZThread& session, const QString& storedPath);

}  // namespace zentra
