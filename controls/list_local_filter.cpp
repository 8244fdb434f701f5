/*
 * Narrows the rows a list holds in memory to those that fit the texts in its column search fields.
 * applyLocalFilters has each text parsed by ColumnFilterParts and gives the flat table
 * LocalRowMatches as its row test, then restarts the list's page. A row must pass each column's
 * filter, and within a column the parts are joined by AND and OR. The filters point at the
 * dataset's own fields, so the same filter objects give a fresh answer for whichever row is
 * current.
 */
#include "controls/list_local_filter.h"

#include "controls/dlist.h"
#include "controls/list_grid.h"
#include "core/config/appl_settings.h"
#include "forms/data_panel.h"
#include "forms/dform.h"
#include "forms/form_runtime.h"
#include "platform/base/exception_message.h"
#include "platform/base/log_sink.h"
#include "platform/db/field.h"
#include "platform/db/iso_date.h"
#include "platform/db/unicode_fold.h"
#include "platform/format/date_text.h"
#include "platform/ui/std_controls.h"
#include "storage/tables/flat_table.h"

#include <cmath>

namespace zentra {

namespace {

bool isNumber(db::FieldType type)
{
    return db::isIntegerType(type) || type == db::FieldType::Float;
}

// -1, 0 or 1 as `op` asks of that comparison's result.
bool holds(const QString& op, int comparison)
{
    if (op == u">=")
        return comparison >= 0;
    if (op == u"<=")
        return comparison <= 0;
    if (op == u"<>")
        return comparison != 0;
    if (op == u">")
        return comparison > 0;
    if (op == u"<")
        return comparison < 0;
    return comparison == 0;  // "=" and, on numbers and dates, "LIKE"
}

// Needs no more than operator<, so doubles and ISO date texts can share it.
template <class T>
int compare(T a, T b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

// The day a field's value stands for, as yyyy-mm-dd; empty when it is no date.
QString dayOf(const db::Field& field)
{
    // Rounding down drops the time of day: 45123.75 and 45123 give the same day, so "=" finds a
    // value at any hour of it.
    if (db::isDateType(field.dataType()))
        return db::isoDateText(db::datePartsOf(std::floor(field.asFloat())));
    // A text column can hold dates too, written in the application's format; a result of 0 or
    // below counts as no date.
    const double day = StrToDateApp(field.asString().trimmed(), 0);
    return day > 0 ? db::isoDateText(db::datePartsOf(day)) : QString();
}

bool partMatches(const db::Field& field, const TColumnFilterPart& part)
{
    // As in SQL, a null satisfies no comparison, "<>" included.
    if (field.isNull())
        return false;
    if (part.isDate) {
        // Both sides are compared as yyyy-mm-dd texts, whose alphabetical order is also their
        // order in time: "2024-02-01" sorts before "2024-10-01".
        const QString day = dayOf(field);
        return !day.isEmpty() && holds(part.op, compare(day, part.value));
    }
    if (isNumber(field.dataType())) {
        bool ok = false;
        const double wanted = part.value.toDouble(&ok);
        // When the wanted value does not read as a number the part fails whatever its operator is,
        // so "<>" does not let the row through either.
        return ok && holds(part.op, compare(field.asFloat(), wanted));
    }
    const QString text = field.asString();
    // As the database's LIKE matches: case and accents ignored.
    if (part.op == u"LIKE")
        return db::fold::like(part.value, text);
    return holds(part.op, text.compare(part.value, Qt::CaseInsensitive));
}

// The parts in order, AND binding tighter than OR, as the database reads them.
bool columnMatches(const TLocalColumnFilter& filter)
{
    // run is the result of the AND chain being read, any tells whether an earlier chain held. For
    // A OR B AND C with A false and B and C true, the OR stores false in any and starts a new
    // chain, B and C keep run true, and the column matches.
    bool any = false, run = true;
    for (size_t i = 0; i < filter.parts.size(); ++i) {
        const TColumnFilterPart& part = filter.parts[i];
        if (i > 0 && part.conjunction == u"OR") {
            any = any || run;
            run = true;
        }
        run = run && partMatches(*filter.field, part);
    }
    return any || run;
}

}  // namespace

// Stores the field's address, not its value, so the field has to outlive the filter.
TLocalColumnFilter::TLocalColumnFilter(const db::Field& f, std::vector<TColumnFilterPart> p)
    : field(&f), parts(std::move(p))
{}

bool LocalRowMatches(const std::vector<TLocalColumnFilter>& filters)
{
    // A column without a field or without parts sets no condition, and an empty list of filters
    // accepts the row.
    for (const TLocalColumnFilter& filter : filters)
        if (filter.field && !filter.parts.empty() && !columnMatches(filter))
            return false;
    return true;
}

// --- The list's side ---

bool TDList::applyLocalFilters(int code)
{
    auto* rows = dynamic_cast<TZFlatTable*>(Rows());
    if (!rows || !rows->isActive() || !m_grid || m_locatorsOff)
        return false;
    TColumnFilterSettings settings;
    if (TDForm* form = Form(); form && form->Runtime()) {
        settings.searchFromStart = form->Runtime()->Settings().SearchFromStart == 1;
        settings.progressiveSearch = form->Runtime()->Settings().BrowserProgSearch == 1;
    }
    std::vector<TLocalColumnFilter> filters;
    try {
        for (int c = 0; c < ColCount(); ++c) {
            TListColumn& column = Desc.Columns[size_t(c)];
            // A column that has a search field takes over its present text; one without keeps the
            // SearchText it already had, which then still filters.
            if (TEdit* field = SearchField(c))
                column.SearchText = field->Text();
            if (column.SearchText.isEmpty() || column.DataField.isEmpty())
                continue;
            db::Field* field = rows->findField(column.DataField);
            if (!field)
                continue;
            TColumnFilterInput input;
            input.text = column.SearchText;
            input.type = int(field->dataType());
            input.holdsDates = db::isDateType(field->dataType());
            TColumnFilterParts parsed = ColumnFilterParts(input, settings);
            // Leaving before setRowFilter discards the parts gathered from earlier columns too, so
            // a filter is never half applied.
            if (parsed.stop)
                return false;  // the rows stay as they are
            if (!parsed.parts.empty())
                filters.emplace_back(*field, std::move(parsed.parts));
        }
        if (filters.empty())
            rows->setRowFilter({});
        else
            rows->setRowFilter([&filters] { return LocalRowMatches(filters); });
    } catch (const std::exception& e) {
        LogTrace(QStringLiteral("the list %1 could not apply its filters: %2").arg(Name(), ExceptionMessage(e)));
        return false;
    }
    m_filterOn = !filters.empty();
    showFilterSign();
    // The record numbers kept for the grid rows were counted before the filter changed and no
    // longer fit, so they are cleared before the list moves.
    m_recordOfRow.fill(0);
    m_grid->SetRow(m_topDataRow);
    // With those numbers gone there is no page to keep, so Reload turns into a move to the first
    // record.
    Navigate(code == list_move::Reload ? list_move::First : code, true);
    return true;
}

}  // namespace zentra
