#pragma once
// The document browser: a search box over the document store and the hits below it, one
// line each ("<description> (<file name>) #n", numbered from 1 to 200). A click on a line
// that carries "#n" opens hit n as the attachments frame opens a document (its record's
// form by its command, else its file with the user's own program); any other line does
// nothing. The application opens one browser (OpenDocumentBrowser) and brings it to the
// front after that.

#include "documents/document_search.h"
#include "forms/dform.h"

namespace zentra {

class FormRuntime;
class TButton;
class TEdit;
class TListBox;
class TZThread;

class TDocBrowseFrm : public TDForm {
    ZENTRA_CLASS
public:
    TDocBrowseFrm(TComponent* owner, FormRuntime* runtime, TZThread* session = nullptr);

    TEdit* SearchEdit() const { return m_search; }
    TButton* SearchButton() const { return m_find; }
    TListBox* Hits() const { return m_hits; }

    // Asks the server for the documents the box's words find and lists them.
    void Search();
    // Opens the hit a line names by its "#n"; false when the line names none.
    bool OpenLine(const QString& line);

    // The hit number a line carries: the text between its first "#" and the next "#" (or
    // the line's end), when that is a number from 1 to 200; else 0.
    static int HitNumberOf(const QString& line);

private:
    TEdit* m_search = nullptr;
    TButton* m_find = nullptr;
    TListBox* m_hits = nullptr;
    QList<DocumentHit> m_found;
};

// Binds the document windows: the "Documents" panel of record forms holds an
// attachments frame.
void RegisterDocumentWindows(FormRuntime& runtime);
// Shows the one document browser of the program, made the first time over `runtime`.
void OpenDocumentBrowser(FormRuntime& runtime, TZThread& session);

}  // namespace zentra
