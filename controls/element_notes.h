#pragma once
// The record notes frame: the free-text notes users attach to the current record of a
// form (who wrote what, when), newest first, and a memo with a post button for a new one.
// Notes live in OV_NOTE, keyed by table name and record number, so one table serves
// every table of the application; every text goes into SQL as a bound parameter.

#include "controls/element_contract.h"
#include "forms/tool_panel.h"
#include "platform/ui/ext_controls.h"

#include <optional>

namespace zentra {

class TGlowButton;
class TMemo;
class TStringGrid;
class TZThread;

// One stored note as the frame shows it.
struct TRecordNote {
    QString Key, Author, Date, Time, Text;
};

// The notes of one record, newest first (by key). Errors are logged; none gives no notes.
std::vector<TRecordNote> ReadRecordNotes(TZThread& session, const QString& table, const QString& record);
// Stores a note by the session's user, dated now; `telephone` given, the note says whether
// it records a call (IS_TELEPHONE). Raises on a failed statement.
void AddRecordNote(TZThread& session, const QString& table, const QString& record, const QString& text,
                   std::optional<bool> telephone = std::nullopt);
// The HTML block the frame shows for a note; the author and the text are escaped.
QString RecordNoteHtml(const TRecordNote& note, const QString& byWord);

class TNoteFrame : public TPanel, public TDesignable, public TRecordPanelContent {
    ZENTRA_CLASS
public:
    explicit TNoteFrame(TComponent* owner);

    const ElementRecord& Record() const override;
    const ElementInspector& Inspector() const override;
    QString DesignerEntry() const override { return QStringLiteral("Notes"); }
    void SetDesigning(bool on) override;

    TStringGrid* Notes() const { return m_notes; }
    TMemo* EditMemo() const { return m_memo; }
    TGlowButton* SubmitButton() const { return m_submit; }

    // Shows the notes of a record in the grid; its only row is hidden when there are none.
    void LoadNotes(const QString& table, const QString& record);
    // In a record form's "Notes" panel: that record's notes.
    void ShowRecord(const QString&, const QString& table, const QString& key) override { LoadNotes(table, key); }
    // Loads the notes of the current record of the form's first data group.
    void LoadCurrentNotes();
    // The post button: stores the memo's text as a note of the current record of the form's
    // first data group, shows the notes again and empties the memo. A record without a
    // number yet keeps the text and stores nothing.
    void PostNote();

    // Outside design mode the frame follows the record: painting after the form's first
    // data group moved to another record shows that record's notes.
    void Paint(TCanvas& canvas) override;

protected:
    void BeforeLoad() override;

private:
    void fitNotesColumn();
    // The owning form's session; none outside a form.
    TZThread* session() const;
    bool currentRecord(QString& table, QString& record) const;

    TStringGrid* m_notes = nullptr;
    TPanel* m_lower = nullptr;
    TMemo* m_memo = nullptr;
    TGlowButton* m_submit = nullptr;
    QString m_shownTable, m_shownRecord;
    bool m_shown = false;
};

}  // namespace zentra
