#pragma once
// A SELECT statement kept as clause parts that callers change one at a time: the split
// of SQL lines into parts, the rebuild of the lines from the parts, and the conditions
// that callers add.

#include <QStringList>

namespace zentra::sql {

struct TSqlParts {
    QString Select, From, Where, Having, GroupBy, OrderBy;
    QString InsertPart, UpdatePart, DeletePart;
};

// Keyword kinds of the split.
namespace split_kind {
inline constexpr int Select = 1, From = 2, Where = 3, GroupBy = 4, Having = 5, OrderBy = 6;
inline constexpr int Insert = 7, Delete = 8, Update = 9;
}  // namespace split_kind

inline constexpr int MaxSplitHits = 11;

// Cuts every line before its first ";" (in place), then finds the clause keywords and
// stores the text after each one in `parts`; a kind without a keyword keeps its text.
// Each keyword counts only at its first occurrence in a line and only as a whole word;
// within one line the keywords are looked for in the order SELECT, FROM, WHERE, HAVING,
// GROUP BY, ORDER BY, INSERT, UPDATE, DELETE. Returns the kinds found, in hit order.
// More than eleven keywords raise a range error and leave `parts` as they were.
QList<int> SplitSQL(QStringList& lines, TSqlParts& parts);

// The lines of the statement the parts make: "SELECT " + Select, "FROM " + From, then
// " WHERE ", " GROUP BY ", " HAVING " and " ORDER BY " with their parts, each only when
// its part is not empty. A Where of "()" is emptied first.
QStringList BuildSQLLines(TSqlParts& parts);

// Adds the condition field = value to Having when the field's name occurs in GroupBy,
// else to Where. Text values (field types 1 and 24) stand between quotes with inner
// quotes doubled; values of number types (2, 3, 6, 14) must be numbers (raises
// otherwise); any other value is placed as given (a literal the caller wrote).
void AddCondition(TSqlParts& parts, const QString& field, const QString& value, int fieldType);

}  // namespace zentra::sql
