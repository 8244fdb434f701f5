#pragma once
// A new project's database made on this machine when no kernel folder brings the platform's
// table files: the platform's own tables with their dictionary rows and the rows every
// application starts with (its languages, its messages, the system menu's actions), taken
// from the application description the program carries and written by the same writers
// that make the demo's database. The project's first administrator is made at its first
// start, which shows his password once.

#include <QString>

namespace zentra {

// Why the program cannot make the database `connectionText` names; empty when it can: a
// file of the embedded SQLite provider that does not exist yet, in a folder that does.
QString PlatformDatabaseRefusal(const QString& connectionText);

// Makes that database and writes the schema files built from it into `resourceFolder`, with
// the main window's icon and wallpaper.
// Raises on the first failure, and then leaves no database file behind.
void CreatePlatformDatabase(const QString& connectionText, const QString& resourceFolder);

}  // namespace zentra
