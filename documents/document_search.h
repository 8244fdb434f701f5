#pragma once
// The search of the document browser: the server agent's action
//   search_documents [words] -> for each hit: key, description, file name, open command
// (the line built from the record the document names, empty for a file; never the row's
// own text: documents/document_open_command.h)
// finds the words anywhere in a document's description, file name, keywords, search
// words or record description (the words as they are: "%" and "_" match themselves),
// keeps the documents the caller may read and answers at most kMostDocumentHits of them,
// in the order they were stored.

#include <QList>
#include <QString>

namespace zentra {

class TZThread;

inline constexpr int kMostDocumentHits = 200;

struct DocumentHit {
    QString Key, Description, FileName, OpenCommand;
};

// The LIKE pattern (escape character "!") that finds the words anywhere in a text.
QString ContainsPattern(const QString& words);

// The client's side: sends the search and reads the hits back.
QList<DocumentHit> SearchDocuments(const QString& words, TZThread& session);

void RegisterDocumentSearch();
void UnregisterDocumentSearch();

}  // namespace zentra
