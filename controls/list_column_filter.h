#pragma once
// The condition of one column filter: what the user typed above a list's column (a
// comparison, a piece of a name, parts joined by AND or OR, also in Greek capitals, "*"
// or "%" as wildcards, a date) as a WHERE condition whose values are all bound
// parameters. The list (TDList::ApplyColumnFilters) joins the columns' conditions and
// runs its group's query again.

#include <QString>
#include <QStringList>

#include <vector>

namespace zentra {

struct TColumnFilterInput {
    QString text;             // as typed
    QString field;            // the field as it stands in SQL, checked and bracketed
    int type = 1;             // the field's data type: 3, 6, 14 numbers; 9, 11 dates; others text
    bool holdsDates = false;  // the rows' field holds dates or times
};

struct TColumnFilterSettings {
    bool searchFromStart = false;    // a bare text matches from its start
    bool progressiveSearch = false;  // a bare text always matches anywhere
};

struct TColumnCondition {
    QString sql;         // empty when the text adds nothing
    QStringList params;  // one value per "?" of sql, in order
    // A bare text that is no date on a column of dates: the filter stops here.
    bool stop = false;
};

// One comparison of a column's text: the operator (">=", "<=", "<>", ">", "<", "=" or
// "LIKE"), the value as it is compared (a number in the C locale, a date as yyyy-mm-dd, a
// text without the quotes the filter dialog puts around it, with its wildcards) and the
// conjunction ("AND", "OR") that joins it to the comparison before it (empty for the first).
struct TColumnFilterPart {
    QString op, value, conjunction;
    bool isDate = false;  // the value is a date (a date column, or a text that reads as one)
};

struct TColumnFilterParts {
    std::vector<TColumnFilterPart> parts;  // none when the text adds nothing
    bool stop = false;                     // as TColumnCondition::stop
};

// The text read into its comparisons; at most ten, more raise a range error. The query
// filter (ColumnCondition) and the in-memory filter of "Local Data" lists read a text
// alike.
TColumnFilterParts ColumnFilterParts(const TColumnFilterInput& input, const TColumnFilterSettings& settings);

// At most ten parts per column; more raise a range error.
TColumnCondition ColumnCondition(const TColumnFilterInput& input, const TColumnFilterSettings& settings);
// How many parameters a statement text holds.
int ParameterCount(const QString& text);

}  // namespace zentra
