#pragma once
// The server's SMS, FTP and mail accounts: read with the server values of an installed
// application's registry key and written back with them. Passwords live in the key's
// owner-only secrets file and are masked in every log line.

#include "core/users/sms_sender_id.h"

#include <QHash>
#include <QList>
#include <QString>

namespace zentra {

class RegistryKey;
class RegistryValueSource;

// The most sender ids an application has ("SMS_SENDER_ID1" .. "SMS_SENDER_ID111").
constexpr int kMaxSmsSenderIds = 111;

struct SmsAccount {
    QString User, Password, ApiId;
    QList<TSmsSenderID> SenderIds;
};

struct FtpAccount {
    QString Host, Port, User, Password, Folder;
};

struct SmtpAccount {
    QString Host, Port, User, Password, Email, Login;
};

struct ServerAccounts {
    SmsAccount Sms;
    FtpAccount Ftp;
    SmtpAccount Smtp;

    // The SMS, FTP and SMTP values, in that order; the sender ids up to the first empty one.
    void Read(const RegistryValueSource& key);
    void Write(RegistryKey& key) const;
};

// Binds the sender identities to the open workflow steps that use them: each row (of
// OV_STEP with its OV_PROCESS) takes the first identity with its "SMSID".
void BindSmsSenderIds(SmsAccount& account, const QList<QHash<QString, QString>>& openSteps);

}  // namespace zentra
