/*
 * Lists a record's documents in a grid and runs script commands to open or untie the chosen one.
 * LoadDocuments queries the rows and fills the grid together with two parallel key lists, which
 * DocumentAt and RelationAt read back by grid row. OpenDocument and UnrelateCurrent start from
 * those keys and run their command on the engine of the form that owns the frame. Form and session
 * are looked up through the owner chain at each use, and without them the list stays empty and
 * both actions do nothing.
 */
#include "documents/attachments_frame.h"

#include "core/command_text.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "core/users/user_interaction.h"
#include "documents/document_open_command.h"
#include "forms/dform.h"
#include "forms/form_runtime.h"
#include "platform/base/log_sink.h"
#include "platform/ui/glow_button.h"
#include "platform/ui/grids.h"
#include "platform/ui/menus.h"  // before glow_button.h: its menu reference needs the class
#include "script/engine.h"
#include "storage/query/zquery.h"
#include "storage/sql/sql_literal.h"

#include <QRegularExpression>

namespace zentra {

namespace {

constexpr int kRowHeight = 30;

// Guards the queries and commands: empty text, such as the key of a pending document's relation,
// and text like "12a" are refused.
bool isKey(const QString& text)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    return digits.match(text).hasMatch();
}

}  // namespace

const TClassInfo* TAttFrame::StaticClassInfo()
{
    static const TClassInfo* info = DefineClass<TAttFrame, TPanel>("TAttFrame", [](PropBuilder<TAttFrame>&) {});
    return info;
}

TAttFrame::TAttFrame(TComponent* owner) : TPanel(owner)
{
    SetName(QStringLiteral("AdvPanel1"));
    SetBevelOuter(bvNone);
    SetShowCaption(false);
    SetBounds(0, 0, 350, 400);
    m_unrelate = new TGlowButton(this);
    m_unrelate->SetName(QStringLiteral("UnrelateBtn"));
    m_unrelate->SetParent(this);
    m_unrelate->SetAlign(alBottom);
    m_unrelate->SetHeight(28);
    m_unrelate->SetCaption(QStringLiteral("Unrelate Document"));
    // The handlers capture this, which holds because the button and the grid are created with the
    // frame as their owner.
    m_unrelate->OnClick = [this](TObject*) { UnrelateCurrent(); };
    m_grid = new TStringGrid(this);
    m_grid->SetName(QStringLiteral("Memo2"));
    m_grid->SetParent(this);
    m_grid->SetAlign(alClient);
    m_grid->SetColCount(2);
    m_grid->SetFixedCols(0);
    m_grid->SetFixedRows(0);
    m_grid->SetRowCount(1);
    // Row 0 is kept as a hidden row of no height, so an empty list still has one row and documents
    // begin at row 1.
    m_grid->SetRowHeights(0, 0);
    m_grid->SetLeftCol(0);  // no fixed column: the text column is the first shown
    m_grid->OnResize = [this](TObject*) { fitColumns(); };
    m_grid->OnDblClick = [this](TObject*) { OpenDocument(m_grid->Row()); };
    fitColumns();
}

void TAttFrame::fitColumns()
{
    // The second column only carries the row's keys: it is never seen.
    m_grid->SetColWidths(0, std::max(m_grid->ClientWidth() - 20, 40));
    m_grid->SetColWidths(1, 0);
}

// Climbs from the direct owner to the nearest form; null when the frame is not owned, at whatever
// depth, by one.
TDForm* TAttFrame::form() const
{
    for (TComponent* owner = Owner(); owner; owner = owner->Owner())
        if (auto* f = dynamic_cast<TDForm*>(owner))
            return f;
    return nullptr;
}

TZThread* TAttFrame::session() const
{
    TDForm* f = form();
    return f ? f->Session() : nullptr;
}

QString TAttFrame::DocumentAt(int row) const
{
    // Row 1 is index 0. The lower bound is tested first, so a negative row never reaches the
    // unsigned cast; with three documents, row 3 reads index 2 and row 4 gives empty text.
    return row >= 1 && size_t(row) <= m_documents.size() ? m_documents[size_t(row - 1)] : QString();
}

QString TAttFrame::RelationAt(int row) const
{
    return row >= 1 && size_t(row) <= m_relations.size() ? m_relations[size_t(row - 1)] : QString();
}

void TAttFrame::ShowRecord(const QString& mode, const QString& table, const QString& key)
{
    LoadDocuments(mode, table, key);
}

void TAttFrame::LoadDocuments(const QString& mode, const QString& table, const QString& key)
{
    // UnrelateCurrent passes these very fields as the arguments, by reference. Assigning a field
    // to itself keeps its value, but clearing the fields first would wipe the arguments as well.
    m_table = table;
    m_key = key;
    // Emptied before anything can fail, so a record that cannot be read does not keep the keys of
    // the one shown before.
    m_documents.clear();
    m_relations.clear();
    TZThread* s = session();
    m_unrelate->SetCaption(TranslateText(s, QStringLiteral("Unrelate")));
    const bool pending = mode == u"__ONAPPEND";
    // A pending load needs no key; otherwise a key that is not a number skips the query and leaves
    // an empty list.
    if (s && (pending || isKey(key))) {
        try {
            TZQuery query(s);
            query.UseClientMode();
            query.Silent = true;
            if (pending) {
                query.SQL = QStringList{QStringLiteral("SELECT OV_DOC.* FROM OV_DOC"),
                                        QStringLiteral("WHERE (OV_DOC.FIELDS = :F)")};
                // Pending documents are found by a marker with the user's name joined on: user
                // ANNA looks for "__ONAPPENDANNA".
                query.ParamValues = QStringList{QStringLiteral("__ONAPPEND") + s->UserName};
            } else {
                query.SQL = QStringList{
                    QStringLiteral("SELECT OV_DOC.FILE_NAME, OV_DOC.TBLDESCR, OV_DOC.RID, OV_DOC.OV_DOC,"),
                    QStringLiteral("OV_DOC_REL.RELDATE AS RELDATE, OV_DOC_REL.OV_DOC_REL, OV_DOC_REL.RTYPE"),
                    QStringLiteral("FROM OV_DOC_REL INNER JOIN OV_DOC ON OV_DOC_REL.OV_DOC = OV_DOC.OV_DOC"),
                    QStringLiteral("WHERE (((OV_DOC_REL.REL_TABLE_NAME)=:T) AND ((OV_DOC_REL.REL_REC_ID)=:K))"),
                    QStringLiteral("ORDER BY OV_DOC_REL.RELDATE, OV_DOC_REL.OV_DOC_REL")};
                query.ParamValues = QStringList{table, key};
            }
            query.Activate(true);
            if (!query.IsOpen())
                LogTrace(
                    QStringLiteral("The documents of %1 %2 could not be read: %3").arg(table, key, query.LastError));
            for (query.first(); query.IsOpen() && !query.eof(); query.next()) {
                // A column missing from the result reads as empty text, just like a null, so one
                // reader serves both SELECTs.
                auto text = [&](const char* name) {
                    db::Field* f = query.findField(QString::fromLatin1(name));
                    return f && !f->isNull() ? f->asString() : QString();
                };
                const QString described = text("TBLDESCR");
                m_documents.push_back(text("OV_DOC"));
                // A pending document still gets an empty entry, to keep both lists the same length
                // and one row number valid for both.
                m_relations.push_back(pending ? QString() : text("OV_DOC_REL"));
                // The new document is already counted here: the first one makes two rows and is
                // written to row 1.
                m_grid->SetRowCount(int(m_documents.size()) + 1);
                m_grid->SetCells(0, int(m_documents.size()),
                                 described.isEmpty() ? text("FILE_NAME")
                                                     : described + QStringLiteral(" / ") + text("RID"));
            }
        } catch (const std::exception& e) {
            // Rows read before the failure stay listed, and the grid is still sized to them below.
            LogError(e);
        }
    }
    // Also shrinks the grid when this record has fewer documents than the last one; with none,
    // just the hidden row remains.
    m_grid->SetRowCount(int(m_documents.size()) + 1);
    m_grid->SetRowHeights(0, 0);
    for (int row = 1; row <= int(m_documents.size()); ++row)
        m_grid->SetRowHeights(row, kRowHeight);
    // Row 0 has no height: the rows shown start at the first document.
    m_grid->SetTopRow(1);
    // Puts the current row on a document, since UnrelateCurrent acts on the grid's current row.
    if (!m_documents.empty())
        m_grid->FocusCell(0, 1);
    fitColumns();
    m_grid->Invalidate();
}

void TAttFrame::OpenDocument(int row)
{
    const QString document = DocumentAt(row);
    TDForm* f = form();
    TZThread* s = session();
    // A double click on the hidden row or outside the list gives an empty key and ends here.
    if (!isKey(document) || !f || !s || !f->Runtime())
        return;
    // The panel folds, so that what opens is seen.
    for (int position = 0; position < 4; ++position)
        if (TToolPanelTab* tab = f->ToolPanelTab(position); tab && tab->OpenPanel() && tab->OpenPanel() == Parent())
            tab->SlideIn(*tab->OpenPanel());
    try {
        TZQuery query(s);
        query.UseClientMode();
        query.Silent = true;
        query.SQL = QStringList{
            QStringLiteral("SELECT ISLINK, OPENCOMMAND, TBLNAME, FNAME, RID FROM OV_DOC WHERE (OV_DOC = :D)")};
        query.ParamValues = QStringList{document};
        query.Activate(true);
        const bool found = query.IsOpen() && !query.eof();
        // When no row came back every value is empty, so the link test below fails and DocView is
        // the command run.
        const auto text = [&](int i) {
            return found && !query.Field(i).isNull() ? query.Field(i).asString() : QString();
        };
        const QString isLink = text(0);
        // The row's command is never run: what opens is built from the record it names.
        const QString openCommand = DocumentOpenCommand({text(2), text(3), text(4), text(1)},
                                                        s->Application ? s->Application->Schema.get() : nullptr);
        // The values are already copied into strings, so the query is closed before the command
        // starts.
        query.Close();
        const QString command =
            isLink == u"1"
                ? QStringLiteral("call Browse(%1)").arg(ScriptLiteral(m_grid->Cells(0, row)))
                : QStringLiteral("call DocView(%1,\"\",%2)").arg(ScriptLiteral(document), ScriptLiteral(openCommand));
        f->Runtime()->Engine().RunCommandText(command, f, s);
    } catch (const std::exception& e) {
        // The server's refusal (no right to read it) or a file that cannot be fetched.
        UserAtScreen().ShowMessage(QStringLiteral("A_USERS_MESSAGE"), QString::fromUtf8(e.what()));
    }
}

void TAttFrame::UnrelateCurrent()
{
    // Pending documents have no relation key, so the button does nothing for them, and the reload
    // below can use the empty mode.
    const QString relation = RelationAt(m_grid->Row());
    TDForm* f = form();
    TZThread* s = session();
    if (!isKey(relation) || !f || !s || !f->Runtime())
        return;
    try {
        f->Runtime()->Engine().RunCommandText(QStringLiteral("call DocUnRelate(%1)").arg(ScriptLiteral(relation)), f,
                                              s);
    } catch (const std::exception& e) {
        UserAtScreen().ShowMessage(QStringLiteral("A_USERS_MESSAGE"), QString::fromUtf8(e.what()));
        // Leaves before the reload, so after a failure the list stays as it was and no success is
        // reported.
        return;
    }
    LoadDocuments(QString(), m_table, m_key);
    UserAtScreen().ShowMessage(QStringLiteral("A_USERS_MESSAGE"),
                               TranslateText(s, QStringLiteral("The document was deattached!")));
}

}  // namespace zentra
