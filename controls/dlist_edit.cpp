// Editing a list's cells in place. The field that edits is the form runtime's own
// data-entry field (TEdit1, with its date editor for date columns), laid over the cell;
// Enter or leaving it writes, Esc cancels. A ptBrowseEdit group's value is posted to the
// group's rows (the form saves them with its records); a column a script made editable
// is written to the group's unique table at once, the value bound, never spliced.

#include "controls/dlist.h"

#include "controls/list_grid.h"
#include "controls/list_sql.h"
#include "core/users/user_interaction.h"
#include "forms/data_panel.h"
#include "forms/dform.h"
#include "forms/dpanel.h"
#include "forms/edit_field.h"
#include "forms/field_format.h"
#include "forms/form_runtime.h"
#include "platform/base/exception.h"
#include "platform/base/exception_message.h"
#include "platform/base/log_sink.h"
#include "platform/db/dataset.h"
#include "platform/db/field.h"
#include "platform/format/format_settings.h"
#include "platform/format/number_text.h"
#include "platform/ui/keys.h"
#include "platform/ui/std_controls.h"
#include "script/engine.h"
#include "storage/query/zquery.h"
#include "storage/schema/schema_model.h"

#include <algorithm>

namespace zentra {

void TDList::SetEditableFields(const QStringList& names)
{
    Editing.Fields.clear();
    for (const QString& name : names) {
        if (name.isEmpty())
            break;
        Editing.Fields << name;
    }
    Editing.Values = QStringList(Editing.Fields.size(), QString());
    Editing.EditRow = -1;
}

bool TDList::CanEditCell(int col, int row)
{
    Editing.EditRow = -1;
    TDataPanel* group = Group();
    const int c = col - 1;
    if (!group || c < 0 || c >= ColCount() || row < m_topDataRow || row > m_lastRow)
        return false;
    const TListColumn& column = Desc.Columns[size_t(c)];
    if (column.DataField.isEmpty() || !column.Function.isEmpty())
        return false;
    const bool named = Editing.Fields.contains(column.DataField, Qt::CaseInsensitive);
    // A ptBrowseEdit group edits its own records; a new row needs a named column.
    const bool browseEdit = group->Task == TTask::ptBrowseEdit && RowHoldsRecord(row);
    if (!named && !browseEdit)
        return false;
    Editing.EditRow = row;
    return true;
}

bool TDList::CellEditing() const
{
    return m_inPlace && m_inPlace->IsEditorVisible();
}

bool TDList::BeginCellEdit(int col, int row)
{
    if (CellEditing() && !CommitCellEdit())
        return false;
    if (!m_grid || !CanEditCell(col, row))
        return false;
    TDPanel* panel = Panel();
    db::Dataset* rows = Rows();
    if (!panel || !rows)
        return false;
    if (!m_inPlace) {
        m_inPlace = new TEdit1(Owner() ? Owner() : panel);
        m_inPlace->SetParent(panel);
        FreeNotification(m_inPlace);
    }
    const TListColumn& column = Desc.Columns[size_t(col - 1)];
    const db::Field* field = rows->findField(column.DataField);
    const bool date = field && db::isDateType(field->dataType());
    m_inPlace->SetEditKind(date ? TEdType::etDate : TEdType::etEdit);
    m_inPlace->Source().FieldName = column.DataField;
    m_inPlace->LCaption = column.Caption;  // what a refusal names the cell by
    m_inPlace->Source().FieldType = field ? quint8(field->dataType()) : quint8(field_type::String);
    if (TWinControl* editor = m_inPlace->Editor()) {
        editor->OnKeyDown = [this](TObject*, quint16& key, TShiftState) {
            if (key == VK_RETURN) {
                CommitCellEdit();
                key = 0;
            } else if (key == VK_ESCAPE) {
                CancelCellEdit();
                key = 0;
            }
        };
        editor->OnExit = [this](TObject*) {
            if (CellEditing())
                CommitCellEdit();
        };
    }
    m_editCol = col;
    m_editError.clear();
    m_grid->SetCol(col);
    m_grid->SetRow(row);
    // On the cell, inside its grid lines.
    const TRect cell = m_grid->CellRect(col, row);
    m_inPlace->SetBounds(m_grid->Left() + cell.Left + 1, m_grid->Top() + cell.Top + 1, cell.Width(), cell.Height());
    m_inPlace->SetEditorText(m_grid->Cells(col, row));
    m_inPlace->SetEditorVisible(true);
    m_inPlace->FocusEditor();
    // The cell's text is edited, not typed over from its start: the caret after it.
    if (auto* editor = dynamic_cast<TEdit*>(m_inPlace->Editor())) {
        editor->SetSelStart(int(editor->Text().size()));
        editor->SetSelLength(0);
    }
    return true;
}

void TDList::FocusRows()
{
    if (m_grid && m_grid->CanFocus())
        m_grid->SetFocus();
}

void TDList::CancelCellEdit()
{
    if (m_inPlace)
        m_inPlace->SetEditorVisible(false);
    Editing.EditRow = -1;
    m_editCol = -1;
    if (m_grid && m_grid->CanFocus())
        m_grid->SetFocus();
}

bool TDList::CommitCellEdit()
{
    if (!CellEditing() || Editing.EditRow < 0 || m_editCol < 1)
        return false;
    const int row = Editing.EditRow, col = m_editCol;
    const QString typed = m_inPlace->EditorText();
    QString error;
    bool written = false;
    try {
        written = writeEditedCell(col - 1, row, typed, error);
    } catch (const std::exception& e) {
        error = ExceptionMessage(e);
    }
    if (!written) {
        // The field stays open with what was typed, and says why.
        m_editError = error;
        m_inPlace->SetRefusalReason(error);
        LogTrace(QStringLiteral("the list %1 kept the cell %2,%3: %4").arg(Name()).arg(col).arg(row).arg(error));
        // Said as a field says it, naming the column.
        if (TDForm* form = Form())
            form->ShowUserMessage(QStringLiteral("A_USERS_MESSAGE"), {m_inPlace->RefusalText()});
        return false;
    }
    m_editError.clear();
    m_inPlace->SetRefusalReason(QString());
    CancelCellEdit();
    return true;
}

bool TDList::writeEditedCell(int column, int row, const QString& typed, QString& error)
{
    TDataPanel* group = Group();
    db::Dataset* rows = Rows();
    if (!group || !rows)
        return false;
    const TListColumn& c = Desc.Columns[size_t(column)];
    db::Field* field = rows->findField(c.DataField);
    const int type = field ? int(field->dataType()) : field_type::String;
    const TypedValue checked = CheckTypedValue(typed, QString(), type, AppFormatSettings());
    if (!checked.accepted) {
        error = checked.reason;
        return false;
    }
    const list_sql::BoundValue value = list_sql::ValueOf(checked.text, type);

    const bool named = Editing.Fields.contains(c.DataField, Qt::CaseInsensitive);
    if (!named) {
        // A ptBrowseEdit group's record: posted through the group's rows.
        const int record = RecordOfRow(row);
        if (record <= 0 || !field) {
            error = QStringLiteral("the row shows no record");
            return false;
        }
        rows->setRecNo(record);
        rows->edit();
        try {
            field->setValue(value.variant());
            rows->post();
        } catch (...) {
            rows->cancel();
            throw;
        }
        if (TDForm* form = Form())
            form->SetModified(true);
        FillRow(row);
        // Computed columns follow the value typed.
        for (int col = 1; col <= ColCount(); ++col)
            StoreEditedCell(col, row);
        if (const int current = RecordOfRow(m_cursorRow); current > 0)
            rows->setRecNo(current);
        m_grid->Invalidate();
        return true;
    }

    // A column a script made editable: its own statement on the group's unique table.
    for (qsizetype n = 0; n < Editing.Fields.size() && n < Editing.Values.size(); ++n)
        if (Editing.Fields[n].compare(c.DataField, Qt::CaseInsensitive) == 0)
            Editing.Values[n] = checked.text;
    const list_sql::Target target = list_sql::UniqueTarget(*group);
    const QString key = KeyOfRow(row);
    TZQuery query(group->Host().Session());
    if (!key.isEmpty()) {
        list_sql::Statement update = list_sql::Update(target, c.DataField, value, key);
        query.SQL = update.lines;
        query.ParamValues = update.params;
    } else {
        QList<QPair<QString, list_sql::BoundValue>> values{{c.DataField, value}};
        if (IsTree())
            for (const auto& pair : list_sql::NewTopLevelValues(query.Session, Tree))
                values << pair;
        list_sql::Statement insert = list_sql::Insert(target, values);
        query.SQL = insert.lines;
        query.ParamValues = insert.params;
    }
    query.ExecuteStatement(false);
    if (!query.LastError.isEmpty()) {
        error = query.LastError;
        return false;
    }
    m_grid->SetCells(column + 1, row, checked.text);
    // The rows read again, the page kept, so the written value stays when it scrolls.
    requery();
    return true;
}

void TDList::StoreEditedCell(int col, int row)
{
    TDataPanel* group = Group();
    db::Dataset* rows = Rows();
    TDForm* form = Form();
    const int c = col - 1;
    if (!group || !rows || !form || !form->Runtime() || !m_inPlace || group->Task != TTask::ptBrowseEdit || c < 0
        || c >= ColCount())
        return;
    const TListColumn& column = Desc.Columns[size_t(c)];
    const int record = RecordOfRow(row);
    db::Field* field = column.DataField.isEmpty() ? nullptr : rows->findField(column.DataField);
    if (column.Function.isEmpty() || record <= 0 || !field)
        return;
    const int remembered = rows->recNo();
    try {
        rows->setRecNo(record);
        QString text;
        int typeCode = 1;
        form->Runtime()->Engine().EvaluateExpression(form->Code(), column.Function, false, text, form->Session(), form,
                                                     typeCode);
        if (field->dataType() == db::FieldType::Float)
            text = QString::number(StrToFloatApp(text, 0), 'f', std::clamp(column.Decimals, 0, 15));
        if (text != field->asString()) {
            rows->edit();
            try {
                field->setAsString(text);
                rows->post();
            } catch (...) {
                rows->cancel();
                throw;
            }
            if (m_grid)
                FillRow(row);
        }
    } catch (const std::exception& e) {
        LogError(Exception(
            QStringLiteral("the list %1 could not store column %2: %3").arg(Name()).arg(col).arg(ExceptionMessage(e))));
    }
    if (remembered > 0 && rows->recNo() != remembered)
        rows->setRecNo(remembered);
}

void TDList::StoreEditedCells()
{
    if (!m_grid)
        return;
    for (int col = 1; col <= ColCount(); ++col)
        StoreEditedCell(col, m_cursorRow);
}

void TDList::requery()
{
    // The edited record stays current and where it stood on the page, even when its new
    // value sorts it elsewhere.
    rereadKeeping(KeyOfRow(m_cursorRow), std::max(m_cursorRow - m_topDataRow, 0));
}

}  // namespace zentra
