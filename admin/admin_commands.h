#pragma once
// The administrators' tools in scripts and menus:
//   "OpenDatabaseManager" (option, up to nine arguments): the database manager over the
//   session, for developers and administrators (anyone else is told and refused).
//   "OpenFileTransfer": the "File Transfer" window over the session's server.
//   "SetInstallationParameters": the installation wizard on the session's application, its
//   server page where this program serves it, else its client page (developers and
//   administrators only).
// SessionUpgradeServices is what the manager's work needs of the running program: the
// server's schema read and upgrade, the agent prototypes' code through the developers'
// commands, the upload of table files, and the user's OK before a set is overwritten.

#include "admin/database_upgrade.h"

namespace zentra {

class ProcessContext;
class ScriptEngine;
class TZThread;

UpgradeServices SessionUpgradeServices(TZThread& session, ScriptEngine& engine);

// A database that has its tables but no user yet (a new project's after its first System
// Upgrade) gets its first administrator, "admin", with a new password the person at the
// screen is shown once. Nothing happens when the database has a user, or no user table.
void CreateFirstAdministrator(TZThread& session);

void RegisterAdminCommands(ScriptEngine& engine);
void RegisterInstallationSettingsCommand(ScriptEngine& engine, ProcessContext& process);

}  // namespace zentra
