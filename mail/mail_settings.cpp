#include "mail/mail_settings.h"

#include "core/context/process_context.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "platform/base/registry.h"

namespace zentra {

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
    settings.requireTls = key.ReadString(QStringLiteral("MAIL_REQUIRE_TLS")) == u"1";
    return settings;
}

}  // namespace zentra
