#pragma once
// TZThread: the session context that nearly every routine takes as its last argument.
// Only the fields the installed-application registry read and the logs use are here yet;
// the connection, rights, named values and the pool come with the session layer.

#include <QString>

namespace zentra {

class TZServer;

class TZThread {
public:
    explicit TZThread(QString callerType = QStringLiteral("exe")) : CallerType(std::move(callerType)) {}

    TZServer* Application = nullptr;  // the installed application; not owned
    QString CallerType;               // "exe" for the program's own users, "web" for the HTTP daemon
    QString Language;                 // registry value "LANGUAGE"
    QString DialogFreeLogin;          // "YES": log in without the dialog (registry "ACTIVE_DIRECTORY")
    QString DialogFreeLoginName;      // registry value "NUSERNAME"
    QString UserName;                 // the user's name as the server knows it
    QString SessionKey;               // login name + ";" + this computer's IP address text
    QString SqlFlavour;               // "MSACCESS", "MSSQLSERVER" or "ORACLE"
};

}  // namespace zentra
