/*
 * Moves the server's SMS, FTP and mail settings between the registry key and the account structs,
 * and ties SMS sender identities to open workflow steps. Read and Write use the same value names,
 * so a name changed in one must change in the other. Passwords go through the secret calls, the
 * other values through the plain string calls. Read rebuilds the sender list with unbound
 * identities, so BindSmsSenderIds has to come after it.
 */
#include "core/users/server_accounts.h"

#include "core/config/registry_config.h"
#include "platform/base/registry.h"

namespace zentra {

void ServerAccounts::Read(const RegistryValueSource& key)
{
    Sms.User = key.ReadString(QStringLiteral("SMS_SENDER_USER"));
    // Despite the similar name, "SMS_SENDER_1" holds the account's password, while
    // "SMS_SENDER_ID1" is the first sender id.
    Sms.Password = ReadRegistrySecret(key, QStringLiteral("SMS_SENDER_1"));
    Sms.ApiId = key.ReadString(QStringLiteral("SMS_SENDER_API_ID"));
    // Without this a second Read would append the same ids again.
    Sms.SenderIds.clear();
    for (int n = 1; n <= kMaxSmsSenderIds; ++n) {
        const QString id = key.ReadString(QStringLiteral("SMS_SENDER_ID%1").arg(n));
        // The numbering must have no gaps: with ID1, ID2 and ID4 filled, the loop stops at ID3 and
        // ID4 is not read.
        if (id.isEmpty())
            break;
        TSmsSenderID sender;
        sender.SenderId = id;
        Sms.SenderIds.append(sender);
    }
    Ftp.Host = key.ReadString(QStringLiteral("SERVER_FTP_HOST"));
    Ftp.Port = key.ReadString(QStringLiteral("SERVER_FTP_PORT"));
    Ftp.User = key.ReadString(QStringLiteral("SERVER_FTP_USER"));
    Ftp.Password = ReadRegistrySecret(key, QStringLiteral("SERVER_FTP_PASS"));
    Ftp.Folder = key.ReadString(QStringLiteral("SERVER_FTP_DIR"));
    Smtp.Host = key.ReadString(QStringLiteral("SERVER_SMTP_HOST"));
    Smtp.Port = key.ReadString(QStringLiteral("SERVER_SMTP_PORT"));
    Smtp.User = key.ReadString(QStringLiteral("SERVER_SMTP_USER"));
    Smtp.Password = ReadRegistrySecret(key, QStringLiteral("SERVER_SMTP_PASS"));
    Smtp.Email = key.ReadString(QStringLiteral("SERVER_SMTP_EMAIL"));
    Smtp.Login = key.ReadString(QStringLiteral("SERVER_SMTP_LOGIN"));
}

void ServerAccounts::Write(RegistryKey& key) const
{
    key.WriteString(QStringLiteral("SMS_SENDER_USER"), Sms.User);
    key.WriteSecret(QStringLiteral("SMS_SENDER_1"), Sms.Password);
    key.WriteString(QStringLiteral("SMS_SENDER_API_ID"), Sms.ApiId);
    // Names count from 1 and the list from 0, so SenderIds[0] goes to "SMS_SENDER_ID1".
    for (int n = 1; n <= Sms.SenderIds.size(); ++n)
        key.WriteString(QStringLiteral("SMS_SENDER_ID%1").arg(n), Sms.SenderIds[n - 1].SenderId);
    key.WriteString(QStringLiteral("SERVER_FTP_HOST"), Ftp.Host);
    key.WriteString(QStringLiteral("SERVER_FTP_PORT"), Ftp.Port);
    key.WriteString(QStringLiteral("SERVER_FTP_USER"), Ftp.User);
    key.WriteSecret(QStringLiteral("SERVER_FTP_PASS"), Ftp.Password);
    key.WriteString(QStringLiteral("SERVER_FTP_DIR"), Ftp.Folder);
    key.WriteString(QStringLiteral("SERVER_SMTP_HOST"), Smtp.Host);
    key.WriteString(QStringLiteral("SERVER_SMTP_PORT"), Smtp.Port);
    key.WriteString(QStringLiteral("SERVER_SMTP_USER"), Smtp.User);
    key.WriteSecret(QStringLiteral("SERVER_SMTP_PASS"), Smtp.Password);
    key.WriteString(QStringLiteral("SERVER_SMTP_EMAIL"), Smtp.Email);
    key.WriteString(QStringLiteral("SERVER_SMTP_LOGIN"), Smtp.Login);
}

void BindSmsSenderIds(SmsAccount& account, const QList<QHash<QString, QString>>& openSteps)
{
    for (const QHash<QString, QString>& row : openSteps) {
        const QString smsId = row.value(QStringLiteral("SMSID"));
        for (TSmsSenderID& sender : account.SenderIds) {
            if (sender.SenderId != smsId)
                continue;
            // A later row with the same "SMSID" overwrites this binding. Identities that no row
            // names keep the state they had.
            sender.InUse = true;
            sender.StepKey = row.value(QStringLiteral("OV_STEP"));
            sender.StepId = row.value(QStringLiteral("STEP_ID"));
            sender.ProcessKey = row.value(QStringLiteral("OV_PROCESS"));
            sender.User = row.value(QStringLiteral("UNAME"));
            // Name "SMS" with id "12" gives "SMS.12".
            sender.Agent =
                row.value(QStringLiteral("AGENT_NAME")) + QLatin1Char('.') + row.value(QStringLiteral("AGENT_ID"));
            break;  // the first identity with that id
        }
    }
}

}  // namespace zentra
