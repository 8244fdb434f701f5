#pragma once
// The SQL of a data-entry field's drop-down list, as lines. The searched text always
// arrives through the parameter PAR, never spliced into the text.

#include <QString>
#include <QStringList>

namespace zentra {

// A selection list "T.F1.F2...Fn" (the table, its key column, the searched column, more
// shown columns): SELECT of the columns FROM T WHERE F2 LIKE :PAR ORDER BY F2. A list
// with fewer than two columns gives no lines.
QStringList SelectionListSql(const QString& selectionList);

// The list of a lookup field of a related table: the field, the other fields of the same
// group shown from that table on the same line, the table's key under the name of the
// main table's link field; searched by the field when it holds text.
struct LookupListSpec {
    QString field;            // the lookup field
    QStringList otherFields;  // the other bindings to the same table, in component order
    QString keyField;         // the related table's key
    QString linkField;        // the main table's link field
    QString table;            // the related table
    bool searchable = true;   // the field is a string or wide string
};
QStringList LookupListSql(const LookupListSpec& spec);

}  // namespace zentra
