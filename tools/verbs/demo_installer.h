#pragma once
// Lays out the demo application for the current user from its description: the registry
// key "Software\zentravel\<name>", the installation folder with RESOURCES and its
// BACKUP, AGENTS, My Edits and TEMP folders, the documents folder, the SQLite database
// (system tables, dictionary rows, sample rows, the demo user with a hashed password),
// the schema files "data.db" and "OV_DATASYS.DB" and the application file.
//
// A second run keeps an existing demo installation and its data, adding only what is
// missing; `force` builds the database and the files again. An installation that is not
// the demo (its key has no true "ISDEMOAPPLICATION", or a folder that holds other files)
// is never overwritten.

#include "admin/application_description.h"

#include <QString>
#include <QStringList>

namespace zentra::demo {

struct DemoInstallOptions {
    QString descriptionFolder;  // holds application.json, dictionary.json, rows.json
    QString installFolder;      // empty: the folder the key names, else DefaultInstallFolder
    QString registryRoot;       // empty: RegistryStore::DefaultRoot()
    QString password;           // the demo user's password; empty: a random one
    bool force = false;
    // A kept installation's demo user gets a new password (`password`, else a random one).
    bool newPassword = false;
    // The client logs in as the demo user without the dialog and without a password
    // (for a start without a display); otherwise it shows the login dialog.
    bool dialogFreeLogin = false;
};

struct DemoInstallResult {
    bool created = false;  // false: an existing installation was kept
    QString installFolder;
    QString user;       // the login name of the demo user
    QString password;   // the password set now; empty when the installation was kept
                        // without --new-password
    QStringList lines;  // what was done, for the console
};

// "<user data folder>/zentra/<name>".
QString DefaultInstallFolder(const QString& name);
// The demo/ folder: $ZENTRA_DEMO_DESCRIPTION, else the first "demo" folder holding
// application.json above the running program's folder (the source tree of a build).
QString FindDescriptionFolder();

// The database file's path and connection string of an installation.
QString DatabasePath(const DemoDescription& demo, const QString& installFolder);
QString ConnectionText(const QJsonValue& items, const QString& databasePath);

// Raises zentra::Exception (nothing overwritten) when the installation is refused or a
// step fails.
DemoInstallResult InstallDemo(const DemoInstallOptions& options);

}  // namespace zentra::demo
