#include "agents/agent_messages.h"

#include "agents/agent.h"
#include "agents/agent_execute.h"
#include "agents/appl_remote.h"
#include "comm/command.h"
#include "core/appl.h"
#include "core/zserver.h"
#include "core/zthread.h"
#include "platform/base/exception.h"
#include "platform/base/exception_message.h"
#include "platform/base/log_sink.h"

namespace zentra {

namespace {

QString quoted(const QString& text)
{
    QString doubled = text;
    doubled.replace(u'\'', QStringLiteral("''"));
    return u'\'' + doubled + u'\'';
}

}  // namespace

QString GetAgentNamePart(const QString& fullName)
{
    const qsizetype dot = fullName.indexOf(u'.');
    return dot < 0 ? fullName : fullName.left(dot);
}

QString GetAgentIdPart(const QString& fullName)
{
    const qsizetype dot = fullName.indexOf(u'.');
    return dot < 0 ? QString() : fullName.mid(dot + 1);
}

TCommand BuildAgentExecuteCommand(const QString& fullName, const QString& action, const QStringList& parameters,
                                  const QString& caller)
{
    TCommand command = NewCommand(0);
    AddCommandString(command, QStringLiteral("agent_execute"));
    AddCommandString(command, GetAgentNamePart(fullName));
    AddCommandString(command, GetAgentIdPart(fullName));
    AddCommandString(command, caller);
    AddCommandString(command, action);
    for (int i = 0; i < kActionParameterCount; ++i)
        AddCommandString(command, parameters.value(i));
    return command;
}

TCommand NewReplyCommand()
{
    return NewCommand(-1);
}

void AddReplyString(TCommand& command, const QString& text)
{
    AddCommandString(command, text);
}

QString GetUserHost(const QString& userName, const QString& loginName, TZThread& session)
{
    TDAppl* appl = TDAppl::Instance();
    if (!appl || !appl->Services.SelectRows)
        return {};
    const QString condition = !userName.isEmpty() ? QStringLiteral("(UNAME = ") + quoted(userName) + u')'
                                                  : QStringLiteral("(NUNAME = ") + quoted(loginName) + u')';
    try {
        std::lock_guard<std::recursive_mutex> guard(appl->PoolLock);
        const QList<ResultRow> rows =
            appl->Services.SelectRows(session, {QStringLiteral("SELECT HOST FROM OV_USER WHERE ") + condition});
        return rows.size() == 1 ? rows.first().value(QStringLiteral("HOST")) : QString();
    } catch (const std::exception& e) {
        appl->LogException(e);
        return {};
    }
}

CommandReply SendAgentMessage(const QString& fullName, const QString& action, const QStringList& parameters,
                              const QString& host, const QString& caller, bool replyWanted, bool queued,
                              TZThread& session)
{
    Q_UNUSED(host);
    TApplRemote* remote = TApplRemote::Current();
    if (!remote) {
        LogTrace(QStringLiteral("SendAgentMessage: the remote service is not available"));
        return nullptr;
    }
    QString target;
    QString userName;
    if (fullName.startsWith(u"TERMINAL_AG")) {
        userName = GetAgentIdPart(fullName);
        target = GetUserHost(QString(), userName, session);
    } else if (fullName.startsWith(u"OV_SCHEDULER")) {
        target = GetUserHost(session.UserName, QString(), session);
    } else if (session.Application) {
        target = session.Application->ServerAddress;
    }
    TCommand command = BuildAgentExecuteCommand(fullName, action, parameters, caller);
    return remote->Send(target, userName, command, session, queued, replyWanted);
}

void SendUpdateInfo(TAgent& agent, TZThread& session)
{
    TApplRemote* remote = TApplRemote::Current();
    if (!remote || !session.Application)
        return;
    TCommand command = NewCommand(0);
    AddCommandString(command, QStringLiteral("update_info"));
    AddCommandString(command, agent.Name);
    AddCommandString(command, agent.Id);
    AddCommandString(command, session.SessionKey);
    AddCommandString(command, QStringLiteral("GetAllVars"));
    agent.AddVarBlock(command, true);
    remote->Send(session.Application->ServerAddress, QString(), command, session, false, true);
}

void FetchAllVars(TAgent& agent, const QString& fullName)
{
    TDAppl* appl = TDAppl::Instance();
    if (!appl || !appl->MainContext)
        return;
    TZThread& main = *appl->MainContext;
    try {
        const CommandReply reply =
            SendAgentMessage(fullName, QStringLiteral("GetAllVars"),
                             {main.SessionKey, QStringLiteral("GetAllVars"), QStringLiteral("synch")}, QString(),
                             main.SessionKey, true, false, main);
        if (!reply)
            throw Exception(QStringLiteral("No answer from the server for \"%1\"").arg(fullName));
        agent.LoadVarsFromCommand(*reply, 6, &main);
    } catch (const std::exception& e) {
        if (appl->Services.ShowUserMessage)
            appl->Services.ShowUserMessage(QStringLiteral("A_USERS_MESSAGE"), ExceptionMessage(e));
    }
}

void SendPopupMessage(const QString& caller, const QString& text, TZThread* session)
{
    const qsizetype semicolon = caller.indexOf(u';');
    const QString user = semicolon < 0 ? caller : caller.left(semicolon);
    const QString host = semicolon < 0 ? QString() : caller.mid(semicolon + 1);
    const QStringList parameters{user, text, host};
    TDAppl* appl = TDAppl::Instance();
    if (!session || !session->Application) {
        LogTrace(QStringLiteral("Popup to ") + caller + QStringLiteral(": ") + text);
        return;
    }
    if (appl && !host.isEmpty() && host == appl->LocalIP) {
        if (TAgent* terminal = session->Application->TerminalAgent)
            AgentExecute(*terminal, caller, QStringLiteral("show_popup"), parameters, nullptr, session);
        return;
    }
    SendAgentMessage(QStringLiteral("SERVER_AG"), QStringLiteral("show_popup_to_user"), parameters, QString(), caller,
                     false, false, *session);
}

}  // namespace zentra
