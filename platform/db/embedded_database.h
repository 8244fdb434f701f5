#pragma once

#include <QString>

namespace zentra::db {

// The database file a connection string names for the embedded SQLite provider, resolved;
// empty for any other provider, a missing "Data Source" or a text that is no connection
// string.
QString EmbeddedDatabaseFile(const QString& connectionText);

}  // namespace zentra::db
