#pragma once
// The setup scripts of an installed application, written line by line for the setup
// compiler (Inno Setup's script language; CR LF, code page 1253): INSTALLSERVER.ISS for a
// server (or, for the vendor's own application, a developer) installation and
// INSTALLCLIENT.ISS / INSTALLDEMOCLIENT.ISS for a client. The folders the scripts create
// give write access only where the program writes data (the application's folders), never
// to the program's own folder or the shared kernel folder.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace zentra {

struct ServerScript {
    QString app;     // the application's name, upper case
    QString inst;    // its installation folder
    QString parent;  // the program's folder (INST's parent)
    QString site;    // the vendor's web address, a slash at the end
    bool developer = false;
    bool includeDocuments = false;
    bool includeDatabase = false;
    QString documentsFolder;     // ORVODOCUMENTSDIR, with includeDocuments
    QString connection;          // DBCONNECTION as read, with includeDatabase
    QStringList registryValues;  // "name@data", as ReadApplicationRegistryValues gives them
};

QByteArray ServerSetupScript(const ServerScript& script);

struct ClientScript {
    QString currentApp;  // only its three extr_ lines depend on it
    QString inst, parent, site;
    bool demo = false;
};

QByteArray ClientSetupScript(const ClientScript& script);

// The "Data Source" of a connection string, and the string with it moved under
// "{app}\<APP>\".
QString ConnectionDataSource(const QString& connection);
QString InstalledConnection(const QString& connection, const QString& app);

}  // namespace zentra
