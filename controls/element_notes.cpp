/*
 * Reads, stores and shows the notes attached to a record. Free functions do the SQL and build the
 * HTML, and TNoteFrame puts the results into a one-column grid above a memo with a post button.
 * Painting compares the form's current record with the one last shown and calls LoadNotes when
 * they differ. PostNote checks the memo's text, stores it through AddRecordNote and loads the list
 * again, which also empties the memo. Both paths find the record through the first data group of
 * the owning form, so the owner has to be a TDForm for them to do anything.
 */
#include "controls/element_notes.h"

#include "controls/element_progress.h"
#include "controls/html_cells.h"
#include "core/context/zthread.h"
#include "forms/data_panel.h"
#include "forms/dform.h"
#include "forms/field_format.h"
#include "platform/base/day_number.h"
#include "platform/base/log_sink.h"
#include "platform/ui/canvas.h"
#include "platform/ui/glow_button.h"
#include "platform/ui/grids.h"
#include "platform/ui/menus.h"  // before glow_button.h: its menu reference needs the class
#include "platform/ui/std_controls.h"
#include "platform/ui/strings.h"
#include "storage/query/zquery.h"
#include "storage/schema/schema_model.h"
#include "storage/sql/sql_literal.h"
#include "storage/sql/stored_time.h"

namespace zentra {

namespace {

constexpr int kNoteRowHeight = 100;

bool emptyOrZero(const QString& text)
{
    const QString t = text.trimmed();
    return t.isEmpty() || t == u"0";
}

QString dialectOf(const TZQuery& query)
{
    return query.Dialect.isEmpty() ? QStringLiteral("MSACCESS") : query.Dialect;
}

}  // namespace

std::vector<TRecordNote> ReadRecordNotes(TZThread& session, const QString& table, const QString& record)
{
    // Declared outside the try block, so an error part way through still returns the notes read
    // before it.
    std::vector<TRecordNote> notes;
    try {
        TZQuery query(&session);
        query.UseClientMode();
        query.Silent = true;
        // The LEFT JOIN keeps notes whose user has no OV_USER row; their author comes out empty.
        query.SQL = QStringList{
            QStringLiteral("SELECT OV_USER.UNAME, OV_NOTE.OV_NOTE, OV_NOTE.NDATE, OV_NOTE.NTIME, OV_NOTE.NNOTE"),
            QStringLiteral("FROM OV_NOTE LEFT JOIN OV_USER ON OV_NOTE.OV_USER = OV_USER.OV_USER"),
            QStringLiteral("WHERE (((OV_NOTE.NREC)=:NREC) AND ((OV_NOTE.NTABLE)=:NTABLE))"),
            QStringLiteral("ORDER BY OV_NOTE.OV_NOTE DESC")};
        // The values follow the order in which the parameters appear in the SQL: record first,
        // then table.
        query.ParamValues = QStringList{record, table};
        query.Activate(true);
        if (!query.IsOpen()) {
            LogTrace(QStringLiteral("The notes of %1 %2 could not be read: %3").arg(table, record, query.LastError));
            return notes;
        }
        for (query.first(); !query.eof(); query.next()) {
            auto text = [&](const char* name) {
                db::Field* f = query.findField(QString::fromLatin1(name));
                return f && !f->isNull() ? f->asString() : QString();
            };
            notes.push_back(
                {text("OV_NOTE"), text("UNAME"), text("NDATE"), sql::StoredTimeOfDay(text("NTIME")), text("NNOTE")});
        }
    } catch (const std::exception& e) {
        LogError(e);
    }
    return notes;
}

void AddRecordNote(TZThread& session, const QString& table, const QString& record, const QString& text,
                   std::optional<bool> telephone)
{
    TZQuery query(&session);
    query.UseClientMode();
    // Date and time are taken from one reading of the clock, so a note written around midnight
    // can't pair one day's date with the other day's time.
    const QDateTime now = QDateTime::currentDateTime();
    const QString dialect = dialectOf(query);
    query.SQL = QStringList{QStringLiteral("INSERT INTO OV_NOTE (NNOTE, NTABLE, NREC, NDATE, NTIME, OV_USER%1)")
                                .arg(telephone ? QStringLiteral(", IS_TELEPHONE") : QString()),
                            QStringLiteral("VALUES (:NNOTE, :NTABLE, :NREC, '%1', '%2', :OV_USER%3)")
                                .arg(sql::SqlDateLiteral(dialect, daynum::fromDate(now.date())),
                                     sql::SqlTimeLiteral(dialect, daynum::fromTime(now.time())),
                                     telephone ? QStringLiteral(", :IS_TELEPHONE") : QString())};
    query.ParamValues = QStringList{text, table, record, session.UserKey};
    // This tests whether a value was given, not whether it is true: false still stores 0, while no
    // value leaves the column out of the statement. The value goes last, as :IS_TELEPHONE does in
    // the SQL.
    if (telephone)
        query.ParamValues << (*telephone ? QStringLiteral("1") : QStringLiteral("0"));
    query.Execute();
    query.Close();
}

QString RecordNoteHtml(const TRecordNote& note, const QString& byWord)
{
    // Escaping comes before the line breaks are inserted, or the <br> tags would be escaped as
    // well. "\r\n" is replaced before "\n" so that no stray "\r" is left behind.
    QString body = note.Text.toHtmlEscaped();
    body.replace(QStringLiteral("\r\n"), QStringLiteral("<br>")).replace(u'\n', QStringLiteral("<br>"));
    // The five values go in with a single arg() call, so a "%1" typed in a note stays as it is.
    return QStringLiteral("<b>%1, %2 %3 %4</b><br><br>%5<br>")
        .arg(note.Date.toHtmlEscaped(), note.Time.toHtmlEscaped(), byWord.toHtmlEscaped(), note.Author.toHtmlEscaped(),
             body);
}

const TClassInfo* TNoteFrame::StaticClassInfo()
{
    static const TClassInfo* info = DefineClass<TNoteFrame, TPanel>("TNoteFrame", [](PropBuilder<TNoteFrame>&) {});
    return info;
}

TNoteFrame::TNoteFrame(TComponent* owner) : TPanel(owner)
{
    SetBevelOuter(bvNone);
    SetShowCaption(false);
    SetBounds(0, 0, 320, 240);
    m_lower = new TPanel(this);
    m_lower->SetParent(this);
    m_lower->SetAlign(alBottom);
    m_lower->SetHeight(80);
    m_lower->SetBevelOuter(bvNone);
    m_lower->SetShowCaption(false);
    m_memo = new TMemo(this);
    m_memo->SetName(QStringLiteral("edit_memo"));
    m_memo->SetParent(m_lower);
    m_memo->SetAlign(alClient);
    m_submit = new TGlowButton(this);
    m_submit->SetName(QStringLiteral("SubmitBtn"));
    m_submit->SetParent(m_lower);
    m_submit->SetAlign(alRight);
    m_submit->SetWidth(70);
    m_submit->SetCaption(QStringLiteral("Submit"));
    m_submit->OnClick = [this](TObject*) { PostNote(); };
    m_notes = new TStringGrid(this);
    m_notes->SetName(QStringLiteral("Memo2"));
    m_notes->SetParent(this);
    m_notes->SetAlign(alClient);
    m_notes->SetColCount(1);
    m_notes->SetFixedCols(0);
    m_notes->SetFixedRows(0);
    m_notes->SetRowCount(1);
    // The grid keeps one row even without notes; zero height hides it.
    m_notes->SetRowHeights(0, 0);
    // The one column spans the grid, however the frame is sized.
    m_notes->OnResize = [this](TObject*) { fitNotesColumn(); };
    DrawCellsAsHtml(m_notes);
}

const ElementRecord& TNoteFrame::Record() const
{
    static const ElementRecord record(record_schema::Notes(), PlaceTags());
    return record;
}

const ElementInspector& TNoteFrame::Inspector() const
{
    static const ElementInspector inspector{PlaceRows(record_schema::Notes())};
    return inspector;
}

void TNoteFrame::BeforeLoad()
{
    SetName(QStringLiteral("_NOTES1"));
}

void TNoteFrame::SetDesigning(bool on)
{
    TDesignable::SetDesigning(on);
    SetEnabled(on);
    // While designing, the grid and the lower panel are hidden. The post button needs no line here
    // because it sits inside m_lower.
    m_notes->SetVisible(!on);
    m_lower->SetVisible(!on);
    m_memo->SetVisible(!on);
}

TZThread* TNoteFrame::session() const
{
    if (const auto* form = dynamic_cast<const TDForm*>(Owner()))
        return const_cast<TDForm*>(form)->Session();
    return nullptr;
}

// A client width of 320 gives a column of 300; below 60 the column stays at 40.
void TNoteFrame::fitNotesColumn()
{
    m_notes->SetColWidths(0, std::max(m_notes->ClientWidth() - 20, 40));
}

void TNoteFrame::Paint(TCanvas& canvas)
{
    fitNotesColumn();
    QString table, record;
    if (!Designing() && currentRecord(table, record) && (!m_shown || table != m_shownTable || record != m_shownRecord))
        LoadNotes(table, record);
    TPanel::Paint(canvas);
}

void TNoteFrame::LoadNotes(const QString& table, const QString& record)
{
    // The record is marked as shown before anything is read, so the repaint requested below does
    // not load again and a failed read is not repeated on each paint. The flag is needed because
    // an empty table and record would equal the initial members.
    m_shown = true;
    m_shownTable = table;
    m_shownRecord = record;
    TZThread* s = session();
    const std::vector<TRecordNote> notes = s ? ReadRecordNotes(*s, table, record) : std::vector<TRecordNote>{};
    const QString by = TranslateText(s, QStringLiteral("by"));
    m_notes->SetRowCount(int(std::max<size_t>(notes.size(), 1)));
    // With no notes the loop below writes nothing, so the former record's text has to be cleared
    // here.
    m_notes->SetCells(0, 0, QString());
    m_notes->SetRowHeights(0, notes.empty() ? 0 : kNoteRowHeight);
    for (size_t i = 0; i < notes.size(); ++i) {
        m_notes->SetCells(0, int(i), RecordNoteHtml(notes[i], by));
        m_notes->SetRowHeights(int(i), kNoteRowHeight);
    }
    m_notes->Invalidate();
    // Each load empties the memo, so PostNote calls this only after the text is stored.
    m_memo->Lines()->Clear();
    m_submit->SetCaption(TranslateText(s, QStringLiteral("Post")));
}

// On false the arguments are left untouched. True means that a group table exists, not that the
// record has a number: `record` may still be empty or "0", which PostNote checks itself.
bool TNoteFrame::currentRecord(QString& table, QString& record) const
{
    const auto* form = dynamic_cast<const TDForm*>(Owner());
    const TDataPanel* group = form && !form->DataGroups().empty() ? form->DataGroups().front() : nullptr;
    if (!group || !group->TableAt(0))
        return false;
    table = group->TableAt(0)->name;
    record = group->GetFieldText(GroupKeyField(*group));
    return true;
}

// Unlike Paint, this loads even when the same record is already shown, which picks up notes added
// elsewhere.
void TNoteFrame::LoadCurrentNotes()
{
    QString table, record;
    if (currentRecord(table, record))
        LoadNotes(table, record);
}

void TNoteFrame::PostNote()
{
    QString table, record;
    TZThread* s = session();
    if (!s || !currentRecord(table, record) || emptyOrZero(record))
        return;
    const QString text = m_memo->Lines()->Text();
    if (text.trimmed().isEmpty())
        return;
    // A note is stored as the record's texts are, so it refuses what they refuse; the
    // text stays for the user to correct.
    if (const QString lost = CodePageRefusal(text); !lost.isEmpty()) {
        m_memo->SetHint(lost);
        if (auto* form = dynamic_cast<TDForm*>(Owner()))
            form->ShowUserMessage(QStringLiteral("A_USERS_MESSAGE"),
                                  {TranslateText(s, QStringLiteral("Notes")) + QStringLiteral(": ") + lost});
        return;
    }
    try {
        AddRecordNote(*s, table, record, text);
    } catch (const std::exception& e) {
        LogError(e);
        // Returning before LoadNotes keeps the typed text in the memo for another try.
        return;
    }
    LoadNotes(table, record);
    m_memo->SetFocus();
}

}  // namespace zentra
