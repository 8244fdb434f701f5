#pragma once
// The demo database, built from the description: its tables and indexes through the
// dictionary model and the data-definition texts of the Access flavour (which the
// embedded SQLite provider runs), the system dictionary rows that describe every table,
// and the described rows. The schema files are then built back from those dictionary
// rows, as the platform builds them.

#include "admin/application_description.h"

namespace zentra {
class TRdb;
}

namespace zentra::demo {

// The dictionary of the described tables, built the way the system dictionary feeds it.
void BuildDictionary(const DemoDescription& demo, TRdb& schema);

// Creates the database the connection string names (its file must not exist yet) with
// every described table, index and row; the login user's password column gets
// `passwordHash`. Raises zentra::Exception or EDatabaseError on the first failure.
void CreateDemoDatabase(const DemoDescription& demo, const QString& connectionText, const QString& passwordHash);

// Gives the login user of an existing demo database a new password hash.
void SetDemoUserPassword(const DemoDescription& demo, const QString& connectionText, const QString& passwordHash);

// Builds the schema from the database's system dictionary and saves "data.db" (every
// table list) and "OV_DATASYS.DB" (the system list) into `resourceFolder`, which the
// caller's resource save permission allows. Returns the build's report lines.
QStringList WriteSchemaFiles(const QString& connectionText, const QString& resourceFolder);

}  // namespace zentra::demo
