/*
 * Moves an application's settings between its registry key and the objects that hold them at run
 * time: the session context, its server object with the attached state, and the process. A read
 * either fetches one named value or fills everything, client values before server values. A write
 * stores the client values and, on request, the connection, document and account ones.
 */
#include "core/config/registry_config.h"

#include "core/config/erp_switches.h"
#include "core/config/run_server_port.h"
#include "core/context/process_context.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "core/users/log_scrubber.h"
#include "core/users/server_accounts.h"
#include "platform/base/registry.h"

namespace zentra {

namespace {

const QString kApplicationsKey = QStringLiteral("Software\\zentravel\\");

// Values kept in the owner-only secrets file and masked in every log line.
bool isSecretValue(const QString& name)
{
    static const QStringList names = {QStringLiteral("DBCONNECTION"), QStringLiteral("SMS_SENDER_1"),
                                      QStringLiteral("SERVER_FTP_PASS"), QStringLiteral("SERVER_SMTP_PASS")};
    // Letter case is ignored, so a request for dbconnection is masked like one for DBCONNECTION.
    return names.contains(name, Qt::CaseInsensitive);
}

// Lets the configuration read work on an open registry key through the narrow interface. It keeps
// only a reference, so the key must outlive it.
class KeySource : public RegistryValueSource {
public:
    explicit KeySource(const RegistryKey& key) : m_key(key) {}
    bool ValueExists(const QString& name) const override { return m_key.ValueExists(name); }
    QString ReadString(const QString& name) const override { return m_key.ReadString(name); }
    bool ReadBool(const QString& name) const override { return m_key.ReadBool(name); }

private:
    const RegistryKey& m_key;
};

}  // namespace

QString ReadRegistrySecret(const RegistryValueSource& key, const QString& name)
{
    const QString value = key.ReadString(name);
    RegisterLogSecret(value);
    return value;
}

void ReadApplicationConfig(const RegistryValueSource& key, bool withServerValues, TZThread& context,
                           ProcessContext& process)
{
    // The application pointer is not tested here; ReadRegistryConfig does that before it calls.
    TZServer& server = *context.Application;
    server.InstalledFolder = key.ReadString(QStringLiteral("INSTALLED"));
    server.ServerAddress = key.ReadString(QStringLiteral("DovaRuzirServer"));
    // An empty or missing address falls back to the process's LocalIP, so that must be set before
    // this read.
    if (server.ServerAddress.isEmpty())
        server.ServerAddress = process.LocalIP;
    // A port given for this run wins over the stored one, which is then not even read.
    const QString runPort = process.State<RunServerPort>().Port;
    server.ServerPort = runPort.isEmpty() ? key.ReadString(QStringLiteral("DovaRuzirServerPort")) : runPort;
    context.Language = key.ReadString(QStringLiteral("LANGUAGE"));
    context.DialogFreeLoginName = key.ReadString(QStringLiteral("NUSERNAME"));
    context.DialogFreeLogin = key.ReadString(QStringLiteral("ACTIVE_DIRECTORY"));
    // A missing value leaves the flag as it was instead of clearing it.
    if (key.ValueExists(QStringLiteral("ISDEMOAPPLICATION")))
        process.DemoApplication = key.ReadBool(QStringLiteral("ISDEMOAPPLICATION"));
    ErpSwitches& erp = server.State<ErpSwitches>();
    // Only the exact text 1 turns a switch on. Either of these two switches clears UseVudovud and
    // neither sets it again, so with both off it keeps the value it had before the read.
    erp.UseErpCompanyWindow = key.ReadString(QStringLiteral("extr_UseRudazUva")) == QLatin1String("1");
    if (erp.UseErpCompanyWindow)
        erp.UseVudovud = false;
    erp.UseLocalERP = key.ReadString(QStringLiteral("extr_UseLocalERP")) == QLatin1String("1");
    if (erp.UseLocalERP)
        erp.UseVudovud = false;
    if (!withServerValues)
        return;

    server.DbConnection = ReadRegistrySecret(key, QStringLiteral("DBCONNECTION"));
    server.DbPrepared = key.ReadString(QStringLiteral("DBPREPARED"));
    server.DocumentsFolder = key.ReadString(QStringLiteral("ORVODOCUMENTSDIR"));
    server.State<ServerAccounts>().Read(key);
    if (key.ReadString(QStringLiteral("extr_UseGenLog")) == QLatin1String("1")) {
        // UseGeneralAccounting goes to 0 only along with this switch; the other branch leaves it
        // as it was.
        erp.UseGenLog = 1;
        erp.UseGeneralAccounting = 0;
    } else {
        erp.UseGenLog = 0;
    }
}

QString ProcessContext::ReadRegistryConfig(const QString& keyName, const QString& valueName, bool withServerValues,
                                           TZThread* context)
{
    // With a value name this is a lookup of one value that needs no context; without one it is the
    // full read, whose results land in the objects while the returned text is empty.
    if (!valueName.isEmpty()) {
        if (keyName.isEmpty())
            return {};
        const QString path = kApplicationsKey + keyName + QLatin1Char('\\');
        if (!Registry.KeyExists(path))
            return {};
        RegistryKey key(Registry, path, false);
        const QString value = key.ReadString(valueName);
        if (isSecretValue(valueName))
            RegisterLogSecret(value);
        return value;
    }
    if (!context || !context->Application)
        return {};
    // Reading makes no key: an application whose settings were never saved (a wizard
    // cancelled before "Continue") stays uninstalled, and its values read as empty.
    RegistryKey key(Registry, kApplicationsKey + keyName + QLatin1Char('\\'), false);
    ReadApplicationConfig(KeySource(key), withServerValues, *context, *this);
    key.Close();
    return {};
}

void ProcessContext::WriteRegistryConfig(bool allValues, TZThread* context)
{
    // Without a key name there is nowhere to write, so nothing is stored and no error is raised.
    if (!context || !context->Application || context->Application->RegistryKeyName.isEmpty())
        return;
    const TZServer& server = *context->Application;
    // True here, unlike in the reads, since saving may have to make the key.
    RegistryKey key(Registry, kApplicationsKey + server.RegistryKeyName + QLatin1Char('\\'), true);
    key.WriteString(QStringLiteral("DovaRuzirServer"), server.ServerAddress);
    if (State<RunServerPort>().Port.isEmpty())  // a run's own port is never the installation's
        key.WriteString(QStringLiteral("DovaRuzirServerPort"), server.ServerPort);
    key.WriteString(QStringLiteral("LANGUAGE"), context->Language);
    key.WriteString(QStringLiteral("INSTALLED"), server.InstalledFolder);
    key.WriteString(QStringLiteral("NUSERNAME"), context->DialogFreeLoginName);
    key.WriteString(QStringLiteral("ACTIVE_DIRECTORY"), context->DialogFreeLogin);
    key.WriteBool(QStringLiteral("ISDEMOAPPLICATION"), DemoApplication);
    if (allValues) {
        // Passwords and the connection string go to the owner-only secrets file.
        key.WriteSecret(QStringLiteral("DBCONNECTION"), server.DbConnection);
        key.WriteString(QStringLiteral("DBPREPARED"), server.DbPrepared);
        key.WriteString(QStringLiteral("ORVODOCUMENTSDIR"), server.DocumentsFolder);
        server.State<ServerAccounts>().Write(key);
    }
    key.Close();
}

}  // namespace zentra
