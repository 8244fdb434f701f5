/*
 * Reads the mail settings of the running application from the registry and writes the trace line
 * for connections made without TLS.
 */
#include "mail/mail_settings.h"

#include "core/context/process_context.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "platform/base/log_sink.h"
#include "platform/base/registry.h"

#include <QRegularExpression>

namespace zentra {

// Where the process, the application, its name or its key is absent, the defaults come back: no
// certificate file and an empty set, so no account may use clear text.
MailSettings ReadMailSettings(const TZThread& session)
{
    MailSettings settings;
    ProcessContext* process = ProcessContext::Instance();
    if (!process || !session.Application)
        return settings;
    const TZServer& application = *session.Application;
    const QString name = application.RegistryKeyName.isEmpty() ? application.Name : application.RegistryKeyName;
    const QString path = QStringLiteral("Software\\zentravel\\") + name + QLatin1Char('\\');
    if (name.isEmpty() || !process->Registry.KeyExists(path))
        return settings;
    const RegistryKey key(process->Registry, path, false);
    settings.tls.caFile = key.ReadString(QStringLiteral("MAIL_TLS_CA_FILE"));
    // A run of separators counts as one: "12, 15;18" gives 12, 15 and 18, and a blank value gives
    // no ids.
    static const QRegularExpression separators(QStringLiteral("[,;\\s]+"));
    for (const QString& id :
         key.ReadString(QStringLiteral("MAIL_CLEAR_TEXT_ACCOUNTS")).split(separators, Qt::SkipEmptyParts))
        settings.clearTextAccounts.insert(id);
    return settings;
}

void TraceClearTextMail(const QString& account, const QString& what, const QString& host)
{
    // The three-argument arg() fills all places in one pass, so a "%2" inside an account text is
    // not replaced again.
    LogTrace(QStringLiteral("mail account %1: %2 %3 without TLS, as MAIL_CLEAR_TEXT_ACCOUNTS allows")
                 .arg(account, what, host));
}

}  // namespace zentra
