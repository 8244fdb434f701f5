/*
 * Offers the values of a list column, or ranges of dates, in a small dialog and turns the choice
 * into the text a user could have typed in the search field. OpenColumnFilter gathers the items,
 * shows the dialog, builds the text with FilterChoiceText and runs ApplyColumnFilters, which
 * parses it again. The choice travels as positions in the item list, and position 0 stands for no
 * filter. The text must therefore keep to the grammar that ColumnFilterParts reads.
 */
#include "controls/list_filter_dialog.h"

#include "controls/dlist.h"
#include "controls/list_column_filter.h"
#include "controls/list_grid.h"
#include "forms/data_group_host.h"
#include "forms/data_panel.h"
#include "forms/dform.h"
#include "forms/dpanel.h"
#include "forms/edit_field.h"
#include "forms/field_multi_select.h"
#include "platform/base/day_number.h"
#include "platform/base/exception_message.h"
#include "platform/base/log_sink.h"
#include "platform/db/dataset.h"
#include "platform/db/field.h"
#include "platform/format/date_text.h"
#include "platform/format/format_settings.h"
#include "platform/ui/ext_controls.h"
#include "platform/ui/std_controls.h"
#include "storage/query/zquery.h"
#include "storage/sql/sql_text.h"

#include <QDate>

#include <algorithm>
#include <memory>

namespace zentra {

namespace {

// Days back from today to the first day of each date range after "all".
constexpr int kRangeDaysBack[] = {0, 1, 6, 13, 29, 182, 364};

// A point of `control` in the coordinates of its form's parents' origin (the screen for
// a form shown on its own).
TPoint screenPoint(const TControl& control, TPoint p)
{
    // Adds up the offsets of the control and its parents: the point (0, 22) of a control at (10,
    // 20) on a form at (100, 200) becomes (110, 242).
    for (const TControl* c = &control; c; c = c->Parent()) {
        p.X += c->Left();
        p.Y += c->Top();
    }
    return p;
}

bool offersValues(db::FieldType type)
{
    return db::isTextType(type) || type == db::FieldType::Integer || type == db::FieldType::Float;
}

// The order both binary searches below rely on. It must ignore case just as their equality test
// does, or duplicates would slip in.
bool caseLess(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) < 0;
}

constexpr int kButtonWidth = 60, kButtonHeight = 23, kButtonGap = 6;

}  // namespace

// Only a label, which callers may translate: FilterChoiceText knows this entry by its position,
// not by its text.
const QString TListFilterDialog::kAllValues = QStringLiteral("(Ολα)");

const TClassInfo* TListFilterDialog::StaticClassInfo()
{
    static const TClassInfo* info =
        DefineClass<TListFilterDialog, TForm>("TDLFilter", [](PropBuilder<TListFilterDialog>&) {});
    return info;
}

TListFilterDialog::TListFilterDialog(TComponent* owner) : TForm(owner)
{
    SetName(QStringLiteral("DLFilter"));
    SetCaption(QStringLiteral("Filter"));
    SetBorderStyle(bsToolWindow);
    SetClientWidth(198);
    SetClientHeight(324);
    Font()->SetName(QStringLiteral("Verdana"));
    Font()->SetSize(8);

    // The buttons stand at the bottom, as in every dialog: OK, then Cancel at the right.
    m_panel = new TPanel(this);
    m_panel->SetParent(this);
    m_panel->SetAlign(alBottom);
    m_panel->SetHeight(kButtonHeight + 2 * kButtonGap);
    m_panel->SetCaption(QString());

    m_ok = new TButton(this);
    m_ok->SetParent(m_panel);
    m_ok->SetCaption(QStringLiteral("OK"));
    m_ok->SetDefault(true);
    // OK carries no modal result of its own, because Accept must read the list before it closes
    // the dialog. Cancel closes through its result and leaves the stored choice alone.
    m_ok->OnClick = [this](TObject*) { Accept(); };

    m_cancel = new TButton(this);
    m_cancel->SetParent(m_panel);
    m_cancel->SetCaption(QStringLiteral("Cancel"));
    m_cancel->SetCancel(true);
    m_cancel->SetModalResult(mrCancel);
    placeButtons();

    m_list = new TListBox(this);
    m_list->SetParent(this);
    m_list->SetAlign(alClient);
    m_list->SetMultiSelect(true);
    m_list->SetColor(clCream);
    m_list->OnDblClick = [this](TObject*) { Accept(); };
}

void TListFilterDialog::placeButtons()
{
    // A resize that comes before both buttons exist has nothing to place.
    if (!m_ok || !m_cancel)
        return;
    // Works from the right edge inwards: a client width of 198 gives right 192, Cancel at 132 and
    // OK at 66. In a narrow window neither button goes further left than the gap, though they may
    // then overlap.
    const int right = ClientWidth() - kButtonGap;
    m_cancel->SetBounds(std::max(right - kButtonWidth, kButtonGap), kButtonGap, kButtonWidth, kButtonHeight);
    m_ok->SetBounds(std::max(m_cancel->Left() - kButtonGap - kButtonWidth, kButtonGap), kButtonGap, kButtonWidth,
                    kButtonHeight);
}

void TListFilterDialog::SetBounds(int left, int top, int width, int height)
{
    // The form takes its new size first, since placeButtons reads ClientWidth.
    TForm::SetBounds(left, top, width, height);
    placeButtons();
}

// Picks the items by the type of the field: ranges for dates, where values is ignored, or allText
// followed by the values for text and numbers. False means the field is unknown or of another
// type, and the list box is left untouched.
bool TListFilterDialog::Fill(db::Dataset& rows, const QString& field, const QStringList& values, const QString& allText)
{
    const db::Field* f = rows.findField(field);
    if (!f)
        return false;
    QStringList items;
    if (db::isDateType(f->dataType())) {
        m_dateMode = true;
        items = DateRangeItems();
    } else if (offersValues(f->dataType())) {
        m_dateMode = false;
        items << allText << values;
    } else {
        return false;
    }
    // A date range gives a single ">=" condition, so only one can be picked; values can be
    // combined.
    m_list->SetMultiSelect(!m_dateMode);
    m_list->Items()->SetList(items);
    return true;
}

// Takes the items as they come: no entry for all values is put in front, and several can be
// marked.
void TListFilterDialog::FillItems(const QStringList& items)
{
    m_dateMode = false;
    m_list->SetMultiSelect(true);
    m_list->Items()->SetList(items);
}

void TListFilterDialog::Accept()
{
    // Starts from empty lists, so accepting again does not add to an earlier choice. The positions
    // are gathered in ascending order.
    m_items.clear();
    m_chosen.clear();
    for (int i = 0; i < m_list->Items()->Count(); ++i) {
        m_items << m_list->Items()->Strings(i);
        // With multiple selection each row has its own mark; with single selection the one current
        // row is the choice.
        const bool chosen = m_list->MultiSelect() ? m_list->Selected(i) : m_list->ItemIndex() == i;
        if (chosen)
            m_chosen << i;
    }
    SetModalResult(mrOk);
}

// Keeps the result sorted while reading, so one binary search finds both the duplicate and the
// place to insert. The first spelling met wins: "Rome", "athens", "ROME" give "athens", "Rome".
// Reading ends at kMaxRecordsRead rows or kMaxValues values, whichever comes first.
QStringList DistinctColumnValues(db::Dataset& rows, const QString& field)
{
    QStringList values;
    if (!rows.isActive())
        return values;
    // These are the caller's own rows, so the walk has to give back the record they stood on.
    const int remembered = rows.recNo();
    rows.first();
    for (int read = 0; read < TListFilterDialog::kMaxRecordsRead && !rows.eof(); ++read) {
        const db::Field* f = rows.findField(field);
        if (!f)
            break;
        const QString value = f->asString();
        const auto at = std::lower_bound(values.begin(), values.end(), value, caseLess);
        // lower_bound gives the first value not less than this one, so only that place can hold an
        // equal.
        if (at == values.end() || at->compare(value, Qt::CaseInsensitive) != 0) {
            values.insert(at, value);
            if (values.size() == TListFilterDialog::kMaxValues)
                break;
        }
        rows.next();
    }
    if (remembered > 0)
        rows.setRecNo(remembered);
    return values;
}

// Applies the same rule as DistinctColumnValues to values already read, since a database may count
// spellings that differ only in case as distinct.
QStringList SortedDistinct(const QStringList& values)
{
    QStringList sorted;
    for (const QString& value : values) {
        const auto at = std::lower_bound(sorted.begin(), sorted.end(), value, caseLess);
        if (at == sorted.end() || at->compare(value, Qt::CaseInsensitive) != 0)
            sorted.insert(at, value);
    }
    return sorted;
}

// The order is tied to kRangeDaysBack: the entry at position i uses offset i - 1, and "(All)" has
// none. A range added to one must be added to the other at the matching place.
const QStringList& DateRangeItems()
{
    static const QStringList items{QStringLiteral("(All)"),          QStringLiteral("From Today"),
                                   QStringLiteral("From Yesterday"), QStringLiteral("One Week"),
                                   QStringLiteral("Two Weeks"),      QStringLiteral("A Month"),
                                   QStringLiteral("Six Months"),     QStringLiteral("One Year")};
    return items;
}

QString FilterChoiceText(const QStringList& items, const QList<int>& chosen, bool textColumn, bool dateColumn,
                         double today)
{
    // An empty text clears the column's filter. Position 0 wins even when other entries are marked
    // with it.
    if (chosen.isEmpty() || chosen.contains(0))
        return {};
    if (dateColumn) {
        // "One Week" is position 3, so range 2 and 6 days back: chosen on the 10th it gives ">= "
        // and the 4th, seven days counting today.
        const int range = chosen.front() - 1;
        if (range < 0 || range >= int(std::size(kRangeDaysBack)))
            return {};
        // floor drops the time of day, so the range starts at the beginning of its first day.
        return QStringLiteral(">= ") + DateToStr(std::floor(today) - kRangeDaysBack[range], AppFormatSettings());
    }
    QStringList conditions;
    for (int position : chosen) {
        const QString value = items.value(position);
        // Text values are quoted and numbers stay bare; ColumnFilterParts takes the quotes off
        // again. Choosing Athens and Rome gives ="Athens" OR ="Rome". The parser accepts ten
        // comparisons at most and raises a range error beyond that.
        conditions << (textColumn ? QStringLiteral("=\"%1\"").arg(value) : u'=' + value);
    }
    return conditions.join(QStringLiteral(" OR "));
}

// --- The list's side ---

// The form's "Form_MultiSelectLoad_<field>" offers the column's items itself: it fills
// the drop-down items of the field being filtered (with "CbLoad", as for any multi-select
// field). The field stands for the column's search field while the event runs.
bool TDList::scriptedFilterItems(int column, QStringList& items)
{
    TDForm* form = Form();
    TDPanel* panel = Panel();
    const QString& name = Desc.Columns[size_t(column)].DataField;
    const QString event = QStringLiteral("Form_MultiSelectLoad_") + name;
    // False sends the caller on to the column's own values. Once the event exists the result is
    // true, even if it supplied no items.
    if (!form || !panel || name.isEmpty() || !form->HasFormEvent(event))
        return false;
    auto field = std::make_unique<TEdit1>(form);
    field->SetVisible(false);
    field->SetParent(panel);
    field->Source().FieldName = name;
    field->MultiSelectSep = QStringLiteral("A");
    TEdit1* current = form->CurrentEdit();
    items = ScriptedMultiSelectItems(*field);
    if (form->CurrentEdit() == field.get())
        form->SetCurrentField(current);
    return true;
}

// The column's values over every row the form's statement gives (its own condition, not
// the list's filters), asked of the database so that rows not read yet count too. Rows
// held in memory, read through the server or of a statement the question cannot be
// built from are read one by one instead.
QStringList TDList::allColumnValues(int column)
{
    db::Dataset* rows = Rows();
    const TListColumn& c = Desc.Columns[size_t(column)];
    auto* query = dynamic_cast<TZQuery*>(rows);
    db::Field* field = rows ? rows->findField(c.DataField) : nullptr;
    TDataPanel* group = Group();
    if (!field)
        return {};
    // Only a query that runs directly on the database can be asked; every other case falls through
    // to reading row by row.
    if (query && group && !query->WrapsFlat() && !query->InClientMode()) {
        try {
            // Must come before the parts and BaseParams are used: it splits the statement and
            // records the form's own condition and values, once, before a list filter changes
            // them.
            takeFilterBase(*query);
            const sql::TSqlParts& parts = query->Parts();
            const int selectParams = ParameterCount(QStringLiteral("SELECT ") + parts.Select);
            // Parameters in the select list would come first and shift the values taken below.
            // Grouping and HAVING are not carried into the new statement, so a query that has them
            // would give other values here.
            if (selectParams == 0 && parts.GroupBy.isEmpty() && parts.Having.isEmpty() && !parts.From.isEmpty()) {
                const QString name = (c.Table.isEmpty() ? QString() : sql::Bracketed(c.Table) + u'.')
                                     + sql::Bracketed(field->fieldName());
                TZQuery distinct(group->Host().Session());
                distinct.SQL << QStringLiteral("SELECT DISTINCT %1 FROM %2").arg(name, parts.From);
                if (!Filters.BaseCondition.isEmpty())
                    distinct.SQL << QStringLiteral("WHERE (%1)").arg(Filters.BaseCondition);
                // Takes just the values that FROM and the condition use: with one in FROM, two in
                // the condition and one in ORDER BY, the first three of four.
                distinct.ParamValues = Filters.BaseParams.mid(
                    0, ParameterCount(QStringLiteral("SELECT 1 FROM ") + parts.From + u' ' + Filters.BaseCondition));
                distinct.Activate(true);
                if (distinct.IsOpen()) {
                    QStringList values;
                    for (distinct.first(); !distinct.eof() && values.size() < TListFilterDialog::kMaxValues;
                         distinct.next())
                        values << distinct.field(0).asString();
                    // The limit counts the database's values, so merging spellings here can leave
                    // fewer than kMaxValues.
                    return SortedDistinct(values);
                }
                LogTrace(QStringLiteral("the list %1 reads the values of %2 row by row: %3")
                             .arg(Name(), c.DataField, distinct.LastError));
            }
        } catch (const std::exception& e) {
            LogTrace(QStringLiteral("the list %1 reads the values of %2 row by row: %3")
                         .arg(Name(), c.DataField, ExceptionMessage(e)));
        }
    }
    return DistinctColumnValues(*rows, c.DataField);
}

void TDList::OpenColumnFilter(int column)
{
    db::Dataset* rows = Rows();
    if (!rows || !rows->isActive() || column < 0 || column >= ColCount() || !m_grid)
        return;
    const TListColumn& c = Desc.Columns[size_t(column)];
    const db::Field* field = c.DataField.isEmpty() ? nullptr : rows->findField(c.DataField);
    if (!field)
        return;
    const bool textColumn = db::isTextType(field->dataType());
    const bool dateColumn = db::isDateType(field->dataType());
    // Made without an owner, so the unique_ptr alone frees it on every way out.
    auto dialog = std::make_unique<TListFilterDialog>(nullptr);
    TDataPanel* group = Group();
    const auto translated = [group](const QString& text) { return group ? group->Host().Translate(text) : text; };
    dialog->SetCaption(translated(QStringLiteral("Filter")) + QStringLiteral(": ") + ColumnTitle(column));
    QStringList scripted;
    // The form's script goes first. For a date column no values are read, since Fill offers the
    // ranges instead.
    if (scriptedFilterItems(column, scripted)) {
        dialog->FillItems(scripted);
    } else if (!dialog->Fill(*rows, c.DataField, dateColumn ? QStringList() : allColumnValues(column),
                             translated(TListFilterDialog::kAllValues))) {
        return;
    }
    // Under the column's search field (else its title), as wide as it, at least 150.
    TControl* anchor = SearchField(column);
    const TRect cell = m_grid->CellRect(column + 1, 0);
    const TPoint origin =
        anchor ? screenPoint(*anchor, {0, anchor->Height() + 2}) : screenPoint(*m_grid, {cell.Left, cell.Bottom + 2});
    dialog->SetBounds(origin.X, origin.Y, std::max(anchor ? anchor->Width() : cell.Width(), 150), dialog->Height());
    if (dialog->ShowModal() != mrOk)
        return;
    Filters.Items = dialog->Items();
    Filters.Chosen = dialog->Chosen();
    // OK with nothing marked leaves the present filter standing; to clear it the user picks the
    // first entry, which gives an empty text.
    if (Filters.Chosen.isEmpty())
        return;
    const QString text =
        FilterChoiceText(Filters.Items, Filters.Chosen, textColumn, dateColumn, daynum::fromDate(QDate::currentDate()));
    // Both places need the text: ApplyColumnFilters copies a search field's text over SearchText,
    // and reads SearchText alone where the column has no field.
    Desc.Columns[size_t(column)].SearchText = text;
    if (TEdit* search = SearchField(column)) {
        m_searching = true;  // the text filters; it does not search
        search->SetText(text);
        m_searching = false;
    }
    // The script's extra condition is passed on again because ApplyColumnFilters replaces the
    // stored one with what it is given. First, unlike Reload, starts the page anew, as the old row
    // may no longer match.
    ApplyColumnFilters(Filters.Extra, list_move::First);
}

}  // namespace zentra
