#pragma once
// A row filter over a flat table's fields, written the way a dataset's filter expression
// is: comparisons of a field with a literal ("SYSTEM_FLAG = '1'", "AMOUNT >= 10"),
// joined by AND and OR (AND binds tighter), with NOT and parentheses. Texts compare
// without regard to letter case; a number column compares as a number with a literal
// that reads as one (empty, it meets no such comparison). Anything else in the
// expression raises EDatabaseError when it is parsed, so a filter never matches by
// accident.

#include <QString>

#include <memory>

namespace zentra {

class TZFlatTable;

class TFlatRowFilter {
public:
    // Raises EDatabaseError for an expression it cannot read, a field the table lacks, or
    // conditions nested more than 100 deep or more than 1000 of them.
    TFlatRowFilter(const QString& expression, TZFlatTable& table);
    ~TFlatRowFilter();
    TFlatRowFilter(const TFlatRowFilter&) = delete;
    TFlatRowFilter& operator=(const TFlatRowFilter&) = delete;

    // Whether the table's current row passes.
    bool Matches() const;

    struct Node;

private:
    std::unique_ptr<Node> m_root;
};

}  // namespace zentra
