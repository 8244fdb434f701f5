/*
 * Carries the installation values between the registry and an InstallationSettings by way of the
 * fields of the session and its application. A read has ProcessContext fill those fields and then
 * copies them out, with defaults for some blank ones; a write sets the same fields and then has
 * ProcessContext store them. The reference mail is the exception, written to the registry as a
 * value of its own. The refusal functions check a struct and change nothing, so a caller runs them
 * before writing.
 */
#include "admin/installation_settings.h"

#include "builtins/system/text_utilities.h"
#include "core/context/process_context.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "platform/base/registry.h"

namespace zentra {

namespace {

const QString kApplicationsKey = QStringLiteral("Software\\zentravel\\");

QString orDefault(const QString& value, const QString& fallback)
{
    // Text of blanks counts as empty, but a value that is kept comes back untrimmed.
    return value.trimmed().isEmpty() ? fallback : value;
}

bool isPort(const QString& text)
{
    // " 8091 " passes because it is trimmed first; "abc" and an empty text leave ok false, and "0"
    // parses but is refused.
    bool ok = false;
    const qlonglong port = text.trimmed().toLongLong(&ok);
    return ok && port != 0;
}

}  // namespace

QString ServerSettingsRefusal(const InstallationSettings& s)
{
    // Checked trimmed because WriteInstallationSettings stores it trimmed; the port is treated the
    // same way.
    if (!IsValidEmailAddress(s.installationMail.trimmed()))
        return QStringLiteral("You must enter a valid \"Installation Mail\"!");
    if (!isPort(s.port))
        return QStringLiteral("You must enter a valid \"Communication Port\"!");
    if (s.documentsFolder.trimmed().isEmpty())
        return QStringLiteral("You must enter a valid directory in \"OrvoDocuments dir\"!");
    return {};
}

QString ClientSettingsRefusal(const InstallationSettings& s)
{
    if (!isPort(s.port))
        return QStringLiteral("You must enter a valid \"Communication Port\"!");
    return {};
}

InstallationSettings ReadInstallationSettings(ProcessContext& process, TZThread& session, bool server)
{
    TZServer& application = *session.Application;
    // Has to come first: the copies below take what this call puts into the session and the
    // application.
    process.ReadRegistryConfig(application.RegistryKeyName, QString(), server, &session);
    InstallationSettings s;
    s.serverMachine = application.ServerAddress;
    s.port = orDefault(application.ServerPort, QStringLiteral("8091"));
    s.language = orDefault(session.Language, QStringLiteral("ENGLISH"));
    s.activeDirectory = orDefault(session.DialogFreeLogin, QStringLiteral("NO"));
    s.userName = session.DialogFreeLoginName;
    s.installed = application.InstalledFolder;
    if (server) {
        s.documentsFolder = orDefault(application.DocumentsFolder, application.InstalledFolder);
        s.dbConnection = application.DbConnection;
        s.dbPrepared = application.DbPrepared;
        s.installationMail = process.ReadRegistryConfig(application.RegistryKeyName,
                                                        QStringLiteral("Installation_Mail"), true, &session);
    }
    return s;
}

void WriteInstallationSettings(ProcessContext& process, TZThread& session, const InstallationSettings& s, bool server)
{
    TZServer& application = *session.Application;
    application.ServerAddress = s.serverMachine.trimmed();
    application.ServerPort = s.port.trimmed();
    session.Language = s.language;
    application.InstalledFolder = s.installed;
    if (server) {
        session.DialogFreeLogin = QStringLiteral("NO");
        application.DocumentsFolder = s.documentsFolder;
        application.DbConnection = s.dbConnection;
        application.DbPrepared = s.dbPrepared;
    } else {
        session.DialogFreeLogin = s.activeDirectory;
        session.DialogFreeLoginName = s.userName;
    }
    // Gets only the role and the session, so all the assignments above must be done by now.
    process.WriteRegistryConfig(server, &session);
    if (server) {
        RegistryKey key(process.Registry, kApplicationsKey + application.RegistryKeyName + QLatin1Char('\\'), true);
        key.WriteString(QStringLiteral("Installation_Mail"), s.installationMail.trimmed());
        key.Close();
    }
}

void InstallDemoClient(ProcessContext& process, TZThread& session)
{
    TZServer& application = *session.Application;
    // Read first so that the settings not replaced below are written back as they were.
    process.ReadRegistryConfig(application.RegistryKeyName, QString(), false, &session);
    application.ServerPort = kDemoClientPort;
    session.Language = QStringLiteral("ENGLISH");
    session.DialogFreeLogin = QStringLiteral("NO");
    application.ServerAddress = kDemoServerAddress;
    process.DemoApplication = true;
    // A client keeps no database: nothing of a server's goes to its key.
    process.WriteRegistryConfig(false, &session);
}

}  // namespace zentra
