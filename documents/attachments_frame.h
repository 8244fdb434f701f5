#pragma once
// The attachments frame of a record form's "Documents" panel: the documents tied to the
// record shown (or, while a record is being appended, the user's pending documents), one
// a row. A double click on a row opens its document (a record's form by its command, a
// file with the user's own program, after the server checked the read right); the
// button unties the current row's document from the record. Read through the session's
// client-mode queries, so a remote application's server answers.

#include "forms/tool_panel.h"
#include "platform/ui/ext_controls.h"

#include <vector>

namespace zentra {

class TDForm;
class TGlowButton;
class TStringGrid;
class TZThread;

class TAttFrame : public TPanel, public TRecordPanelContent {
    ZENTRA_CLASS
public:
    explicit TAttFrame(TComponent* owner);

    TStringGrid* Grid() const { return m_grid; }
    TGlowButton* UnrelateButton() const { return m_unrelate; }
    // The document and relation keys of a document row (from 1); empty outside the rows,
    // and the relation also for a pending document, which has none.
    QString DocumentAt(int row) const;
    QString RelationAt(int row) const;

    // Lists the documents of the record (mode empty) or the user's pending ones (mode
    // "__ONAPPEND"): row 1 onwards, "<table description> / <record>" for a document made
    // from a record, else its file name.
    void LoadDocuments(const QString& mode, const QString& table, const QString& key);
    void ShowRecord(const QString& mode, const QString& table, const QString& key) override;

    // The double click: folds the panel and opens the row's document; what went wrong is
    // told to the user.
    void OpenDocument(int row);
    // The button: unties the current row's document, lists the record again and says so.
    void UnrelateCurrent();

private:
    TZThread* session() const;
    TDForm* form() const;
    void fitColumns();

    TStringGrid* m_grid = nullptr;
    TGlowButton* m_unrelate = nullptr;
    QString m_table, m_key;
    std::vector<QString> m_documents, m_relations;  // by document row, from row 1
};

}  // namespace zentra
