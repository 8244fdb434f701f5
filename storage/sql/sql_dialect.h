#pragma once
// The SQL flavour of a session: "MSACCESS", "MSSQLSERVER" or "ORACLE". Every SQL text
// built for the session follows it; any other text falls through as each routine says.

#include <QString>

namespace zentra::dialect {

inline const QString MsAccess = QStringLiteral("MSACCESS");
inline const QString MsSqlServer = QStringLiteral("MSSQLSERVER");
inline const QString Oracle = QStringLiteral("ORACLE");

}  // namespace zentra::dialect
