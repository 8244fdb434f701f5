/*
 * Registers the script commands that send requests to the server agent, plus a few that act
 * through local ports. Most handlers build a positional list of strings and pass it to askServer,
 * which drops the reply; AskForRelatedRecords and StartStopScheduler call the port themselves
 * because they read what comes back. The order of the strings is the whole contract with the
 * server, so unused places are sent as empty strings rather than left out. The handlers keep a
 * reference to the ports, which must therefore outlive the commands registered with the engine.
 */
#include "builtins/system/agent_commands.h"

#include "builtins/builtin_ports.h"
#include "builtins/data/table_object_handles.h"
#include "builtins/forms/form_access.h"
#include "comm/command.h"
#include "core/context/local_ip.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "core/users/user_interaction.h"
#include "forms/dform.h"
#include "platform/db/dataset.h"
#include "platform/db/field.h"
#include "script/builtin_signature_up_to.h"
#include "script/call_session.h"
#include "script/engine.h"
#include "script/script_error.h"

namespace zentra {

namespace {

// Sends an action to the server agent with the given parameters and waits for its reply,
// which the commands drop (the server reports its own errors).
void askServer(const BuiltinPorts& ports, const CommandCall& call, const QString& action, const QStringList& parameters)
{
    // The server's address comes from the session's application, so both must exist before the
    // port is called. Without them the command ends quietly and the script runs on.
    TZThread* session = call.session;
    if (!session || !session->Application
        || !HasPort(bool(ports.SendAgentRequest), action.toLatin1().constData(), "the server agent"))
        return;
    ports.SendAgentRequest(*session, QStringLiteral("SERVER_AG"), action, parameters,
                           session->Application->ServerAddress);
}

// A call without a session yields an empty name, which still fills the user's place in the
// parameter list.
QString userName(const CommandCall& call)
{
    const TZThread* session = call.session;
    return session ? session->UserName : QString();
}

// Argument 0 is the action itself, chosen by the script; only the arguments after it travel as
// values. Both ExecuteServer and ExecuteServerAsynch end here.
void executeServer(const BuiltinPorts& ports, CommandCall& call)
{
    askServer(ports, call, call.args.at(0), ExecuteServerParameters(userName(call), call.args.texts(1, 14)));
}

// The fields of a related record, in the order the server lists them.
const char* const kRelatedFields[] = {"SYSTBL", "TBL", "FLD", "TBL_DESCR", "FLD_DESCR", "FLD_NAME", "FLD_VALUE"};

// Fills a local table with the records of other tables that point at a record, as the
// server agent lists them: seven items a record, then "__end__". A reply without that end
// (the server failed) is an error, not an empty list.
void askForRelatedRecords(const BuiltinPorts& ports, CommandCall& call)
{
    const TableObject target = StrictTableObject(call.args.at(0), QLatin1String("AskForRelatedRecords"));
    // Arguments 1 to 3 are sent even when empty. The optional ones after them stop at the first
    // empty text, so a value behind a gap is not sent. The bound 16 matches the registration:
    // three required arguments and up to 13 more give indexes 0 to 15.
    QStringList request{call.args.at(1), call.args.at(2), call.args.at(3)};
    for (int i = 4; i < 16 && !call.args.at(i).isEmpty(); ++i)
        request << call.args.at(i);
    TZThread* session = call.session;
    // Unlike askServer, this throws when there is nobody to ask, since returning would look to the
    // script like a record without relations.
    if (!session || !session->Application
        || !HasPort(bool(ports.SendAgentRequest), "AskForRelatedRecords", "the server agent"))
        throw EScriptError(QStringLiteral("AskForRelatedRecords: there is no server agent to ask"));
    const std::shared_ptr<TCommand> reply =
        ports.SendAgentRequest(*session, QStringLiteral("SERVER_AG"), QStringLiteral("ask_for_related_records"),
                               request, session->Application->ServerAddress);
    db::Dataset* rows = target.Rows();
    // Reply items count from 1 and a negative length means there is no such item. With two
    // records, items 1 to 7 and 8 to 14 hold the fields and "__end__" is expected at item 15. The
    // marker is looked for only where a record would start, so the step must equal the number of
    // related fields.
    for (int item = 1; reply && GetCommandLength(*reply, item) >= 0; item += 7) {
        if (GetCommandString(*reply, item) == u"__end__")
            return;
        // Each record is posted as it is read, so rows already added stay in the table if the end
        // marker turns out to be missing.
        rows->append();
        // Field f of the record is item + f: in the second record, starting at item 8, FLD (f = 2)
        // comes from item 10.
        for (int f = 0; f < 7; ++f)
            target.Field(QString::fromLatin1(kRelatedFields[f])).setAsString(GetCommandString(*reply, item + f));
        rows->post();
    }
    throw EScriptError(QStringLiteral("AskForRelatedRecords: the server did not list the records related to %1 %2")
                           .arg(call.args.at(1), call.args.at(2)));
}

}  // namespace

// User "ann" with values "x" and "y" gives "ann", the station's address, "synch", "x", "y": three
// fixed items, then the values in the script's order.
QStringList ExecuteServerParameters(const QString& user, const QStringList& values)
{
    // The mode stands where every request has it, so the first value is element 0.
    return QStringList{user, StationIP(), QStringLiteral("synch")} + values;
}

void RegisterAgentCommands(ScriptEngine& engine, const BuiltinPorts& ports)
{
    using namespace builtin_kinds;
    auto& commands = engine.commands();
    commands.add(QStringLiteral("ExecuteServer"), UpTo(Takes(Text), Text, 14),
                 [&ports](CommandCall& call) { executeServer(ports, call); });
    // The transport has one way to send an action: this one waits for the reply too.
    commands.add(QStringLiteral("ExecuteServerAsynch"), UpTo(Takes(Text), Text, 14),
                 [&ports](CommandCall& call) { executeServer(ports, call); });
    commands.add(QStringLiteral("AskForRelatedRecords"), UpTo(Takes(Handle, Text, Text), Text, 13),
                 [&ports](CommandCall& call) { askForRelatedRecords(ports, call); });
    for (const char* name : {"agent_startexpert", "bpm_startfsm"})
        commands.add(QString::fromLatin1(name), UpTo(Takes(Text), Text, 10), [&ports](CommandCall& call) {
            const TZThread* session = call.session;
            const QString caller = session ? session->SessionKey : QString();
            // The empty item after the expert's name holds a place, so the script's further values
            // start at index 5.
            askServer(
                ports, call, QStringLiteral("AskExpert"),
                QStringList{caller, QStringLiteral("AskExpert"), QStringLiteral("synch"), call.args.at(0), QString()}
                    + call.args.texts(1, 10));
        });
    commands.add(QStringLiteral("agent_executeexpert"), UpTo(Takes(Text), Text, 10), [&ports](CommandCall& call) {
        const TZThread* session = call.session;
        // Here no empty item follows the expert's name, so the values start at index 4, one
        // earlier than for agent_startexpert. The two lists are not interchangeable.
        askServer(ports, call, QStringLiteral("ExecuteExpert"),
                  QStringList{session ? session->SessionKey : QString(), QStringLiteral("AskExpert"),
                              QStringLiteral("synch"), call.args.at(0)}
                      + call.args.texts(1, 10));
    });
    // Four names for one request. The empty second item keeps "synch" at index 2, where the expert
    // requests have it too.
    for (const char* name : {"agent_runscheduler", "agent_startscheduler", "agent_runplanner", "agent_startplanner"})
        commands.add(QString::fromLatin1(name), Takes(Text), [&ports](CommandCall& call) {
            const TZThread* session = call.session;
            askServer(ports, call, QStringLiteral("RunScheduler"),
                      {session ? session->SessionKey : QString(), QString(), QStringLiteral("synch"), call.args.at(0)});
        });
    commands.add(QStringLiteral("agent_free"), Takes(Text), [&ports](CommandCall& call) {
        const QString agent = call.args.at(0);
        // The agent goes out whole and split at its first dot: "A.B.C" is sent as "A.B.C", "A",
        // "B.C", and "A" as "A", "A" and an empty text.
        const qsizetype dot = agent.indexOf(u'.');
        askServer(ports, call, QStringLiteral("delete_active_agent"),
                  {agent, dot < 0 ? agent : agent.left(dot), dot < 0 ? QString() : agent.mid(dot + 1)});
    });
    commands.add(QStringLiteral("SendPopupMessage"), Takes(Text).Rest(Text), [&ports](CommandCall& call) {
        // The remaining arguments are joined without a separator, so the script supplies its own
        // spaces.
        QString text;
        for (int i = 1; i < call.count; ++i)
            text += call.args.at(i);
        const QString target = call.args.at(0);
        // The target is "user" or "user;host". Without a semicolon the host is empty, which rules
        // out the local display below and leaves the delivery to the server.
        const qsizetype semicolon = target.indexOf(u';');
        const QString user = semicolon < 0 ? target : target.left(semicolon);
        const QString host = semicolon < 0 ? QString() : target.mid(semicolon + 1);
        // A message for this very station is shown directly, with no request to the server. If the
        // port for showing it is not set, it goes through the server like the others.
        if (!host.isEmpty() && host == StationIP() && ports.ShowUserMessage) {
            ports.ShowUserMessage(QStringLiteral("A_USERS_MESSAGE"), user + QStringLiteral(" : ") + text);
            return;
        }
        askServer(ports, call, QStringLiteral("show_popup_to_user"), {user, text, host});
    });
    commands.add(QStringLiteral("InviteUsers"), Takes().Optional({Flag}), [&ports](CommandCall& call) {
        // Only the flag "1" sends the caller's name; otherwise the item is empty.
        askServer(ports, call, QStringLiteral("invite_users"), {call.args.at(0) == u"1" ? userName(call) : QString()});
    });
    commands.add(QStringLiteral("BroadcastUsers"), Takes(Text), [&ports](CommandCall& call) {
        // An empty text is a cancelled question: nothing to tell anyone.
        if (call.args.at(0).trimmed().isEmpty())
            return;
        // Trimming serves only the test for emptiness; the text is sent as typed.
        askServer(ports, call, QStringLiteral("broadcast_users"), {userName(call), call.args.at(0)});
    });
    commands.add(QStringLiteral("TerminateUsers"), Takes(), [&ports](CommandCall& call) {
        if (UserAtScreen().Ask(QStringLiteral("Are you sure?"), QStringLiteral("All Users will Terminate!"), {},
                               QStringLiteral("DLG_YES"), QStringLiteral("DLG_NO")))
            askServer(ports, call, QStringLiteral("terminate_users"), {});
    });
    // Sends the same request as agent_free, but only after the user confirms.
    commands.add(QStringLiteral("DeleteActiveAgent"), Takes(Text), [&ports](CommandCall& call) {
        const QString agent = call.args.at(0);
        if (!UserAtScreen().Confirm(QStringLiteral("Are you sure? Agent ") + agent
                                    + QStringLiteral(" will be deleted!")))
            return;
        const qsizetype dot = agent.indexOf(u'.');
        askServer(ports, call, QStringLiteral("delete_active_agent"),
                  {agent, dot < 0 ? agent : agent.left(dot), dot < 0 ? QString() : agent.mid(dot + 1)});
    });
    // Follow-up of the workflow's time limits: the server shows its summary as a pop-up.
    commands.add(QStringLiteral("FollowUpSetup"), Takes(), [&ports](CommandCall& call) {
        askServer(ports, call, QStringLiteral("followup_setup"), {userName(call)});
    });
    commands.add(QStringLiteral("FollowUpResults"), Takes(), [&ports](CommandCall& call) {
        askServer(ports, call, QStringLiteral("followup_results"), {userName(call)});
    });
    // Switches the scheduler of the agent the top form shows: on success the form shows
    // the agent's new state, else the user reads why.
    commands.add(QStringLiteral("StartStopScheduler"), Takes(), [&ports](CommandCall& call) {
        TDForm* form = TopRunForm();
        // With no form on top the key is empty, and the request is still sent.
        const QString key =
            form && ports.FormFieldValue ? ports.FormFieldValue(form, QStringLiteral("OV_AGENT")) : QString();
        TZThread* session = call.session;
        if (!session || !session->Application
            || !HasPort(bool(ports.SendAgentRequest), "StartStopScheduler", "the server agent"))
            return;
        const std::shared_ptr<TCommand> reply =
            ports.SendAgentRequest(*session, QStringLiteral("SERVER_AG"), QStringLiteral("start_stop_scheduler"), {key},
                                   session->Application->ServerAddress);
        // Item 1 of the reply is the verdict and item 2 the reason shown to the user when it is
        // not "ok". A null reply gets a fixed text instead.
        if (reply && GetCommandString(*reply, 1) == u"ok") {
            if (ports.RefreshForm)
                ports.RefreshForm(form);
            return;
        }
        if (ports.ShowUserMessage)
            ports.ShowUserMessage(QStringLiteral("A_USERS_MESSAGE"),
                                  reply ? GetCommandString(*reply, 2)
                                        : QStringLiteral("The server agent did not answer"));
    });
    commands.add(QStringLiteral("SupportUser"), Takes(Text), [&ports](CommandCall& call) {
        if (ports.SupportUser)
            ports.SupportUser(call.args.at(0));
    });
    // Ends the calling session through a port, without a question and without the server agent,
    // whereas TerminateUsers sends the server a request.
    commands.add(QStringLiteral("Terminate"), Takes(), [&ports](CommandCall& call) {
        TZThread& session = CallSession(call);
        if (ports.TerminateSession)
            ports.TerminateSession(session);
    });
}

}  // namespace zentra
