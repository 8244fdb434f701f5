#pragma once
// The check an import of dictionary rows runs on each file before it touches the
// database: every row must belong to the table being imported and every value must be
// one its dictionary column can take. Kept apart from the import so that the check can
// be run on any bytes (the fuzz target does).

#include "storage/sql/sql_builder.h"

#include <QList>
#include <QString>

#include <vector>

namespace zentra {

struct FormatSettings;
class TSTable;
class TZFlatTable;

struct TDictRowCheck {
    QString table;     // the table the rows must belong to (case ignored)
    QString selector;  // the file's column naming that table
    QString counter;   // the dictionary column left to the database; empty for none
    QString flavour;   // the session's SQL flavour the values are rendered for
    QString path;      // the file, for messages
};

// The typed values of every row of `file`, one per dictionary column the file has (the
// counter left out). Raises EReadError naming the file, the row and the column when the
// selector column is missing, a row belongs to another table or a value does not fit.
std::vector<QList<sql::TypedValue>> ReadDictionaryRows(TZFlatTable& file, const TSTable& dictionary,
                                                       const TDictRowCheck& check, const FormatSettings& settings);

}  // namespace zentra
