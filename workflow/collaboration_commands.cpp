/*
 * Registers script commands and one script function with the engine. Commands that need the server
 * pass an action name and positional parameters through askServer, which turns an error reply into
 * EScriptError; the window and form commands act on the client through the port or through command
 * text run by the engine. The function works on the message table directly with the calling
 * agent's session.
 */
#include "workflow/collaboration_commands.h"

#include "agents/agent.h"
#include "agents/agent_lookup.h"
#include "agents/agent_messages.h"
#include "core/context/local_ip.h"
#include "core/context/zthread.h"
#include "script/builtin_signature.h"
#include "script/call_session.h"
#include "script/engine.h"
#include "script/script_error.h"
#include "storage/query/service_queries.h"

namespace zentra {

namespace {

// An action the server answers; a refusal or failure reaches the script as its error.
void askServer(TZThread& session, const QString& action, const QStringList& parameters)
{
    // The first text of the reply is its status and the second the message. value() gives an empty
    // string for a missing entry, so an empty reply passes as success.
    const QStringList reply = ServerAgentReplyTexts(session, action, parameters);
    if (reply.value(0) == u"error")
        throw EScriptError(reply.value(1));
}

}  // namespace

QString NewChatFormCommand()
{
    return QStringLiteral("call OpenFormTop(\"ptAppend\",\"OV_CHAT1.FM\",\"WORK.OV_CHAT\",1,\"?=OV_CHAT\")");
}

void RegisterCollaborationCommands(ScriptEngine& engine, CollaborationPorts& ports)
{
    using namespace builtin_kinds;
    auto& c = engine.commands();
    c.add(QStringLiteral("RefreshAllUsersWindows"), Takes(),
          [](CommandCall& call) { askServer(CallSession(call), QStringLiteral("refresh_all_users_windows"), {}); });
    // The arguments are optional yet read with at(), so this relies on args holding an entry for
    // each declared one, given or not.
    c.add(QStringLiteral("CalendarEntry"), Takes().Optional({Text, Text, Text}), [](CommandCall& call) {
        TZThread& session = CallSession(call);
        askServer(session, QStringLiteral("calendar_entry"),
                  {call.args.at(0), session.UserName, LocalIPText(), call.args.at(1), call.args.at(2)});
    });
    c.add(QStringLiteral("CalConfirmEntry"), Takes(Text), [](CommandCall& call) {
        TZThread& session = CallSession(call);
        askServer(session, QStringLiteral("calendar_confirm_entry"),
                  {call.args.at(0), session.UserName, LocalIPText()});
    });
    c.add(QStringLiteral("BeginChatting"), Takes().Optional({Text, Text}), [](CommandCall& call) {
        // Only a chat of its own opens here; one of a step is begun from the step.
        if (call.args.at(0).isEmpty())
            call.engine.RunCommandText(NewChatFormCommand(), call.form, &CallSession(call));
    });
    // The port is captured by reference and tested at each call, so a window hook set after
    // registration still takes effect.
    c.add(QStringLiteral("OpenChatting"), Takes(Text), [&ports](CommandCall& call) {
        if (!ports.OpenChatWindow)
            throw EScriptError(QStringLiteral("OpenChatting needs the chat window, which this program lacks"));
        ports.OpenChatWindow(CallSession(call), call.args.at(0).trimmed());
    });
    // The step's fields reach the server with the form's save; nothing is left to do here.
    c.add(QStringLiteral("FinishBPMStep"), Takes(), [](CommandCall&) {});
    // The result is "0" before any check, so each early return leaves a valid answer.
    engine.functions().add(QStringLiteral("bpm_checkformessage"), Takes(Text).Returns(Text), [](FunctionCall& call) {
        call.result = QStringLiteral("0");
        TAgent* agent = CallingAgent(call.procedure);
        if (!agent || !call.session)
            return;
        const QList<ServiceRow> rows =
            QueryRows(call.session,
                      QStringLiteral("SELECT ID FROM OV_MSG WHERE (MSG_TO = :T) AND (READED = 0) AND (SUBJECT = :S)"),
                      {agent->FullName(), call.args.at(0)});
        // Two unread messages with the same subject also end here: neither is marked and both stay
        // unread.
        if (rows.size() != 1)
            return;
        call.result = rows.front().value(QStringLiteral("ID")).trimmed();
        // Once marked, the message no longer matches the query above, so a repeated call does not
        // deliver it twice.
        ExecuteStatement(call.session, QStringLiteral("UPDATE OV_MSG SET READED = 1 WHERE (ID = :I)"), {call.result});
    });
}

}  // namespace zentra
