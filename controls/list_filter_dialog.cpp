#include "controls/list_filter_dialog.h"

#include "controls/dlist.h"
#include "controls/list_grid.h"
#include "forms/dform.h"
#include "forms/dpanel.h"
#include "forms/edit_field.h"
#include "forms/field_multi_select.h"
#include "platform/base/day_number.h"
#include "platform/db/dataset.h"
#include "platform/db/field.h"
#include "platform/format/date_text.h"
#include "platform/format/format_settings.h"
#include "platform/ui/ext_controls.h"
#include "platform/ui/std_controls.h"

#include <QDate>

#include <algorithm>
#include <memory>

namespace zentra {

namespace {

const QString kAllValues = QStringLiteral("(Ολα)");

// Days back from today to the first day of each date range after "all".
constexpr int kRangeDaysBack[] = {0, 1, 6, 13, 29, 182, 364};

// A point of `control` in the coordinates of its form's parents' origin (the screen for
// a form shown on its own).
TPoint screenPoint(const TControl& control, TPoint p)
{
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

}  // namespace

const TClassInfo* TListFilterDialog::StaticClassInfo()
{
    static const TClassInfo* info =
        DefineClass<TListFilterDialog, TForm>("TDLFilter", [](PropBuilder<TListFilterDialog>&) {});
    return info;
}

TListFilterDialog::TListFilterDialog(TComponent* owner) : TForm(owner)
{
    SetName(QStringLiteral("DLFilter"));
    SetCaption(QStringLiteral("DLFilter"));
    SetBorderStyle(bsToolWindow);
    SetClientWidth(198);
    SetClientHeight(324);
    Font()->SetName(QStringLiteral("Verdana"));
    Font()->SetSize(8);

    m_panel = new TPanel(this);
    m_panel->SetParent(this);
    m_panel->SetAlign(alTop);
    m_panel->SetHeight(33);
    m_panel->SetCaption(QString());

    m_ok = new TButton(this);
    m_ok->SetParent(m_panel);
    m_ok->SetCaption(QStringLiteral("OK"));
    m_ok->SetBounds(150, 6, 38, 21);
    m_ok->SetDefault(true);
    m_ok->OnClick = [this](TObject*) { Accept(); };

    m_cancel = new TButton(this);
    m_cancel->SetParent(m_panel);
    m_cancel->SetCaption(QStringLiteral("Cancel"));
    m_cancel->SetBounds(9, 6, 44, 21);
    m_cancel->SetCancel(true);
    m_cancel->SetModalResult(mrCancel);

    m_list = new TListBox(this);
    m_list->SetParent(this);
    m_list->SetAlign(alClient);
    m_list->SetMultiSelect(true);
    m_list->SetColor(clCream);
    m_list->OnDblClick = [this](TObject*) { Accept(); };
}

void TListFilterDialog::SetBounds(int left, int top, int width, int height)
{
    TForm::SetBounds(left, top, width, height);
    if (m_ok)
        m_ok->SetBounds(std::max(ClientWidth() - 48, 60), 6, 38, 21);
}

bool TListFilterDialog::Fill(db::Dataset& rows, const QString& field)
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
        items << kAllValues << DistinctColumnValues(rows, field);
    } else {
        return false;
    }
    m_list->SetMultiSelect(!m_dateMode);
    m_list->Items()->SetList(items);
    return true;
}

void TListFilterDialog::FillItems(const QStringList& items)
{
    m_dateMode = false;
    m_list->SetMultiSelect(true);
    m_list->Items()->SetList(items);
}

void TListFilterDialog::Accept()
{
    m_items.clear();
    m_chosen.clear();
    for (int i = 0; i < m_list->Items()->Count(); ++i) {
        m_items << m_list->Items()->Strings(i);
        const bool chosen = m_list->MultiSelect() ? m_list->Selected(i) : m_list->ItemIndex() == i;
        if (chosen)
            m_chosen << i;
    }
    SetModalResult(mrOk);
}

QStringList DistinctColumnValues(db::Dataset& rows, const QString& field)
{
    QStringList values;
    if (!rows.isActive())
        return values;
    const int remembered = rows.recNo();
    rows.first();
    for (int read = 0; read < TListFilterDialog::kMaxRecordsRead && !rows.eof(); ++read) {
        const db::Field* f = rows.findField(field);
        if (!f)
            break;
        const QString value = f->asString();
        const auto at = std::lower_bound(values.begin(), values.end(), value, [](const QString& a, const QString& b) {
            return a.compare(b, Qt::CaseInsensitive) < 0;
        });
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
    if (chosen.isEmpty() || chosen.contains(0))
        return {};
    if (dateColumn) {
        const int range = chosen.front() - 1;
        if (range < 0 || range >= int(std::size(kRangeDaysBack)))
            return {};
        return QStringLiteral(">= ") + DateToStr(std::floor(today) - kRangeDaysBack[range], AppFormatSettings());
    }
    QStringList conditions;
    for (int position : chosen) {
        const QString value = items.value(position);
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
    auto dialog = std::make_unique<TListFilterDialog>(nullptr);
    QStringList scripted;
    if (scriptedFilterItems(column, scripted)) {
        dialog->FillItems(scripted);
    } else if (!dialog->Fill(*rows, c.DataField)) {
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
    if (Filters.Chosen.isEmpty())
        return;
    const QString text =
        FilterChoiceText(Filters.Items, Filters.Chosen, textColumn, dateColumn, daynum::fromDate(QDate::currentDate()));
    Desc.Columns[size_t(column)].SearchText = text;
    if (TEdit* search = SearchField(column)) {
        m_searching = true;  // the text filters; it does not search
        search->SetText(text);
        m_searching = false;
    }
    ApplyColumnFilters(Filters.Extra, list_move::First);
}

}  // namespace zentra
