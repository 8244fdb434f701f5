/*
 * Builds the commands that carry an action to an agent on another computer, picks the computer
 * they go to and unpacks the replies. Sending and forwarding share one layout: five leading texts
 * (the command word, agent name, agent id, caller, action), then the action's parameters. The
 * target follows from the agent's name, with a query for the user's computer where one is needed,
 * and the remote service does the transport. Without that service, sending logs a trace line and
 * returns an empty reply, so callers must check a reply before reading it.
 */
#include "agents/agent_messages.h"

#include "agents/agent.h"
#include "agents/agent_execute.h"
#include "agents/agent_lookup.h"
#include "agents/agent_ports.h"
#include "comm/command.h"
#include "core/context/process_context.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "platform/base/exception.h"
#include "platform/base/exception_message.h"
#include "platform/base/log_sink.h"
#include "remote/appl_remote.h"
#include "storage/query/zquery.h"

namespace zentra {

QString GetAgentNamePart(const QString& fullName)
{
    const qsizetype dot = fullName.indexOf(u'.');
    return dot < 0 ? fullName : fullName.left(dot);
}

// Everything after the first dot, further dots included: "TERMINAL_AG.USER1" gives "USER1", a name
// without a dot gives an empty id.
QString GetAgentIdPart(const QString& fullName)
{
    const qsizetype dot = fullName.indexOf(u'.');
    return dot < 0 ? QString() : fullName.mid(dot + 1);
}

TCommand BuildAgentExecuteCommand(const QString& fullName, const QString& action, const QStringList& parameters,
                                  const QString& caller, int parameterCount)
{
    TCommand command = NewCommand(0);
    AddCommandString(command, QStringLiteral("agent_execute"));
    AddCommandString(command, GetAgentNamePart(fullName));
    AddCommandString(command, GetAgentIdPart(fullName));
    AddCommandString(command, caller);
    AddCommandString(command, action);
    // value(i) gives an empty text past the end of the list, so the command has exactly
    // parameterCount parameters: shorter lists are filled up, longer ones cut. ForwardAgentMessage
    // passes 0 and appends its own.
    for (int i = 0; i < parameterCount; ++i)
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

// Looks up by UNAME when userName is given, else by NUNAME with loginName; userName wins if both
// are set. The result is empty when no row matches or more than one does, and a query that does
// not open raises.
QString GetUserHost(const QString& userName, const QString& loginName, TZThread& session)
{
    // A client-mode query: on the hosting instance it runs on the session's own
    // connection, elsewhere it asks the server. Each session has its connection, so no
    // lock of the pool is needed; a failing query raises for the caller to report.
    TZQuery query(&session);
    query.UseClientMode();
    query.SQL = QStringList{!userName.isEmpty() ? QStringLiteral("SELECT HOST FROM OV_USER WHERE (UNAME = :UNAME)")
                                                : QStringLiteral("SELECT HOST FROM OV_USER WHERE (NUNAME = :NUNAME)")};
    query.ParamValues = {!userName.isEmpty() ? userName : loginName};
    query.Activate(true);
    if (!query.IsOpen())
        throw Exception(
            query.LastError.isEmpty()
                ? QStringLiteral("The host of \"%1\" could not be read").arg(!userName.isEmpty() ? userName : loginName)
                : query.LastError);
    query.First();
    if (query.Eof())
        return {};
    // Read before Next(), which moves the cursor on to find out whether a second row exists.
    const QString host = query.FieldByName(QStringLiteral("HOST")).asString();
    query.Next();
    return query.Eof() ? host : QString();  // two rows name no one computer
}

namespace {

// The computer an agent's message goes to (see SendAgentMessage) and the user name the
// transport queues it under.
QString agentHost(const QString& fullName, TZThread& session, QString& userName)
{
    // The tests are on the beginning of the full name, because an id may follow the dot. For a
    // terminal agent that id is the login name, used both for the host lookup and as the queue
    // name; the other branches leave userName as it was.
    if (fullName.startsWith(u"TERMINAL_AG")) {
        userName = GetAgentIdPart(fullName);
        return GetUserHost(QString(), userName, session);
    }
    // The scheduler agent is reached on the computer of the session's own user.
    if (fullName.startsWith(u"OV_SCHEDULER"))
        return GetUserHost(session.UserName, QString(), session);
    return session.Application ? session.Application->ServerAddress : QString();
}

}  // namespace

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
    QString userName;
    // A queued command waits for its user's poll: no computer is looked up for it.
    const QString target = queued ? QString() : agentHost(fullName, session, userName);
    // agentHost was skipped for a queued command, so the user name it would have set is filled in
    // here; without it the command would carry no user to wait for.
    if (queued && fullName.startsWith(u"TERMINAL_AG"))
        userName = GetAgentIdPart(fullName);
    TCommand command = BuildAgentExecuteCommand(fullName, action, parameters, caller);
    return remote->Send(target, userName, command, session, queued, replyWanted);
}

// Collects the texts from position 2 to the last: a count of 4 gives three texts. An empty reply
// gives an empty list.
QStringList AgentReplyTexts(const CommandReply& reply)
{
    QStringList texts;
    for (int i = 2; reply && i <= reply->count; ++i)
        texts << GetCommandString(*reply, i);
    return texts;
}

// Sends directly and asks for the reply. An empty list can mean that no reply came as well as one
// with nothing from position 2 on, so callers cannot tell the two apart here.
QStringList ServerAgentReplyTexts(TZThread& session, const QString& action, const QStringList& parameters)
{
    return AgentReplyTexts(SendAgentMessage(QStringLiteral("SERVER_AG"), action, parameters, QString(),
                                            session.SessionKey, true, false, session));
}

// `source` is taken by value so that a caller can move its command in; one passed as a copy leaves
// the caller's own payload in memory during the send.
CommandReply ForwardAgentMessage(const QString& fullName, const QString& action, TCommand source, const QString& host,
                                 const QString& caller, bool replyWanted, bool queued, TZThread& session)
{
    Q_UNUSED(host);
    TApplRemote* remote = TApplRemote::Current();
    if (!remote) {
        LogTrace(QStringLiteral("ForwardAgentMessage: the remote service is not available"));
        return nullptr;
    }
    QString userName;
    QString target;
    // The scheduler agent has no computer of its own here: it is the application's.
    if (fullName.startsWith(u"OV_SCHEDULER"))
        target = session.Application ? session.Application->ServerAddress : QString();
    else if (!queued)
        target = agentHost(fullName, session, userName);
    if (queued && fullName.startsWith(u"TERMINAL_AG"))
        userName = GetAgentIdPart(fullName);
    // Only the five leading texts are written here, so the source's parameter 2 lands at position
    // 6, its parameter 3 at 7, and so on.
    TCommand command = BuildAgentExecuteCommand(fullName, action, {}, caller, 0);
    // One allocation for everything the source carries: a file among its parameters is
    // copied once.
    command.payload.reserve(command.payload.size() + source.payload.size());
    // The source's parameters 2 on, byte runs as they are (a file's bytes among them).
    for (qint32 i = 2; i <= source.count; ++i) {
        const qint32 length = GetCommandLength(source, i);
        // `starts` counts from 1, the payload from 0: a start of 11 with length 5 covers bytes 10
        // to 14 and needs a payload of at least 15.
        const qsizetype start = length > 0 ? qsizetype(source.starts[size_t(i)]) - 1 : 0;
        const bool inside = length > 0 && start >= 0 && start + length <= source.payload.size();
        // A parameter that is empty or reaches outside the payload is added with length 0 instead
        // of being skipped, so those after it keep their positions.
        AddCommandBytes(command, inside ? source.payload.constData() + start : nullptr, inside ? length : 0);
    }
    // A source handed over is gone before the send, which makes an encoded copy of its own.
    source = TCommand();
    return remote->Send(target, userName, command, session, queued, replyWanted);
}

// Pushes the agent's variables to the application's server. The leading texts follow the order of
// an agent_execute command, with the session key as caller, and the variable block comes last. The
// reply is not looked at, and without a remote service or an application nothing is sent or
// logged.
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

bool FetchAllVars(TAgent& agent, const QString& fullName, TZThread& session)
{
    // Exceptions raised in this block, the missing answer included, end in the handler below: the
    // user is shown the text if the process has a ShowUserMessage port, and the caller gets false.
    try {
        const CommandReply reply =
            SendAgentMessage(fullName, QStringLiteral("GetAllVars"),
                             {session.SessionKey, QStringLiteral("GetAllVars"), QStringLiteral("synch")}, QString(),
                             session.SessionKey, true, false, session);
        if (!reply)
            throw Exception(QStringLiteral("No answer from the server for \"%1\"").arg(fullName));
        // A refusal is no list of variables: read as one, it would leave the agent empty.
        if (GetCommandString(*reply, 1) == u"error")
            throw Exception(GetCommandString(*reply, 2));
        agent.LoadVarsFromCommand(*reply, 6, &session);
        return true;
    } catch (const std::exception& e) {
        if (const AgentPorts* ports = ProcessPort<AgentPorts>(); ports && ports->ShowUserMessage)
            ports->ShowUserMessage(QStringLiteral("A_USERS_MESSAGE"), ExceptionMessage(e));
    }
    return false;
}

void SendPopupMessage(const QString& caller, const QString& text, TZThread* session)
{
    const qsizetype semicolon = caller.indexOf(u';');
    const QString user = semicolon < 0 ? caller : caller.left(semicolon);
    const QString host = semicolon < 0 ? QString() : caller.mid(semicolon + 1);
    const QStringList parameters{user, text, host};
    if (!session || !session->Application) {
        LogTrace(QStringLiteral("Popup to ") + caller + QStringLiteral(": ") + text);
        return;
    }
    const ProcessContext* process = ProcessContext::Instance();
    // A host equal to this computer's LocalIP is served in process by the terminal agent, with no
    // command sent. The texts must be identical, so a host given in another form goes through the
    // server.
    if (process && !host.isEmpty() && host == process->LocalIP) {
        if (TAgent* terminal = session->Application->State<AgentDirectory>().TerminalAgent)
            AgentExecute(*terminal, caller, QStringLiteral("show_popup"), parameters, nullptr, session);
        return;
    }
    // The server agent gets user, text and host as parameters and passes the popup on by its own
    // action. No reply is asked for, so the caller does not learn whether it was shown.
    SendAgentMessage(QStringLiteral("SERVER_AG"), QStringLiteral("show_popup_to_user"), parameters, QString(), caller,
                     false, false, *session);
}

}  // namespace zentra
