#pragma once
// The installation values of an installed application, as the installation wizard shows
// and checks them before they go to the registry (core/config/registry_config.h; the connection
// string and the account passwords go to the owner-only secrets file there, never to a
// log). A server's values are its port, language, documents folder, database connection
// and whether the database is prepared, its address, folder and reference mail; a
// client's are its server's address and port, language, Active Directory use, user name
// and folder. The mail, SMS and FTP accounts pass through unchanged.

#include <QString>

namespace zentra {

class ProcessContext;
class TZThread;

struct InstallationSettings {
    QString serverMachine;
    QString port;
    QString language;
    QString activeDirectory;
    QString userName;
    QString installed;
    QString documentsFolder;
    QString dbConnection;
    QString dbPrepared;
    QString installationMail;
};

// The address the demo client installation points at: the demo server of this machine.
inline const QString kDemoServerAddress = QStringLiteral("127.0.0.1");
inline const QString kDemoClientPort = QStringLiteral("8093");

// The first check a server's or a client's values fail, with the message the wizard shows;
// empty when they pass.
QString ServerSettingsRefusal(const InstallationSettings& settings);
QString ClientSettingsRefusal(const InstallationSettings& settings);

// The application's values read from the registry into the session and its application,
// with the defaults of empty ones (port "8091", language "ENGLISH", Active Directory "NO",
// documents folder the installed folder).
InstallationSettings ReadInstallationSettings(ProcessContext& process, TZThread& session, bool server);
// The values stored into the session and its application and written to the registry;
// a server's always without Active Directory.
void WriteInstallationSettings(ProcessContext& process, TZThread& session, const InstallationSettings& settings,
                               bool server);

// The demo client's installation, without a window: port 8093, English, no Active
// Directory, the demo server's address and the demo flag.
void InstallDemoClient(ProcessContext& process, TZThread& session);

}  // namespace zentra
