#pragma once
// The column names that are reserved words on Oracle. The platform's tables keep such a
// column under the same name elsewhere and with the suffix "_ORCL" in an Oracle database,
// so every statement that names one asks here how the session's flavour names it.

#include <QString>

namespace zentra::db {

// `name` as statements of the flavour name it: "DATE", "TIME", "NUMBER", "LEVEL", "TBL",
// "INDEXNAME" and "FIELDS" (compared exactly, upper case) with "_ORCL" on Oracle; every
// other name, and every name in the other flavours, as it is.
QString DialectColumnName(const QString& name, const QString& flavour);

}  // namespace zentra::db
