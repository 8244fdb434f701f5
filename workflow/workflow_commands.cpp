/*
 * Gives agent scripts their workflow vocabulary: script names are bound in the engine's tables to
 * handlers that turn a call's arguments into requests, agent variables or SQL. A handler takes its
 * session from the call and, where it needs one, the agent of the calling procedure. The step
 * setters leave their values on the agent, and a later step statement hands that same agent to the
 * step code, so in a script the setters come before the statement that makes the step. Process
 * statements write the process rows directly and mostly log a database failure instead of raising
 * it. In code-test mode the statements that make steps or run services are diverted to the agent's
 * own nested procedures.
 */
#include "workflow/workflow_commands.h"

#include "agents/agent.h"
#include "agents/agent_lookup.h"
#include "agents/workflow_sql.h"
#include "core/context/zthread.h"
#include "platform/base/exception_message.h"
#include "platform/base/log_sink.h"
#include "script/builtin_signature_up_to.h"
#include "script/call_session.h"
#include "script/engine.h"
#include "script/procedure.h"
#include "storage/query/service_queries.h"
#include "storage/sql/session_transaction.h"
#include "workflow/agent_activation.h"
#include "workflow/agent_calls.h"
#include "workflow/agent_instances.h"
#include "workflow/process_backup.h"
#include "workflow/process_lookups.h"
#include "workflow/step_completion.h"
#include "workflow/workflow_steps.h"

namespace zentra {

namespace {

// A command that works on the calling procedure's agent, on the session its call carries;
// outside an agent it does nothing.
template <typename Body>
CommandHandler onAgent(Body body)
{
    // The body is captured by copy because the handler is stored in the command table and runs
    // long after this function has returned.
    return [body](CommandCall& call) {
        TZThread& session = CallSession(call);
        if (TAgent* agent = CallingAgent(call.procedure))
            body(call, *agent, session);
    };
}

// A command that needs only the session its call carries.
template <typename Body>
CommandHandler onSession(Body body)
{
    // No agent is looked up, so these commands also work when the calling procedure belongs to
    // none.
    return [body](CommandCall& call) { body(call, CallSession(call)); };
}

// A setter of a pending step attribute.
CommandHandler setter(const char* variable)
{
    // Converted once, here, so that each handler owns its name and keeps no pointer to the
    // caller's table.
    const QString name = QString::fromLatin1(variable);
    return onAgent([name](CommandCall& call, TAgent& agent, TZThread& session) {
        agent.SetVar(name, 0, &session, call.args.at(0));
    });
}

// Code-test mode: the step commands run the agent's own procedure of that step instead
// of making a step.
bool runInTestMode(CommandCall& call, const QString& code, const QStringList& parameters)
{
    // False sends the caller on to its normal work. True means the call is dealt with, and the
    // caller must then make no step and run no service.
    if (!call.engine.AgentDebugging() || !call.procedure)
        return false;
    // The index is checked against both ends of the list before use, and the name is then compared
    // exactly, so a procedure found under a different spelling is not run.
    const int index = call.procedure->IndexOfSubProcedure(code);
    if (index >= 0 && index < static_cast<int>(call.procedure->subProcedures().size())) {
        TProcedure& nested = *call.procedure->subProcedures()[static_cast<std::size_t>(index)];
        if (nested.name() == code) {
            // All ten slots, numbered from 1, are written on each run. QStringList::value gives an
            // empty text past the end, so with two parameters slots 3 to 10 are emptied and
            // nothing stays from an earlier run.
            for (int i = 0; i < 10; ++i)
                nested.SetVar(QStringLiteral("__params"), parameters.value(i), 1, i + 1);
            nested.ExecLine(call.session);
        }
    }
    // Also reached when no nested procedure matched: in test mode an unknown code is passed over
    // silently and still makes no step.
    return true;
}

// Shared by "bpm_assign_job" and "bpm_event", whose arguments differ only after the step code. The
// key that CreateStep returns is dropped here, whereas "bpm_assign_info" gives it back to the
// script.
void createStep(CommandCall& call, StepKind kind)
{
    TAgent* agent = CallingAgent(call.procedure);
    StepRequest request;
    request.kind = kind;
    request.code = call.args.at(0);
    // A job has the code at 0, user at 1, position at 2, start offset at 3 and its parameters from
    // 4, so ten parameters end at 13. An event has no such fields and its parameters start at 1.
    // These positions must stay in step with the signatures in registerStepCommands.
    if (kind == StepKind::Job) {
        request.user = call.args.at(1);
        request.position = call.args.at(2);
        request.startOffsetDays = call.args.at(3);
        request.parameters = call.args.texts(4, 10);
    } else {
        request.parameters = call.args.texts(1, 10);
    }
    // Tested before the call statement and the agent are checked, so in test mode the nested
    // procedure runs whatever kind of line made the call.
    if (runInTestMode(call, request.code, request.parameters))
        return;
    // Only the two call statements make a step; a "callnowait" line (or a command text)
    // makes none.
    if (call.waitFlag != kCallLine && call.waitFlag != kCallWaitLine)
        return;
    TZThread& session = CallSession(call);
    if (!agent || !call.procedure)
        return;
    // After the test above only two flags are left, so a false value here means the plain call
    // statement.
    request.wait = call.waitFlag == kCallWaitLine;
    CreateStep(*agent, *call.procedure, session, request);
}

// The process of the calling agent, found by its name and id.
QString processOf(TAgent& agent, TZThread& session)
{
    // An agent without an id cannot be found by the query, so its process is whatever
    // "__ov_process" holds, which a script can set with "bpm_setprocess".
    if (agent.Id.isEmpty())
        return agent.GetVar(QStringLiteral("__ov_process"), 0);
    return QueryValue(&session,
                      QStringLiteral("SELECT OV_PROCESS FROM OV_PROCESS WHERE (AGENT_NAME = :N) AND (AGENT_ID = :I)"),
                      {agent.Name, agent.Id});
}

// Writes one column of the agent's process row and mirrors the value in an agent variable. The
// column name is pasted into the SQL text, so it must be a constant of this code and never a
// script argument; the value and the key are bound.
void updateProcess(TAgent& agent, TZThread& session, const QString& column, const QString& variable,
                   const QString& value)
{
    // The try block encloses the transaction, so the transaction object is already destroyed when
    // the error is logged. The script goes on after a failure and is not told of it.
    try {
        TSessionTransaction transaction(&session);
        const QString process = processOf(agent, session);
        // An empty key and "0" both count as no process: then neither the row nor the variable is
        // changed.
        if (!process.isEmpty() && process != u"0") {
            ExecuteStatement(&session,
                             QStringLiteral("UPDATE OV_PROCESS SET %1 = :V WHERE (OV_PROCESS = :P)").arg(column),
                             {value, process});
            agent.SetVar(variable, 0, &session, value);
        }
        // Reached without a process too; the transaction then ends with nothing written.
        transaction.Commit();
    } catch (const std::exception& e) {
        LogError(e);
    }
}

// The signature is one Text for each plain setter, so nothing here checks whether a value suits
// its attribute.
void registerSetters(BuiltinTable<CommandHandler>& commands)
{
    using namespace builtin_kinds;
    // Two rows leave the "__step_" naming. Of these, "__ov_process" is also read in this code, by
    // processOf for an agent without an id and by "bpm_setprocessinfo", so setting it redirects
    // later process statements.
    const struct {
        const char* command;
        const char* variable;
    } plain[] = {
        {"bpm_setsteptimelimit", "__step_timelimit"},
        {"bpm_setstepfinaldate", "__step_finaldate"},
        {"bpm_setsteptofindate", "__step_tofindate"},
        {"bpm_setstepmonitor", "__step_monitorflag"},
        {"bpm_setstepstay", "__step_stayflag"},
        {"bpm_setstepday", "__step_dayoff"},
        {"bpm_setstepparent", "__step_step_parent_id"},
        {"bpm_setsteppriority", "__step_step_priority"},
        {"bpm_setstepcomment", "__step_comment"},
        {"bpm_setsteprgroup", "__step_rgroup"},
        {"bpm_setstepactivity", "__step_activity"},
        {"bpm_setstepid", "__ov_step_sp"},
        {"bpm_setprocess", "__ov_process"},
    };
    for (const auto& s : plain)
        commands.add(QString::fromLatin1(s.command), Takes(Text), setter(s.variable));
    // Table and record are written together on each call, so a call without a record also replaces
    // the one set before.
    commands.add(QStringLiteral("bpm_onappend"), Takes(Text).Optional({Text}),
                 onAgent([](CommandCall& call, TAgent& agent, TZThread& session) {
                     agent.SetVar(QStringLiteral("__step_onappend_table"), 0, &session, call.args.at(0));
                     agent.SetVar(QStringLiteral("__step_onappend_rec"), 0, &session, call.args.at(1));
                 }));
    commands.add(QStringLiteral("bpm_openatonce"), Takes().Optional({Text}),
                 onAgent([](CommandCall& call, TAgent& agent, TZThread& session) {
                     agent.SetVar(QStringLiteral("__step_openatonce"), 0, &session, QStringLiteral("1"));
                     if (call.args.at(0) == u"onlyform")  // exactly: the comparison is case-sensitive
                         agent.SetVar(QStringLiteral("__step_openatonce_no_browser"), 0, &session, QStringLiteral("1"));
                 }));
    const struct {
        const char* command;
        const char* variable;
        const char* infoType;
        const char* table;
    } related[] = {
        {"bpm_setstepbusiness", "__step_business", "RELATED_BUSINESS", "OV_BUSINESS"},
        {"bpm_setstepgood", "__step_good", "RELATED_GOOD", "OV_GOOD"},
        {"bpm_setstepcontact", "__step_contact", "RELATED_CONTACT", "OV_CONTACT"},
    };
    // The texts are made before the lambda so that it captures its own copies. As an example,
    // "bpm_setstepgood" with 42 sets "__step_good" to 42 and passes on RELATED_GOOD, OV_GOOD, 42
    // and an empty text.
    for (const auto& r : related) {
        const QString variable = QString::fromLatin1(r.variable);
        const QString infoType = QString::fromLatin1(r.infoType);
        const QString table = QString::fromLatin1(r.table);
        commands.add(QString::fromLatin1(r.command), Takes(Text),
                     onAgent([=](CommandCall& call, TAgent& agent, TZThread& session) {
                         agent.SetVar(variable, 0, &session, call.args.at(0));
                         SetStepInfo(agent, &session, {infoType, table, call.args.at(0), QString()});
                     }));
    }
    // The general form of the three statements above: the script supplies all four parts itself,
    // in the same order, and no agent variable is set here.
    commands.add(QStringLiteral("bpm_setstepinfo"), Takes(Text, Text, Text, Text),
                 onAgent([](CommandCall& call, TAgent& agent, TZThread& session) {
                     SetStepInfo(agent, &session, call.args.texts(0, 4));
                 }));
}

void registerProcessCommands(BuiltinTable<CommandHandler>& commands)
{
    using namespace builtin_kinds;
    // Three spellings of one statement share a handler, so scripts may use whichever they know.
    for (const char* name : {"bpm_setprocesscomment", "bpm_setprocedurecomment", "bpm_setprocedurecommend"})
        commands.add(
            QString::fromLatin1(name), Takes(Text), onAgent([](CommandCall& call, TAgent& agent, TZThread& session) {
                updateProcess(agent, session, QStringLiteral("COMM"), QStringLiteral("__comment"), call.args.at(0));
            }));
    for (const char* name : {"bpm_setprocessbusiness", "bpm_setprocedurebusiness"})
        commands.add(QString::fromLatin1(name), Takes(Text),
                     onAgent([](CommandCall& call, TAgent& agent, TZThread& session) {
                         updateProcess(agent, session, QStringLiteral("OV_BUSINESS"), QStringLiteral("__business"),
                                       call.args.at(0));
                     }));
    for (const char* name : {"bpm_setprocessowner", "bpm_setprocedureowner"})
        commands.add(
            QString::fromLatin1(name), Takes(Text), onAgent([](CommandCall& call, TAgent& agent, TZThread& session) {
                updateProcess(agent, session, QStringLiteral("USER_OWNER"), QStringLiteral("__owner"), call.args.at(0));
                // Set here as well as in updateProcess, so the variable takes the new owner even
                // when there was no process row or the update failed and was logged.
                agent.SetVar(QStringLiteral("__owner"), 0, &session, call.args.at(0));
            }));
    for (const char* name : {"bpm_setprocessinfo", "bpm_setprocedureinfo"})
        commands.add(QString::fromLatin1(name), Takes(Text, Text, Text, Text),
                     onAgent([](CommandCall& call, TAgent& agent, TZThread& session) {
                         try {
                             TSessionTransaction transaction(&session);
                             RowWrite row;
                             // The key is read straight from the variable and not through
                             // processOf, so the new row belongs to the process that
                             // "__ov_process" names at the time of the call.
                             row.Set(QStringLiteral("OV_PROCESS"), agent.GetVar(QStringLiteral("__ov_process"), 0))
                                 .Set(QStringLiteral("INFOTYPE"), call.args.at(0))
                                 .Set(QStringLiteral("TNAME"), call.args.at(1))
                                 .Set(QStringLiteral("RID"), call.args.at(2))
                                 .Set(QStringLiteral("PINFO"), call.args.at(3));
                             row.Insert(session, QStringLiteral("OV_PROCESS_INFO"));
                             transaction.Commit();
                         } catch (const std::exception& e) {
                             LogError(e);
                         }
                     }));
    // The first checkpoint of an agent creates the list row and later ones only add items to it.
    // There is no catch here, so unlike the process setters a database failure is passed on to the
    // caller.
    commands.add(QStringLiteral("bpm_addcheckpoint"), Takes(Text, Number).Optional({Date}),
                 onAgent([](CommandCall& call, TAgent& agent, TZThread& session) {
                     TSessionTransaction transaction(&session);
                     // CheckListKey is the memory between calls: empty or "0" means that no list
                     // exists yet.
                     if (agent.CheckListKey.isEmpty() || agent.CheckListKey == u"0") {
                         RowWrite list;
                         list.Set(QStringLiteral("AGNAME"), agent.Name)
                             .Set(QStringLiteral("AGID"), agent.Id)
                             .Set(QStringLiteral("PRNAME"), agent.GetVar(QStringLiteral("AgentDescr"), 0))
                             .Set(QStringLiteral("DESCR"), agent.GetVar(QStringLiteral("__comment"), 0))
                             .Literal(QStringLiteral("DATE1"), DateLiteral(session, WorkflowToday()));
                         list.Insert(session, QStringLiteral("OV_PROC_CLIST"));
                         // The key has to be known before the item is built, since the item refers
                         // to its list by it. Kept on the agent, it also serves
                         // "bpm_setcheckpoint" and "bpm_getchecklistid".
                         agent.CheckListKey = LastInsertedKey(&session);
                     }
                     RowWrite item;
                     item.Set(QStringLiteral("OV_PROC_CLIST"), agent.CheckListKey)
                         .Set(QStringLiteral("DESCR"), call.args.at(0))
                         .Set(QStringLiteral("CWEIGHT"), NumberText(NumberOf(call.args.at(1))));
                     // Without a date the column is left out of the insert, so the database
                     // default applies instead of an empty text.
                     if (!call.args.at(2).isEmpty())
                         item.Set(QStringLiteral("DATE2"), call.args.at(2));
                     item.Insert(session, QStringLiteral("OV_PROC_CLIST_LST"));
                     transaction.Commit();
                 }));
    // An item is found by its description within the agent's list, so items sharing a description
    // are ticked together. The text must equal the one given to "bpm_addcheckpoint".
    commands.add(QStringLiteral("bpm_setcheckpoint"), Takes(Text, Flag),
                 onAgent([](CommandCall& call, TAgent& agent, TZThread& session) {
                     // Ticking stamps RDATE2 with today's date; any other flag writes the literal
                     // for date 0 in its place, so unticking replaces the earlier date. The
                     // literal is placed in the SQL text, while the script's values are bound.
                     const bool ticked = call.args.at(1) == u"1";
                     ExecuteStatement(&session,
                                      QStringLiteral("UPDATE OV_PROC_CLIST_LST SET CHEKED = :C, RDATE2 = %1 WHERE "
                                                     "(OV_PROC_CLIST = :L) AND (DESCR = :D)")
                                          .arg(DateLiteral(session, ticked ? WorkflowToday() : 0)),
                                      {call.args.at(1), agent.CheckListKey, call.args.at(0)});
                 }));
}

void registerStepCommands(BuiltinTable<CommandHandler>& commands)
{
    using namespace builtin_kinds;
    // The optional date stands before the parameters, so a script that passes parameters must also
    // fill that place; otherwise its first parameter is taken as the start offset.
    commands.add(QStringLiteral("bpm_assign_job"), UpTo(Takes(Text, Text, Text).Optional({Date}), Text, 10),
                 [](CommandCall& call) { createStep(call, StepKind::Job); });
    commands.add(QStringLiteral("bpm_event"), UpTo(Takes(Text), Text, 10),
                 [](CommandCall& call) { createStep(call, StepKind::Event); });
    // Runs the service during the call and makes no StepRequest. The call flag is not looked at,
    // so unlike a job or an event it also runs from a "callnowait" line.
    commands.add(QStringLiteral("bpm_service"), UpTo(Takes(Text), Text, 10), [](CommandCall& call) {
        const QStringList parameters = call.args.texts(1, 10);
        if (runInTestMode(call, call.args.at(0), parameters))
            return;
        TZThread& session = CallSession(call);
        if (TAgent* agent = CallingAgent(call.procedure))
            RunStepService(*agent, session, call.args.at(0), parameters);
    });
    // No reply is passed and the result is dropped, so a step refused for its open child steps
    // stays open without the script being told.
    commands.add(QStringLiteral("bpm_finishstep"), Takes(Whole, Text, Text),
                 onSession([](CommandCall& call, TZThread& session) {
                     BpmFinishStep(session, call.args.at(0), call.args.at(1), call.args.at(2), nullptr);
                 }));
    // Skipped in code-test mode, where the step statements make no steps that could be closed.
    commands.add(QStringLiteral("bpm_closeactivities"), Takes(Text),
                 onAgent([](CommandCall& call, TAgent& agent, TZThread& session) {
                     if (!call.engine.AgentDebugging())
                         CloseActivities(agent, call.args.at(0), session);
                 }));
    commands.add(QStringLiteral("bpm_deleteactivity"), Takes(Whole, Whole),
                 onSession([](CommandCall& call, TZThread& session) {
                     DeleteActivity(session, call.args.at(0), call.args.at(1));
                 }));
    // What it would schedule is not settled: it changes nothing.
    commands.add(QStringLiteral("bpm_createactivitysched"), Takes(Text).Optional({Text, Text, Text, Text}),
                 [](CommandCall&) {});
    // The agent itself is not used, but onAgent still makes the statement do nothing outside one.
    commands.add(QStringLiteral("bpm_connectsteps"), Takes(Whole, Whole, Text),
                 onAgent([](CommandCall& call, TAgent&, TZThread& session) {
                     try {
                         TSessionTransaction transaction(&session);
                         RowWrite row;
                         row.Set(QStringLiteral("OV_STEP1"), call.args.at(0))
                             .Set(QStringLiteral("OV_STEP2"), call.args.at(1))
                             .Set(QStringLiteral("CONN_TYPE"), call.args.at(2));
                         row.Insert(session, QStringLiteral("OV_STEP_CONN"));
                         transaction.Commit();
                     } catch (const std::exception& e) {
                         LogError(e);
                     }
                 }));
    // The step key is converted to a whole number and back, so the query is bound to a plain
    // number and not to the script's own spelling of it.
    commands.add(QStringLiteral("bpm_updatestepcomment"), Takes(Whole, Text),
                 onAgent([](CommandCall& call, TAgent&, TZThread& session) {
                     try {
                         TSessionTransaction transaction(&session);
                         ExecuteStatement(&session, QStringLiteral("UPDATE OV_STEP SET COMM = :C WHERE (OV_STEP = :S)"),
                                          {call.args.at(1), QString::number(WholeNumberOf(call.args.at(0)))});
                         transaction.Commit();
                     } catch (const std::exception& e) {
                         LogError(e);
                     }
                 }));
    commands.add(QStringLiteral("bpm_setjobparams"), UpTo(Takes(Whole), Text, 10),
                 onSession([](CommandCall& call, TZThread& session) {
                     // The separator follows each parameter, the last one included: the list a, b
                     // is stored as a#$%b#$%. Code that splits PARAMS therefore meets an empty
                     // piece at the end.
                     const QString separator = QStringLiteral("#$%");
                     const QString text = call.args.texts(1, 10).join(separator) + separator;
                     try {
                         ExecuteStatement(&session,
                                          QStringLiteral("UPDATE OV_STEP SET PARAMS = :P WHERE (OV_STEP = :S)"),
                                          {text, QString::number(WholeNumberOf(call.args.at(0)))});
                     } catch (const std::exception& e) {
                         LogError(e);
                     }
                 }));
    // Any flag but that of the waiting call statement starts the agent as NOWAIT; no kind of line
    // is turned away, as createStep does. The count includes the agent's name, so a call with
    // three arguments passes two parameters, and the lower bound of 0 keeps the number from going
    // negative.
    commands.add(QStringLiteral("agent_run"), UpTo(Takes(Text), Text, 15),
                 onSession([](CommandCall& call, TZThread& session) {
                     AgentRun(call.procedure, call.args.at(0),
                              call.waitFlag == kCallWaitLine ? QStringLiteral("WAIT") : QStringLiteral("NOWAIT"),
                              call.args.texts(1, std::max(0, call.count - 1)), session);
                 }));
}

// Each handler sets the type code as well as the result. Those that can leave early set both
// first, so the script still receives a defined value.
void registerFunctions(BuiltinTable<FunctionHandler>& functions)
{
    using namespace builtin_kinds;
    // Both names run the same code; what differs between calls is the mode argument. The calling
    // agent is recorded as the creator, so outside an agent nothing is created and the result is
    // empty.
    for (const char* name : {"agent_create", "agent_create_clone"})
        functions.add(QString::fromLatin1(name), Takes(Text).Optional({Text, Text}).Returns(Text),
                      [](FunctionCall& call) {
                          call.result.clear();
                          call.typeCode = 1;
                          TZThread& session = CallSession(call);
                          TAgent* agent = CallingAgent(call.procedure);
                          if (!agent)
                              return;
                          InstanceRequest request;
                          request.prototype = call.args.at(0);
                          request.mode = call.args.at(1);
                          request.parentProcess = call.args.at(2);
                          request.creatorName = agent->Name;
                          request.creatorId = agent->Id;
                          call.result = AgentCreate(session, request);
                      });
    functions.add(QStringLiteral("agent_find"), Takes(Text).Returns(Handle), [](FunctionCall& call) {
        call.typeCode = 1;
        // The answer when no agent is found, so a script can test the handle against 0.
        call.result = QStringLiteral("0");
        TZThread& session = CallSession(call);
        const QString text = call.args.at(0);
        // Only the first dot separates name and id: "Order.17.2" gives "Order" and "17.2". A text
        // without a dot is taken wholly as the second part, with an empty name.
        const qsizetype dot = text.indexOf(u'.');
        // Only the address leaves: whoever uses it later leases the agent by it again.
        const AgentLease found =
            LeaseAgent(dot < 0 ? QString() : text.left(dot), dot < 0 ? text : text.mid(dot + 1), session);
        if (found)
            call.result = QString::number(reinterpret_cast<quintptr>(found.get()));
    });
    // Needs no calling agent: the parent agent, parent process and parent step are all named by
    // the arguments. The expert flag is set only by exactly "1".
    functions.add(QStringLiteral("bpm_createprocess"),
                  Takes(Text, Text, Text, Flag, Text, Text, Text, Text).Returns(Text), [](FunctionCall& call) {
                      call.typeCode = 1;
                      TZThread& session = CallSession(call);
                      ProcessRequest request;
                      request.agentName = call.args.at(0);
                      request.agentId = call.args.at(1);
                      request.owner = call.args.at(2);
                      request.expert = call.args.at(3) == u"1";
                      request.parentAgentName = call.args.at(4);
                      request.parentAgentId = call.args.at(5);
                      request.parentProcess = call.args.at(6);
                      request.stepParent = call.args.at(7);
                      call.result = BpmCreateProcess(session, request);
                  });
    // Being a function, it has no call statement to check, and test mode does not divert it. With
    // no date among its arguments, the parameters start at 3, one place earlier than for a job.
    functions.add(QStringLiteral("bpm_assign_info"), UpTo(Takes(Text, Text, Text), Text, 10).Returns(Text),
                  [](FunctionCall& call) {
                      call.typeCode = 1;
                      call.result.clear();
                      TZThread& session = CallSession(call);
                      TAgent* agent = CallingAgent(call.procedure);
                      if (!agent || !call.procedure)
                          return;
                      StepRequest request;
                      request.kind = StepKind::Info;
                      request.code = call.args.at(0);
                      request.user = call.args.at(1);
                      request.position = call.args.at(2);
                      request.parameters = call.args.texts(3, 10);
                      call.result = CreateStep(*agent, *call.procedure, session, request);
                  });
    // Gives the key of the list that "bpm_addcheckpoint" fills, or an empty text outside an agent.
    // It only reads the key and never creates a list.
    functions.add(QStringLiteral("bpm_getchecklistid"), Takes().Returns(Text), [](FunctionCall& call) {
        call.typeCode = 1;
        TAgent* agent = CallingAgent(call.procedure);
        call.result = agent ? agent->CheckListKey : QString();
    });
}

}  // namespace

// The handlers added here keep no reference to this engine; where one needs the engine, it uses
// the one its call carries.
void RegisterWorkflowCommands(ScriptEngine& engine)
{
    // Reads the call's session pointer directly, so it is tested before it is dereferenced; a call
    // without a session does nothing.
    engine.commands().add(QStringLiteral("CheckForBuckingupStatusRecords"), Takes(), [](CommandCall& call) {
        if (call.session)
            CheckForBuckingupStatusRecords(*call.session);
    });
    registerSetters(engine.commands());
    registerProcessCommands(engine.commands());
    registerStepCommands(engine.commands());
    registerFunctions(engine.functions());
    RegisterProcessRecordCommands(engine);
    RegisterAgentCalls(engine);
}

}  // namespace zentra
