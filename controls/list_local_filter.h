#pragma once
// The column filters of a "Local Data" list: its group's rows are held in memory (a copy
// of the query's rows), so what the user typed above the columns filters those rows in
// place instead of running the query again. The text is read as the query filter reads
// it (ColumnFilterParts), and each comparison is made on the row's own value: nothing
// typed becomes part of an expression or a statement.

#include "controls/list_column_filter.h"

#include <vector>

namespace zentra {

namespace db {
class Field;
}

struct TLocalColumnFilter {
    TLocalColumnFilter(const db::Field& field, std::vector<TColumnFilterPart> parts);
    const db::Field* field;
    std::vector<TColumnFilterPart> parts;  // joined by their conjunctions, AND before OR
};

// Whether the dataset's current row passes every column's filter.
bool LocalRowMatches(const std::vector<TLocalColumnFilter>& filters);

}  // namespace zentra
