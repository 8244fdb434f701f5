// The record commands of a browse list: Enter opens the current record, New opens its
// record form for a new one, Delete removes the current record once the user confirms,
// and "Show All" takes every filter away. The keys, the right-click menu and the form's
// menu all come here.
//
// A record is deleted through its record form, as that form deletes it: the form's save
// sends the record and its lines as deletions, so the server raises the table events
// (and unposts a posted document) in one transaction, and a refusal deletes nothing.

#include "controls/dlist.h"

#include "controls/dlist_events.h"
#include "controls/list_grid.h"
#include "controls/list_sql.h"
#include "core/command_text.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "core/users/user_interaction.h"
#include "forms/data_panel.h"
#include "forms/dform.h"
#include "forms/form_file.h"
#include "forms/form_records.h"
#include "forms/form_runtime.h"
#include "platform/base/exception_message.h"
#include "platform/base/log_sink.h"
#include "platform/db/dataset.h"
#include "platform/ui/std_controls.h"
#include "script/engine.h"
#include "storage/query/zquery.h"
#include "storage/schema/schema_model.h"

namespace zentra {

namespace {

// The record form of a table by the naming every application follows: CUSTOMER_E.FM.
QString recordFormOf(const TDataPanel& group)
{
    const TSTable* main = group.TableAt(0);
    return main ? main->name.toUpper() + QStringLiteral("_E.FM") : QString();
}

// Whether the list's form says itself what opening a row means (its double-click events).
bool ListOpensRowsByEvents(const TDForm& form, const QString& listName)
{
    return form.HasFormEvent(QStringLiteral("Lst_DblClick"))
           || form.HasFormEvent(listName + QStringLiteral("_DblClick"));
}

bool RecordFormFileExists(TDForm& list, const QString& file)
{
    return !file.isEmpty() && !SessionFormLocation(list.Session(), file).FormPath().isEmpty();
}

}  // namespace

bool TDList::BrowsesRecords() const
{
    TDataPanel* group = Group();
    return group && group->Task == TTask::ptBrowse && m_grid;
}

void TDList::runFormCommand(const QString& command)
{
    TDForm* form = Form();
    if (form && form->Runtime())
        form->Runtime()->Engine().RunCommandText(command, static_cast<ControlRef>(form), form->Session());
}

void TDList::OpenCurrentRecord()
{
    TDForm* form = Form();
    TDataPanel* group = Group();
    if (!BrowsesRecords() || !form || !RowHoldsRecord(m_cursorRow))
        return;
    // A form that says what opening a row means (its double-click events) is asked first.
    if (ListOpensRowsByEvents(*form, Name())) {
        FireListEvents(*this, ListEvent::DblClick, m_grid->Col(), m_cursorRow,
                       m_grid->Cells(m_grid->Col(), m_cursorRow));
        return;
    }
    const QString file = recordFormOf(*group);
    const TSTable* main = group->TableAt(0);
    const QString key = KeyOfRow(m_cursorRow);
    if (file.isEmpty() || !main || !main->keyField || key.isEmpty())
        return;
    const QStringList arguments{ScriptLiteral(QStringLiteral("ptEdit")), ScriptLiteral(file),
                                ScriptLiteral(group->Table), QStringLiteral("1"),
                                ScriptLiteral(key + u'=' + main->keyField->name)};
    runFormCommand(QStringLiteral("call OpenFormTop(") + arguments.join(u',') + u')');
}

void TDList::NewRecord()
{
    TDataPanel* group = Group();
    if (!BrowsesRecords())
        return;
    // A tree takes its new record as a child of the current one, coded in its place.
    if (IsTree()) {
        InsertTreeChild();
        return;
    }
    const QString file = recordFormOf(*group);
    const TSTable* main = group->TableAt(0);
    if (file.isEmpty() || !main || !main->keyField)
        return;
    // The record form opens empty; once it is saved the list shows the new record.
    const QStringList arguments{ScriptLiteral(QStringLiteral("ptAppend")), ScriptLiteral(file),
                                ScriptLiteral(group->Table), QStringLiteral("1"),
                                ScriptLiteral(QStringLiteral("?=") + main->keyField->name)};
    runFormCommand(QStringLiteral("call OpenFormTop(") + arguments.join(u',') + u')');
}

bool TDList::OpensRecordForm() const
{
    TDForm* form = Form();
    TDataPanel* group = Group();
    if (!form || !group)
        return false;
    return ListOpensRowsByEvents(*form, Name()) || RecordFormFileExists(*form, recordFormOf(*group));
}

bool TDList::DeleteCurrentRecord()
{
    TDataPanel* group = Group();
    TDForm* form = Form();
    if (!BrowsesRecords() || !form)
        return false;
    const QString key = KeyOfRow(m_cursorRow);
    if (key.isEmpty())
        return false;
    if (!UserAtScreen().Ask(QStringLiteral("DLG_ATTENTION"), QStringLiteral("QUESTION_TO_PROCEED_DELETION"), {},
                            QStringLiteral("DLG_YES"), QStringLiteral("DLG_NO")))
        return false;
    // The record below takes the deleted one's place, else the one above.
    QString next = KeyOfRow(m_cursorRow + 1);
    if (next.isEmpty())
        next = KeyOfRow(m_cursorRow - 1);
    const int offset = std::max(m_cursorRow - m_topDataRow, 0);
    const TRef<TDList> alive(this);
    const bool deleted = OpensRecordForm() ? deleteThroughRecordForm(key) : deleteByStatement(key);
    if (!alive || !deleted)
        return false;
    LogNotice(QStringLiteral("%1: the record %2 was deleted from the list %3").arg(form->ResourceName(), key, Name()));
    if (Group() == group)
        rereadKeeping(next, offset);
    return true;
}

bool TDList::deleteThroughRecordForm(const QString& key)
{
    TDForm* form = Form();
    FormRuntime* runtime = form ? form->Runtime() : nullptr;
    if (!runtime)
        return false;
    // The form Enter opens on the row, opened for the row's record and then turned into
    // its deletion: the user has answered the one question already.
    runtime->OpenedLast() = nullptr;
    OpenCurrentRecord();
    const TRef<TDForm> record(runtime->OpenedLast());
    if (!record || record.get() == form)
        return false;  // it did not open: the open said why
    // What a double-click event opens is the script's choice: only a form editing this
    // very record of this table is turned into its deletion.
    const TDataPanel* opened = record->DataGroups().empty() ? nullptr : record->DataGroups().front();
    const TSTable* openedTable = opened ? opened->TableAt(0) : nullptr;
    const TSTable* listTable = Group() ? Group()->TableAt(0) : nullptr;
    const bool forTheRow = record->Mode() == TTask::ptEdit && openedTable && listTable
                           && openedTable->name.compare(listTable->name, Qt::CaseInsensitive) == 0
                           && (opened->LinkValue == key || opened->GetFieldText(rowKeyField()) == key);
    if (!forTheRow) {
        runtime->CloseForm(record.get(), FormCloseRequest{});
        m_editError = form->Translate(QStringLiteral("its form did not open for it"));
        form->ShowUserMessage(QStringLiteral("A_USERS_MESSAGE"),
                              {form->Translate(QStringLiteral("The record was not deleted:")), m_editError});
        return false;
    }
    MarkRecordForDeletion(*record);
    if (runtime->CloseForm(record.get(), FormCloseRequest{.Save = true, .DeletionAgreed = true}))
        return true;
    // Refused: the save has shown why. The form, which the user never asked for, goes
    // without saving; the record and its lines stay as they were.
    LogTrace(QStringLiteral("the list %1 deleted no record: its form's save was refused").arg(Name()));
    if (record)
        runtime->CloseForm(record.get(), FormCloseRequest{});
    return false;
}

bool TDList::deleteByStatement(const QString& key)
{
    // A table without a record form has no lines a form would take: its row goes by itself.
    TDataPanel* group = Group();
    TDForm* form = Form();
    try {
        const list_sql::Statement statement = list_sql::Delete(list_sql::UniqueTarget(*group), key);
        TZQuery query(group->Host().Session());
        query.SQL = statement.lines;
        query.ParamValues = statement.params;
        query.ExecuteStatement(false);
        if (!query.LastError.isEmpty())
            throw Exception(query.LastError);
    } catch (const std::exception& e) {
        m_editError = ExceptionMessage(e);
        LogTrace(QStringLiteral("the list %1 deleted no record: %2").arg(Name(), m_editError));
        form->ShowUserMessage(QStringLiteral("A_USERS_MESSAGE"),
                              {form->Translate(QStringLiteral("The record was not deleted:")), m_editError});
        return false;
    }
    return true;
}

void TDList::ClearFilters()
{
    if (!m_grid)
        return;
    m_searching = true;  // emptying a field is no search
    for (int c = 0; c < ColCount(); ++c) {
        Desc.Columns[size_t(c)].SearchText.clear();
        if (TEdit* field = SearchField(c))
            field->SetText(QString());
    }
    m_searching = false;
    Filters.Items.clear();
    Filters.Chosen.clear();
    ApplyColumnFilters(QString(), list_move::First);
}

void TDList::FilterByCurrentCell()
{
    if (!m_grid)
        return;
    if (TEdit* field = SearchField(m_grid->Col() - 1)) {
        m_searching = true;
        field->SetText(m_grid->Cells(m_grid->Col(), m_grid->Row()));
        m_searching = false;
        ApplyColumnFilters(Filters.Extra, list_move::First);
    }
}

}  // namespace zentra
