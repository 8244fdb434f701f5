/*
 * Carries an installed application's settings between its registry key and the session context,
 * its TZServer and the TDAppl. ReadRegistryConfig either answers one named value as text or hands
 * the open key to ReadApplicationConfig, which fills the objects; WriteRegistryConfig stores
 * members back under the same value names. Client values come first in both directions, and the
 * server's own follow only when the caller's flag asks for them. Secret values are registered for
 * log masking when read and go through WriteSecret when written.
 */
#include "core/registry_config.h"

#include "core/appl.h"
#include "core/log_scrubber.h"
#include "core/zserver.h"
#include "core/zthread.h"
#include "platform/base/registry.h"

namespace zentra {

namespace {

const QString kApplicationsKey = QStringLiteral("Software\\zentravel\\");

// Values kept in the owner-only secrets file and masked in every log line.
bool isSecretValue(const QString& name)
{
    // The same four names go through readSecret in the full read and WriteSecret on writing, so a
    // new secret has to be added in all three places. Letter case is ignored, since a caller of
    // ReadRegistryConfig supplies the name.
    static const QStringList names = {QStringLiteral("DBCONNECTION"), QStringLiteral("SMS_SENDER_1"),
                                      QStringLiteral("SERVER_FTP_PASS"), QStringLiteral("SERVER_SMTP_PASS")};
    return names.contains(name, Qt::CaseInsensitive);
}

// Adapts an open RegistryKey to the interface ReadApplicationConfig takes, so that function
// depends on three lookups and not on the registry itself.
class KeySource : public RegistryValueSource {
public:
    explicit KeySource(const RegistryKey& key) : m_key(key) {}
    bool ValueExists(const QString& name) const override { return m_key.ValueExists(name); }
    QString ReadString(const QString& name) const override { return m_key.ReadString(name); }
    bool ReadBool(const QString& name) const override { return m_key.ReadBool(name); }

private:
    // Held by reference, so the key must outlive this object; ReadRegistryConfig passes a
    // temporary that is gone before key.Close().
    const RegistryKey& m_key;
};

// A value that must never reach a log line.
QString readSecret(const RegistryValueSource& key, const QString& name)
{
    const QString value = key.ReadString(name);
    RegisterLogSecret(value);
    return value;
}

}  // namespace

// A missing value reads as "", so text members are overwritten even when the key lacks them;
// nothing is merged with earlier settings. The caller guarantees context.Application, as
// ReadRegistryConfig does by testing it first.
void ReadApplicationConfig(const RegistryValueSource& key, bool withServerValues,
                           TZThread& context, TDAppl& appl)
{
    TZServer& server = *context.Application;
    server.InstalledFolder = key.ReadString(QStringLiteral("INSTALLED"));
    server.ServerAddress = key.ReadString(QStringLiteral("DovaRuzirServer"));
    // appl.LocalIP must be set before this read, since it stands in for a missing server address.
    if (server.ServerAddress.isEmpty())
        server.ServerAddress = appl.LocalIP;
    server.ServerPort = key.ReadString(QStringLiteral("DovaRuzirServerPort"));
    context.Language = key.ReadString(QStringLiteral("LANGUAGE"));
    context.DialogFreeLoginName = key.ReadString(QStringLiteral("NUSERNAME"));
    context.DialogFreeLogin = key.ReadString(QStringLiteral("ACTIVE_DIRECTORY"));
    // A key without this value leaves DemoApplication as it was.
    if (key.ValueExists(QStringLiteral("ISDEMOAPPLICATION")))
        appl.DemoApplication = key.ReadBool(QStringLiteral("ISDEMOAPPLICATION"));
    // Only the exact text "1" switches the flag on; "true" or a missing value gives false.
    server.UseErpCompanyWindow = key.ReadString(QStringLiteral("extr_UseRudazUva")) == QLatin1String("1");
    // This block and the next can only switch UseVudovud off; when both flags are false it keeps
    // its earlier value.
    if (server.UseErpCompanyWindow)
        server.UseVudovud = false;
    server.UseLocalERP = key.ReadString(QStringLiteral("extr_UseLocalERP")) == QLatin1String("1");
    if (server.UseLocalERP)
        server.UseVudovud = false;
    // A client read ends here, leaving the server members below untouched.
    if (!withServerValues)
        return;

    server.DbConnection = readSecret(key, QStringLiteral("DBCONNECTION"));
    server.DbPrepared = key.ReadString(QStringLiteral("DBPREPARED"));
    server.DocumentsFolder = key.ReadString(QStringLiteral("ORVODOCUMENTSDIR"));
    appl.SmsSenderUser = key.ReadString(QStringLiteral("SMS_SENDER_USER"));
    appl.SmsSenderPassword = readSecret(key, QStringLiteral("SMS_SENDER_1"));
    appl.SmsSenderApiId = key.ReadString(QStringLiteral("SMS_SENDER_API_ID"));
    // Emptied first, so a second read does not append the ids again.
    appl.SmsSenderIds.clear();
    for (int n = 1; n <= kMaxSmsSenderIds; ++n) {
        // Numbering must be without gaps: with SMS_SENDER_ID1, ID2 and ID4 filled, the loop stops
        // at the empty ID3 and keeps two ids.
        const QString id = key.ReadString(QStringLiteral("SMS_SENDER_ID%1").arg(n));
        if (id.isEmpty())
            break;
        TSmsSenderID sender;
        sender.SenderId = id;
        appl.SmsSenderIds.append(sender);
    }
    appl.ServerFtpHost = key.ReadString(QStringLiteral("SERVER_FTP_HOST"));
    appl.ServerFtpPort = key.ReadString(QStringLiteral("SERVER_FTP_PORT"));
    appl.ServerFtpUser = key.ReadString(QStringLiteral("SERVER_FTP_USER"));
    appl.ServerFtpPass = readSecret(key, QStringLiteral("SERVER_FTP_PASS"));
    appl.ServerFtpDir = key.ReadString(QStringLiteral("SERVER_FTP_DIR"));
    appl.ServerSmtpHost = key.ReadString(QStringLiteral("SERVER_SMTP_HOST"));
    appl.ServerSmtpPort = key.ReadString(QStringLiteral("SERVER_SMTP_PORT"));
    appl.ServerSmtpUser = key.ReadString(QStringLiteral("SERVER_SMTP_USER"));
    appl.ServerSmtpPass = readSecret(key, QStringLiteral("SERVER_SMTP_PASS"));
    appl.ServerSmtpEmail = key.ReadString(QStringLiteral("SERVER_SMTP_EMAIL"));
    appl.ServerSmtpLogin = key.ReadString(QStringLiteral("SERVER_SMTP_LOGIN"));
    // The text "1" also turns general accounting off; otherwise UseGeneralAccounting keeps its
    // value.
    if (key.ReadString(QStringLiteral("extr_UseGenLog")) == QLatin1String("1")) {
        server.UseGenLog = 1;
        server.UseGeneralAccounting = 0;
    } else {
        server.UseGenLog = 0;
    }
}

// An empty valueName selects the full read, whose result is always the empty string; a filled one
// selects a lookup that changes no member. An empty lookup result can mean no key name, no such
// key, or an empty or missing value.
QString TDAppl::ReadRegistryConfig(const QString& keyName, const QString& valueName,
                                   bool withServerValues, TZThread* context)
{
    if (!valueName.isEmpty()) {
        if (keyName.isEmpty())
            return {};
        const QString path = kApplicationsKey + keyName + QLatin1Char('\\');
        if (!Registry.KeyExists(path))
            return {};
        RegistryKey key(Registry, path, false);
        const QString value = key.ReadString(valueName);
        // This path does not go through readSecret, so it has to register secret values itself.
        if (isSecretValue(valueName))
            RegisterLogSecret(value);
        return value;
    }
    if (!context || !context->Application)
        return {};
    RegistryKey key(Registry, kApplicationsKey + keyName + QLatin1Char('\\'), true);
    ReadApplicationConfig(KeySource(key), withServerValues, *context, *this);
    key.Close();
    return {};
}

void TDAppl::WriteRegistryConfig(bool allValues, TZThread* context)
{
    if (!context || !context->Application || context->Application->RegistryKeyName.isEmpty())
        return;
    const TZServer& server = *context->Application;
    RegistryKey key(Registry, kApplicationsKey + server.RegistryKeyName + QLatin1Char('\\'), true);
    key.WriteString(QStringLiteral("DovaRuzirServer"), server.ServerAddress);
    key.WriteString(QStringLiteral("DovaRuzirServerPort"), server.ServerPort);
    key.WriteString(QStringLiteral("LANGUAGE"), context->Language);
    key.WriteString(QStringLiteral("INSTALLED"), server.InstalledFolder);
    key.WriteString(QStringLiteral("NUSERNAME"), context->DialogFreeLoginName);
    key.WriteString(QStringLiteral("ACTIVE_DIRECTORY"), context->DialogFreeLogin);
    key.WriteBool(QStringLiteral("ISDEMOAPPLICATION"), DemoApplication);
    // Call with allValues only after a read with withServerValues: whatever these members hold
    // replaces the stored values.
    if (allValues) {
        // Passwords and the connection string go to the owner-only secrets file.
        key.WriteSecret(QStringLiteral("DBCONNECTION"), server.DbConnection);
        key.WriteString(QStringLiteral("DBPREPARED"), server.DbPrepared);
        key.WriteString(QStringLiteral("ORVODOCUMENTSDIR"), server.DocumentsFolder);
        key.WriteString(QStringLiteral("SMS_SENDER_USER"), SmsSenderUser);
        key.WriteSecret(QStringLiteral("SMS_SENDER_1"), SmsSenderPassword);
        key.WriteString(QStringLiteral("SMS_SENDER_API_ID"), SmsSenderApiId);
        // Value names count from 1 and the list from 0: entry 0 goes to SMS_SENDER_ID1, as the
        // read expects.
        for (int n = 1; n <= SmsSenderIds.size(); ++n)
            key.WriteString(QStringLiteral("SMS_SENDER_ID%1").arg(n), SmsSenderIds[n - 1].SenderId);
        key.WriteString(QStringLiteral("SERVER_FTP_HOST"), ServerFtpHost);
        key.WriteString(QStringLiteral("SERVER_FTP_PORT"), ServerFtpPort);
        key.WriteString(QStringLiteral("SERVER_FTP_USER"), ServerFtpUser);
        key.WriteSecret(QStringLiteral("SERVER_FTP_PASS"), ServerFtpPass);
        key.WriteString(QStringLiteral("SERVER_FTP_DIR"), ServerFtpDir);
        key.WriteString(QStringLiteral("SERVER_SMTP_HOST"), ServerSmtpHost);
        key.WriteString(QStringLiteral("SERVER_SMTP_PORT"), ServerSmtpPort);
        key.WriteString(QStringLiteral("SERVER_SMTP_USER"), ServerSmtpUser);
        key.WriteSecret(QStringLiteral("SERVER_SMTP_PASS"), ServerSmtpPass);
        key.WriteString(QStringLiteral("SERVER_SMTP_EMAIL"), ServerSmtpEmail);
        key.WriteString(QStringLiteral("SERVER_SMTP_LOGIN"), ServerSmtpLogin);
    }
    key.Close();
}

}  // namespace zentra
