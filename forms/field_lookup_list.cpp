/*
 * Builds and runs the drop-down list of a field, whose choices come either from the field's own
 * value list or from a related table. FieldLookupRows holds the query and its rows, a
 * FieldSelectionList displays them, and the form's TFieldUiState owns both while the list is open.
 * OpenFieldList fills that state, SearchOpenList and MoveInOpenList work on it, and CloseFieldList
 * clears it and then either carries the chosen row into the fields or restores the saved value.
 * The list refers to the rows without owning them, so the rows must be created first and destroyed
 * last. CarryLookupKey sets the same fields from a key without opening a list.
 */
#include "forms/field_lookup_list.h"

#include "forms/data_panel.h"
#include "forms/dform.h"
#include "forms/edit_field.h"
#include "forms/field_form.h"
#include "forms/form_host.h"
#include "forms/hook_ports.h"
#include "platform/db/dataset.h"
#include "platform/db/field.h"
#include "platform/ui/std_controls.h"
#include "storage/query/zquery.h"
#include "storage/schema/schema_model.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QThread>
#include <QTimer>

namespace zentra {

TFieldUiState::TFieldUiState() = default;

TFieldUiState::~TFieldUiState()
{
    OpenList.reset();  // the list goes before the rows it shows
}

namespace {

// Bracketed names let a column or table name contain spaces or match an SQL keyword.
QString bracket(const QString& name)
{
    return u'[' + name + u']';
}

// Kind 0, the value list, is deliberately not a lookup here: only kinds 1 and 2 read a related
// table, and they need a group and a table entry above 0 to find it.
bool isLookup(const TEdit1& field)
{
    const quint8 kind = field.Source().LookupKind;
    return (kind == 1 || kind == 2) && field.Source().Group && field.Source().TableEntry > 0;
}

TSTable* relatedTable(const TEdit1& field)
{
    return isLookup(field) ? field.Source().Group->TableAt(field.Source().TableEntry) : nullptr;
}

// The lookup fields of the form that show the same related record as `field`.
std::vector<TEdit1*> sameRecordFields(TDForm& form, const TEdit1& field)
{
    // Two fields show the same record when group, table entry and line number all agree, so a
    // choice on one record line leaves the other lines alone. The field itself qualifies even if
    // it is not a lookup.
    std::vector<TEdit1*> fields;
    const TDSource& own = field.Source();
    for (TEdit1* other : form.DataFields()) {
        const TDSource& s = other->Source();
        if (other == &field
            || (isLookup(*other) && s.Group == own.Group && s.TableEntry == own.TableEntry
                && s.LineNumber == own.LineNumber))
            fields.push_back(other);
    }
    return fields;
}

// The list the form shows when no data list control offers a grid: one line per row, its
// shown columns side by side.
class PlainFieldList final : public FieldSelectionList {
public:
    PlainFieldList(TEdit1& field, FieldLookupRows& rows) : m_rows(rows)
    {
        // The field's owner also owns the list box and may free it first. The box is therefore
        // held through a TRef, and the methods below check it for null.
        m_list = new TListBox(field.Owner());
        m_list->SetParent(field.Parent());
        const int rowsShown = 8;
        m_list->SetBounds(field.Left(), field.Top() + field.Height(), std::max(field.Width(), 200),
                          rowsShown * m_list->ItemHeight() + 4);
        m_list->BringToFront();
        m_list->SetVisible(true);
        // A double click chooses the row, as Enter in the field does.
        const TRef<TEdit1> alive(&field);
        // The handler captures a TRef to the field, not this object, because closing the list
        // destroys this object while the handler is still running.
        m_list->OnDblClick = [alive](TObject*) {
            if (TEdit1* f = alive.get())
                if (TDForm* form = FieldForm(*f))
                    CloseFieldList(*form, true);
        };
    }
    ~PlainFieldList() override { FreeListControlLater(m_list.get()); }
    void Reload() override
    {
        if (!m_list)
            return;
        m_list->Items()->SetList(LookupListLines(m_rows));
        // The first row is preselected, so Enter after a search takes the first hit; -1 means
        // there is nothing to choose.
        m_list->SetItemIndex(m_rows.RowCount() > 0 ? 0 : -1);
    }
    int CurrentRow() const override { return m_list ? m_list->ItemIndex() : -1; }
    void SetCurrentRow(int row) override
    {
        if (m_list)
            m_list->SetItemIndex(row);
    }
    TWinControl* ListControl() override { return m_list.get(); }
    bool Holds(const TWinControl* control) override { return control && control == m_list.get(); }

private:
    FieldLookupRows& m_rows;
    TRef<TListBox> m_list;
};

}  // namespace

// Hides a list control at once but deletes it from the event loop, because the call may come from
// the control's own double-click handler. A control whose owner is being destroyed is left to that
// owner.
void FreeListControlLater(TControl* control)
{
    if (!control || (control->Owner() && control->Owner()->IsDestroying()))
        return;
    control->SetVisible(false);
    auto* app = QCoreApplication::instance();
    // A zero timer only fires where an event loop can run. Outside the application's thread, or
    // without a dispatcher, the control is deleted immediately instead.
    if (app && QThread::currentThread() == app->thread() && QAbstractEventDispatcher::instance()) {
        // The TRef turns null if the owner frees the control before the timer fires, and deleting
        // null does nothing.
        QTimer::singleShot(0, app, [alive = TRef<TControl>(control)] { delete alive.get(); });
        return;
    }
    delete control;
}

// --- Rows ---

std::unique_ptr<FieldLookupRows> FieldLookupRows::ForField(TEdit1& field, TZThread* session)
{
    if (field.Source().LookupKind == 0)
        return ForValueList(field, session);
    TSTable* table = relatedTable(field);
    if (!table)
        return nullptr;
    // The other fields showing this record contribute their columns, so that one chosen row can
    // fill them all without a second query.
    QStringList others;
    if (TDForm* form = dynamic_cast<TDForm*>(field.Source().Group->Host().FormComponent()))
        for (TEdit1* other : sameRecordFields(*form, field))
            others << other->Source().FieldName;
    return ForTable(*table, field.Source().FieldName, others, session);
}

// Builds the query without running it; Search does that. With key Id, searched column Name and
// others Name and City, the shown columns are Name, City and the SELECT reads [Id], [Name],
// [City]. Returns null when the table has no key field or lacks the searched column.
std::unique_ptr<FieldLookupRows> FieldLookupRows::ForTable(const TSTable& table, const QString& searched,
                                                           const QStringList& others, TZThread* session)
{
    const TSField* searchedDef = table.FindFieldDef(searched);
    if (!table.keyField || !searchedDef)
        return nullptr;
    std::unique_ptr<FieldLookupRows> rows(new FieldLookupRows);
    rows->m_key = table.keyField->name;
    // The searched column must stay first: the WHERE and ORDER BY clauses below take it from the
    // front of the list.
    rows->m_shown << searchedDef->name;
    for (const QString& other : others)
        if (const TSField* def = table.FindFieldDef(other);
            def && !rows->m_shown.contains(def->name, Qt::CaseInsensitive))
            rows->m_shown << def->name;
    QStringList columns{bracket(rows->m_key)};
    // The key is already selected, so it is skipped here even when it is also a shown column;
    // otherwise it would appear twice in the result.
    for (const QString& column : rows->m_shown)
        if (column.compare(rows->m_key, Qt::CaseInsensitive) != 0)
            columns << bracket(column);
    rows->m_query = std::make_unique<TZQuery>(session);
    rows->m_query->UseClientMode();
    rows->m_query->Silent = true;
    rows->m_query->SQL = QStringList{
        QStringLiteral("SELECT ") + columns.join(QStringLiteral(", ")),
        QStringLiteral("FROM ") + bracket(table.name),
        QStringLiteral("WHERE ") + bracket(rows->m_shown.front()) + QStringLiteral(" LIKE :SEARCH"),
        QStringLiteral("ORDER BY ") + bracket(rows->m_shown.front()),
    };
    return rows;
}

// A value list's SQL is the field's own, so its columns are unknown until the first Search opens
// the query. Until then the shown columns and the key are empty.
std::unique_ptr<FieldLookupRows> FieldLookupRows::ForValueList(TEdit1& field, TZThread* session)
{
    TDSource& source = field.Source();
    if (source.LookupKind != 0 || (source.SelectionList.isEmpty() && source.SelectionSQL.isEmpty()))
        return nullptr;
    const QStringList lines = source.LookupQueryLines();
    if (lines.isEmpty())
        return nullptr;
    std::unique_ptr<FieldLookupRows> rows(new FieldLookupRows);
    rows->m_valueList = true;
    rows->m_query = std::make_unique<TZQuery>(session);
    rows->m_query->UseClientMode();
    rows->m_query->Silent = true;
    rows->m_query->SQL = lines;
    return rows;
}

FieldLookupRows::~FieldLookupRows() = default;

void FieldLookupRows::Search(const QString& pattern)
{
    m_pattern = pattern;
    m_query->Close();
    m_query->ParamValues = QStringList{pattern};
    m_query->ParseParams();  // a selection SQL may have no parameter to fill
    m_query->Activate(true);
    // The first successful search fixes the columns: all of them are shown, and the first one is
    // the key, the value a choice stores. Later searches keep them.
    if (m_valueList && m_shown.isEmpty() && m_query->IsOpen()) {
        for (int i = 0; i < m_query->fieldCount(); ++i)
            m_shown << m_query->field(i).fieldName();
        if (!m_shown.isEmpty())
            m_key = m_shown.front();
    }
}

int FieldLookupRows::RowCount() const
{
    return m_query->IsOpen() ? m_query->recordCount() : 0;
}

QString FieldLookupRows::Value(int row, const QString& column) const
{
    if (row < 0 || row >= RowCount())
        return {};
    // Rows count from 0 but dataset records from 1, so row 0 is record 1. Reading a value moves
    // the query's cursor although the method is const.
    m_query->setRecNo(row + 1);
    db::Field* field = m_query->findField(column);
    return field && !field->isNull() ? field->asString() : QString();
}

int FieldLookupRows::RowOfKey(const QString& key) const
{
    // Value returns empty text for a null column, so an empty key would otherwise match a row
    // whose key is null.
    if (key.isEmpty())
        return -1;
    for (int row = 0; row < RowCount(); ++row)
        if (Value(row, m_key) == key)
            return row;
    return -1;
}

db::Dataset* FieldLookupRows::Dataset() const
{
    return m_query.get();
}

QString FieldLookupRows::SqlText() const
{
    return m_query->SqlText();
}

// Line i must stand for row i, since the plain list's item index is used directly as the row
// number.
QStringList LookupListLines(const FieldLookupRows& rows)
{
    QStringList lines;
    const int count = rows.RowCount();
    lines.reserve(count);
    for (int row = 0; row < count; ++row) {
        QStringList cells;
        for (const QString& column : rows.ShownColumns())
            cells << rows.Value(row, column);
        lines << cells.join(QStringLiteral("  |  "));
    }
    return lines;
}

// An asterisk typed by the user becomes the SQL wildcard. Typing "ab*c" gives "ab%c%" when
// matching from the start and "%ab%c%" otherwise; empty text gives a pattern of wildcards only.
QString LookupSearchPattern(const QString& typed, bool fromStart)
{
    QString text = typed;
    text.replace(u'*', u'%');
    return fromStart ? text + u'%' : u'%' + text + u'%';
}

// --- The open list ---

bool OpenFieldList(TDForm& form, TEdit1& field, const QString& pattern)
{
    TFieldUiState& ui = form.FieldUi();
    // Only one list is open per form. For the field that already has it this reports success
    // without searching again; for another field it fails.
    if (ui.ListOpen())
        return ui.LookupField.get() == &field;
    std::unique_ptr<FieldLookupRows> rows = FieldLookupRows::ForField(field, form.Session());
    if (!rows)
        return false;
    rows->Search(pattern);
    ui.LookupField = &field;
    // The rows move into the form's state before any list is made, because the list keeps a
    // reference to them.
    ui.ListRows = std::move(rows);
    FormHost* runtime = form.Host();
    if (runtime && runtime->SelectionLists)
        ui.OpenList = runtime->SelectionLists(field, *ui.ListRows);
    if (!ui.OpenList)
        ui.OpenList = std::make_unique<PlainFieldList>(field, *ui.ListRows);
    ui.OpenList->Reload();
    // The row holding the field's present value is selected; if the search did not return it, the
    // selection made by Reload stands.
    const int current = ui.ListRows->RowOfKey(field.Source().ValueText);
    if (current >= 0)
        ui.OpenList->SetCurrentRow(current);
    return true;
}

void SearchOpenList(TDForm& form, const QString& pattern)
{
    TFieldUiState& ui = form.FieldUi();
    if (!ui.ListOpen())
        return;
    ui.ListRows->Search(pattern);
    ui.OpenList->Reload();
}

void MoveInOpenList(TDForm& form, int step)
{
    TFieldUiState& ui = form.FieldUi();
    if (!ui.ListOpen() || ui.ListRows->RowCount() == 0)
        return;
    // The step stops at both ends: with 5 rows, Down on row 4 stays on 4, and from no selection
    // (-1) it goes to row 0. The empty case returned above, since clamp needs a valid range.
    const int row = std::clamp(ui.OpenList->CurrentRow() + step, 0, ui.ListRows->RowCount() - 1);
    ui.OpenList->SetCurrentRow(row);
}

void CloseFieldList(TDForm& form, bool take)
{
    TFieldUiState& ui = form.FieldUi();
    if (!ui.ListOpen())
        return;
    TEdit1* field = ui.LookupField.get();
    // The selected row is read before the list is destroyed, and the rows move to a local so their
    // values can still be read afterwards.
    const int row = ui.OpenList->CurrentRow();
    // The list and its rows go first: carrying the choice may move the group's records.
    std::unique_ptr<FieldLookupRows> rows = std::move(ui.ListRows);
    ui.OpenList.reset();
    ui.LookupField = nullptr;
    if (!field)
        return;
    // A choice answers a refusal of what was typed.
    if (take && row >= 0 && row < rows->RowCount())
        field->SetRefusalReason(QString());
    if (take && row >= 0 && row < rows->RowCount() && rows->IsValueList()) {
        TDSource& source = field->Source();
        source.SetFieldText(rows->Value(row, rows->KeyColumn()));
        source.PostValue();
        source.ShowValue();
        // The choice becomes the saved value, so dismissing a list opened later returns to it and
        // not to the older value.
        ui.SavedValue = source.ValueText;
        ui.SavedShown = source.GetShownText();
        form.SetModified(true);
        return;
    }
    if (take && row >= 0 && row < rows->RowCount()) {
        const QString key = rows->Value(row, rows->KeyColumn());
        // Each field showing this record gets the same key but the text of its own column, so they
        // all change together.
        for (TEdit1* same : sameRecordFields(form, *field)) {
            TDSource& source = same->Source();
            source.SetFieldText(key);
            source.SetShownText(rows->Value(row, source.FieldName));
            source.PostValue();
            source.ShowValue();
        }
        ui.SavedValue = key;
        ui.SavedShown = field->Source().GetShownText();
        form.SetModified(true);
        return;
    }
    // Reached when the list is dismissed, and also when a choice was asked for with no row
    // selected. The saved value and text come back without being posted.
    TDSource& source = field->Source();
    source.SetFieldText(ui.SavedValue);
    source.SetShownText(ui.SavedShown);
    source.ShowValue();
}

// Sets a related record by its key and refreshes every field showing it. A key that finds no
// record is still stored and posted, but the shown texts become empty.
void CarryLookupKey(TDForm& form, TEdit1& field, const QString& key)
{
    TSTable* table = relatedTable(field);
    if (!table || !table->keyField)
        return;
    // These rows are never searched; they only supply the key and shown column names, which a
    // table lookup knows as soon as it is built.
    std::unique_ptr<FieldLookupRows> rows = FieldLookupRows::ForField(field, form.Session());
    if (!rows)
        return;
    // For the current field the saved value follows the new key before anything is posted; its
    // shown text is filled in at the end, once it has been read.
    if (form.CurrentEdit() == &field) {
        form.FieldUi().SavedValue = key;
        form.FieldUi().SavedShown.clear();
    }
    // The key is a bound parameter of its own query; the lookup rows' SQL stays as built.
    TZQuery query(form.Session());
    query.UseClientMode();
    query.Silent = true;
    QStringList columns;
    for (const QString& column : rows->ShownColumns())
        columns << bracket(column);
    query.SQL = QStringList{QStringLiteral("SELECT ") + columns.join(QStringLiteral(", ")),
                            QStringLiteral("FROM ") + bracket(table->name),
                            QStringLiteral("WHERE ") + bracket(rows->KeyColumn()) + QStringLiteral(" = :KEY")};
    query.ParamValues = QStringList{key};
    query.Activate(true);
    const bool found = query.IsOpen() && query.recordCount() > 0;
    if (found)
        query.first();
    for (TEdit1* same : sameRecordFields(form, field)) {
        TDSource& source = same->Source();
        db::Field* shown = found ? query.findField(source.FieldName) : nullptr;
        source.SetFieldText(key);
        source.SetShownText(shown && !shown->isNull() ? shown->asString() : QString());
        source.PostValue();
        source.ShowValue();
    }
    if (form.CurrentEdit() == &field)
        form.FieldUi().SavedShown = field.Source().GetShownText();
}

}  // namespace zentra
