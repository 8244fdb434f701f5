#include "mail/mail_actions.h"

#include "agents/agent_execute.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "mail/mail_fetch.h"
#include "mail/mail_send.h"
#include "platform/base/exception.h"
#include "platform/base/path_resolver.h"
#include "services/file_transfer.h"
#include "storage/query/service_queries.h"

namespace zentra {

namespace {

// From the network: an administrator, or the owner of the account.
void requireAccountRight(const TActionCall& call, TZThread& session, const QString& account)
{
    if (call.identity && !call.identity->isAdmin) {
        bool number = false;
        (void)account.toLongLong(&number);
        if (!number)
            throw Exception(QStringLiteral("Only administrators fetch the mail of every account"));
        const QString owner =
            QueryValue(&session, QStringLiteral("SELECT OV_USER FROM OV_MAIL_POP3 WHERE (OV_MAIL_POP3=:A)"), {account});
        if (owner.isEmpty() || owner != call.identity->userKey.trimmed())
            throw Exception(QStringLiteral("The mail account is not yours"));
    }
}

CommandReply getMail(TActionCall& call)
{
    TZThread& session = ActionSession(call);
    const QString account = call.parameters[2].trimmed();
    requireAccountRight(call, session, account);
    ServerGetMail(account, call.parameters[3], session);
    return nullptr;
}

// Argument 0 names an outgoing-mail file of the MAILOUTBOX folder (a plain name, never a
// path of the server), argument 1 the mail's document.
CommandReply sendMail(TActionCall& call)
{
    TZThread& session = ActionSession(call);
    const QString name = call.parameters[0].trimmed();
    if (const QString refusal = FileNameRefusal(name); !refusal.isEmpty())
        throw Exception(refusal);
    requireAccountRight(call, session, MailOutAccount(name));
    if (!session.Application || session.Application->ResourceFolder.isEmpty())
        throw Exception(QStringLiteral("The application has no resource folder"));
    const QString path =
        ResolvePath(JoinPath(JoinPath(session.Application->ResourceFolder, QStringLiteral("MAILOUTBOX")), name));
    ServerSendMail(path, call.parameters[1].trimmed(), session);
    return nullptr;
}

const ServerAgentHandlerRow kMailActions[] = {
    {"get_mail", getMail},
    {"send_mail", sendMail},
};

}  // namespace

void RegisterMailActions()
{
    RegisterServerAgentHandlers(kMailActions);
}

void UnregisterMailActions()
{
    UnregisterServerAgentHandlers(kMailActions);
}

}  // namespace zentra
