#pragma once
// Connection strings as administrators see them in captions and logs: the secrets they
// carry ("Password", "PWD", and "User Password" or "Jet OLEDB:Database Password" in
// data-link files) are replaced by stars, everything else is shown as it is; where a name is
// enough (the root of the database manager's trees), only the database's name.

#include <QString>

namespace zentra {

QString MaskedConnectionString(const QString& connection);

// The name of the database a connection string opens: the catalogue ("Initial Catalog",
// "Database"), else the file's base name ("Data Source" of a file, "DBQ"), else the data
// source itself; empty for a text that names none or cannot be read.
QString DatabaseNameOf(const QString& connection);

}  // namespace zentra
