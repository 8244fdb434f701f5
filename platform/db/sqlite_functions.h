#pragma once
// Functions and the collation the embedded provider registers on every connection so
// Access SQL keeps its meaning: CDATE, VAL, IIF, NZ, YEAR, MONTH, DAY, a LIKE that
// ignores case in every script, and the collation ZNOCASE of text columns.

#include "platform/format/format_settings.h"

struct sqlite3;

namespace zentra::db {

// format must outlive the connection; the functions read it when they run.
void registerAccessFunctions(sqlite3* db, const FormatSettings* format);

}  // namespace zentra::db
