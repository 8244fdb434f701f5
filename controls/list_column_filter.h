#pragma once
// The condition of one column filter: what the user typed above a list's column (a
// comparison, a piece of a name, parts joined by AND or OR, also in Greek capitals, "*"
// or "%" as wildcards, a date) as a WHERE condition whose values are all bound
// parameters. The list (TDList::ApplyColumnFilters) joins the columns' conditions and
// runs its group's query again.

#include <QString>
#include <QStringList>

namespace zentra {

struct TColumnFilterInput {
    QString text;      // as typed
    QString field;     // the field as it stands in SQL, checked and bracketed
    int type = 1;      // the field's data type: 3, 6, 14 numbers; 9, 11 dates; others text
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

// At most ten parts per column; more raise a range error.
TColumnCondition ColumnCondition(const TColumnFilterInput& input, const TColumnFilterSettings& settings);

}  // namespace zentra
