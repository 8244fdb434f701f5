/*
 * Runs the check-mark dialog of a field and turns the ticked rows into either a value or a filter.
 * OpenMultiSelect picks the mode: the form's load event supplies the items for a value, while
 * MultiSelectRows supplies them for a filter. Both modes pass through askTicked, which returns row
 * numbers in ascending order. Those numbers go to JoinTicked and WriteMultiSelectValue, or to
 * ApplyMultiSelect and MultiSelectFilter. Row positions are the link between the steps, so the
 * order of the offered rows must stay in step with the code that reads the numbers.
 */
#include "forms/field_multi_select.h"

#include "forms/data_list_port.h"
#include "forms/data_panel.h"
#include "forms/dform.h"
#include "forms/dpanel.h"
#include "forms/edit_field.h"
#include "forms/field_form.h"
#include "forms/form_host.h"
#include "platform/base/day_number.h"
#include "platform/base/log_sink.h"
#include "platform/db/field.h"
#include "platform/format/date_text.h"
#include "platform/format/format_settings.h"
#include "platform/ui/forms.h"
#include "platform/ui/std_controls.h"
#include "storage/query/zquery.h"
#include "storage/schema/schema_model.h"
#include "storage/sql/sql_text.h"

#include <QDate>

#include <algorithm>
#include <memory>
#include <optional>

namespace zentra {

namespace {

bool isDate(const TEdit1& field)
{
    const int type = field.Source().FieldType;
    return type == ftype::Date || type == ftype::DateTime;
}

QString translated(TDForm* form, const char* text)
{
    return TranslateOrKeep(form, QString::fromLatin1(text));
}

// The distinct values of the field's column in its group's main table; names are the
// schema's, bracketed.
QStringList columnValues(TEdit1& field, TDForm& form)
{
    const TDSource& source = field.Source();
    const TSTable* table = source.Group ? source.Group->TableAt(0) : nullptr;
    // A missing group, table or column gives no values, so the dialog then offers only "(All)".
    const TSField* column = table ? table->FindFieldDef(source.FieldName) : nullptr;
    if (!column)
        return {};
    TZQuery query(form.Session());
    query.UseClientMode();
    query.Silent = true;
    const QString name = sql::Bracketed(column->name);
    // The order also decides which values survive the limit below: the first kMaxMultiSelectValues
    // in sort order.
    query.SQL = QStringList{
        QStringLiteral("SELECT DISTINCT ") + name, QStringLiteral("FROM ") + sql::Bracketed(table->name),
        QStringLiteral("WHERE ") + name + QStringLiteral(" IS NOT NULL"), QStringLiteral("ORDER BY ") + name};
    query.Activate(true);
    QStringList values;
    // A query that did not open counts as a column without values.
    if (!query.IsOpen())
        return values;
    for (query.first(); !query.eof() && values.size() < kMaxMultiSelectValues; query.next())
        values << query.field(0).asString();
    return values;
}

}  // namespace

// "(All)" must stay row 0, because MultiSelectFilter takes a first row of 0 as no filter.
QStringList MultiSelectRows(TEdit1& field)
{
    TDForm* form = FieldForm(field);
    QStringList rows{translated(form, "(All)")};
    if (isDate(field)) {
        // The position of each period is its index into kDaysBack in MultiSelectFilter, "Today"
        // being 1. A period added or moved here needs the same change there.
        for (const char* period :
             {"Today", "Since yesterday", "Last 7 days", "Last 14 days", "Last 30 days", "Last 6 months", "Last year"})
            rows << translated(form, period);
        return rows;
    }
    if (form)
        rows << columnValues(field, *form);
    return rows;
}

void ApplyMultiSelect(TEdit1& field, const std::vector<int>& chosen, const QStringList& rows)
{
    // Ticking nothing leaves the present filter alone; ticking "(All)" is what clears it.
    if (chosen.empty())
        return;
    TDForm* form = FieldForm(field);
    // Rows past the limit are dropped: of 40 chosen, the first 31 count.
    std::vector<int> taken(chosen.begin(), chosen.begin() + std::min<size_t>(chosen.size(), kMaxMultiSelectRows));
    QStringList values;
    // Keeps values parallel to taken, as MultiSelectFilter pairs them by position. A row number
    // outside the rows gives an empty text.
    for (int row : taken)
        values << rows.value(row);
    // The host's clock is preferred, so the periods count back from the host's date; the system
    // date is used only without a form or host.
    const QDate today = form && form->Host() ? form->Host()->Now().date() : QDate::currentDate();
    const QString filter = MultiSelectFilter(field.Source().FieldType, taken, values, today, AppFormatSettings());
    // Only texts are set here. Unlike WriteMultiSelectValue, this leaves ValueText alone and
    // accepts no edit, since the text is a filter and not data for the record.
    field.SetEditorText(filter);
    field.ShowText(filter);
    field.Source().SetShownText(filter);
    // Also called with an empty filter, so that choosing "(All)" reaches the list too.
    if (form && form->Host() && form->Host()->BrowseFilter)
        form->Host()->BrowseFilter(form, filter, 6);
}

QString MultiSelectLoadEvent(const TEdit1& field)
{
    return QStringLiteral("Form_MultiSelectLoad_") + field.Source().FieldName;
}

// Value mode needs a form, a bound field name and the form's own load event; without a field name
// the event name would be just the prefix.
bool OffersScriptedItems(TEdit1& field)
{
    TDForm* form = FieldForm(field);
    if (!form || field.Source().FieldName.isEmpty() || !form->HasFormEvent(MultiSelectLoadEvent(field)))
        return false;
    // A field above a group's list filters that list instead.
    TDataPanel* group = field.Source().Group;
    // A view that is no TDPanel gives null here and counts as a group without a list.
    auto* panel = group ? dynamic_cast<TDPanel*>(group->View()) : nullptr;
    return !panel || !FindGroupList(*panel);
}

QStringList ScriptedMultiSelectItems(TEdit1& field)
{
    TDForm* form = FieldForm(field);
    if (!form)
        return {};
    // Old items are cleared first, so that what is returned comes from this run of the event and
    // not from an earlier opening.
    field.SetDropDownItems({});
    form->SetCurrentField(&field);
    try {
        form->FireFormEvent(MultiSelectLoadEvent(field), 0, Arguments{});
    } catch (const std::exception& e) {
        // A failing event does not stop the drop-down: the error is logged, and the items put in
        // before the failure are still offered.
        LogError(e);
    }
    return field.DropDownItems();
}

// Matches whole parts exactly, without trimming. With items A, B, C and separator ";", the text
// "C;A;X;C" finds 2 and 0, skips X and the second C, and returns 0, 2. A skipped part has no tick,
// so it is absent from the text written on OK.
std::vector<int> TickedByText(const QStringList& items, const QString& text, const QString& sep)
{
    std::vector<int> ticked;
    // Splitting an empty text would give one empty part, which could match an empty item.
    if (text.isEmpty())
        return ticked;
    // An empty separator makes the whole text one part; splitting by it would cut the text into
    // characters.
    const QStringList parts = sep.isEmpty() ? QStringList{text} : text.split(sep);
    for (int n = 0; n < std::min<int>(parts.size(), 100); ++n) {
        const int at = items.indexOf(parts[n]);
        if (at >= 0 && std::find(ticked.begin(), ticked.end(), at) == ticked.end())
            ticked.push_back(at);
    }
    std::sort(ticked.begin(), ticked.end());
    return ticked;
}

// Follows the order of `ticked` and skips numbers outside the items. No ticks give an empty text,
// which clears the field's value.
QString JoinTicked(const QStringList& items, const std::vector<int>& ticked, const QString& sep)
{
    QStringList chosen;
    for (int row : ticked)
        if (row >= 0 && row < items.size())
            chosen << items[row];
    return chosen.join(sep);
}

// The texts must be in place before AcceptEdit, which takes the edit from them.
void WriteMultiSelectValue(TEdit1& field, const QString& text)
{
    TDSource& source = field.Source();
    source.SetShownText(text);
    source.ValueText = text;
    field.SetEditorText(text);
    // Posts too; a text the field's type refuses is emptied and the field says why.
    source.AcceptEdit();
}

namespace {

// The dialog of check marks below the field, `ticked` rows ticked at the start. The rows
// ticked when the user chose OK, or nothing on Cancel.
std::optional<std::vector<int>> askTicked(TEdit1& field, TDForm* form, const QStringList& rows,
                                          const std::vector<int>& ticked)
{
    // The dialog owns the controls created below, so they go away with it on every return.
    auto dialog = std::make_unique<TForm>(nullptr);
    dialog->SetCaption(field.PromptText().isEmpty() ? field.Source().FieldName : field.PromptText());
    // The box is between 1 and 12 rows high and scrolls for the rest: 3 rows give 3 * 22 + 4 = 70
    // pixels, 30 rows give 268.
    const int rowHeight = 22, shownRows = std::max(std::min<int>(rows.size(), 12), 1);
    const int width = std::max(field.Width(), 150);
    auto* box = new TScrollBox(dialog.get());
    box->SetParent(dialog.get());
    box->SetBounds(4, 4, width, shownRows * rowHeight + 4);
    for (int i = 0; i < rows.size(); ++i) {
        auto* check = new TCheckBox(dialog.get());
        check->SetParent(box);
        // The number in the name ties a check box to its row; the loop after ShowModal finds it
        // again by this name.
        check->SetName(QStringLiteral("Row%1").arg(i));
        check->SetCaption(rows[i]);
        check->SetBounds(4, 2 + i * rowHeight, width - 24, rowHeight - 2);
        check->SetChecked(std::find(ticked.begin(), ticked.end(), i) != ticked.end());
    }
    const int buttonsTop = box->Top() + box->Height() + 6;
    auto* ok = new TButton(dialog.get());
    ok->SetParent(dialog.get());
    ok->SetName(QStringLiteral("OK"));
    ok->SetCaption(QStringLiteral("OK"));
    ok->SetModalResult(mrOk);
    ok->SetBounds(width - 156, buttonsTop, 75, 25);
    auto* cancel = new TButton(dialog.get());
    cancel->SetParent(dialog.get());
    cancel->SetName(QStringLiteral("Cancel"));
    cancel->SetCaption(translated(form, "Cancel"));
    cancel->SetModalResult(mrCancel);
    cancel->SetBounds(width - 76, buttonsTop, 75, 25);
    dialog->SetClientWidth(width + 8);
    dialog->SetClientHeight(buttonsTop + 31);
    // Below the field, on the screen.
    int left = field.Left(), top = field.Top() + field.Height() + 2;
    // Adds the offset of each parent up to the outermost one, because the field's own position is
    // relative to its direct parent.
    for (const TControl* c = field.Parent(); c; c = c->Parent()) {
        left += c->Left();
        top += c->Top();
    }
    dialog->SetBounds(left, top, dialog->Width(), dialog->Height());
    // Nothing means the dialog was not confirmed; an empty vector means OK with no row ticked. The
    // callers treat the two differently.
    if (dialog->ShowModal() != mrOk)
        return std::nullopt;
    std::vector<int> chosen;
    for (int i = 0; i < rows.size(); ++i)
        if (auto* check = dynamic_cast<TCheckBox*>(dialog->FindComponent(QStringLiteral("Row%1").arg(i)));
            check && check->Checked())
            chosen.push_back(i);
    return chosen;
}

}  // namespace

bool OpenMultiSelect(TEdit1& field)
{
    TDForm* form = FieldForm(field);
    if (!form)
        return false;
    if (OffersScriptedItems(field)) {
        const QStringList items = ScriptedMultiSelectItems(field);
        const std::optional<std::vector<int>> chosen =
            askTicked(field, form, items, TickedByText(items, field.EditorText(), field.MultiSelectSep));
        if (!chosen)
            return false;
        // OK without ticks still writes here, and empties the value.
        WriteMultiSelectValue(field, JoinTicked(items, *chosen, field.MultiSelectSep));
        return true;
    }
    const QStringList rows = MultiSelectRows(field);
    // Filter mode starts with no ticks: the filter text in the field is not read back into rows.
    const std::optional<std::vector<int>> chosen = askTicked(field, form, rows, {});
    if (!chosen)
        return false;
    ApplyMultiSelect(field, *chosen, rows);
    // False also after OK without ticks, as ApplyMultiSelect then changed nothing.
    return !chosen->empty();
}

QString MultiSelectFilter(int dataType, const std::vector<int>& rows, const QStringList& values, const QDate& today,
                          const FormatSettings& format)
{
    if (rows.empty())
        return {};
    switch (dataType) {
    case ftype::String:
    case ftype::WideString:
    case ftype::Integer:
    case ftype::Float:
    case ftype::AutoInc: {
        const bool text = dataType == ftype::String || dataType == ftype::WideString;
        // The rows come in ascending order, so "(All)" is in front whenever it is ticked, and it
        // overrides the other ticks.
        if (rows.front() == 0)
            return {};
        QStringList parts;
        for (int i = 0; i < int(rows.size()); ++i) {
            // Indexed by position in the choice, not by row number: rows 2 and 5 with the values
            // 10 and 40 give "=10 OR =40".
            const QString value = values.value(i);
            parts << u'=' + (text ? u'"' + value + u'"' : value);
        }
        return parts.join(QStringLiteral(" OR "));
    }
    case ftype::Date:
    case ftype::DateTime: {
        // Days back for each period row; entry 0 only fills the place of "(All)". Today counts as
        // one of the days, so "Last 7 days" goes back 6: from 15 June the filter starts at 9 June.
        static const int kDaysBack[] = {0, 0, 1, 6, 13, 29, 182, 364};
        // Only the first ticked period counts, which is the shortest one as the rows ascend. The
        // filter has no upper end, so later dates match as well.
        const int choice = rows.front();
        // Keeps the index inside kDaysBack; "(All)" gives no filter.
        if (choice <= 0 || choice > 7)
            return {};
        return QStringLiteral(">= ") + DateToStr(daynum::fromDate(today.addDays(-kDaysBack[choice])), format);
    }
    // Columns of other types get an empty filter, whatever was ticked.
    default: return {};
    }
}

}  // namespace zentra
