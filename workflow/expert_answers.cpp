/*
 * Sends a script's question to an expert agent and turns the reply into a local agent that the
 * script can name by a number. The script function builds an ExpertAnswer, which registers its
 * agent with the engine, has AskServerExpert fill it, returns the handle and hands the answer to
 * the outermost procedure of the run. ExpertAnswerAgent goes the other way, from a handle to the
 * agent, through the same object registry.
 */
#include "workflow/expert_answers.h"

#include "agents/agent.h"
#include "agents/agent_execute.h"
#include "agents/agent_lookup.h"
#include "agents/agent_messages.h"
#include "comm/command.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "platform/base/exception_message.h"
#include "platform/base/log_sink.h"
#include "script/builtin_signature_up_to.h"
#include "script/call_session.h"
#include "script/engine.h"
#include "script/object_registry.h"
#include "script/procedure.h"
#include "workflow/agent_calls.h"

namespace zentra {

namespace {

// Where the expert's variables start in its reply: "return_info", the caller, the count.
constexpr int kAnswerVariablesFrom = 5;

// ExpertAnswerAgent compares class pointers, so registering and looking up must share this one
// static object; an equal copy would not match.
const ScriptClass* answerClass()
{
    static const ScriptClass cls = [] {
        ScriptClass c;
        c.name = QStringLiteral("TAgent");
        return c;
    }();
    return &cls;
}

// One answer: the local agent, nameable by scripts while the run that asked lives.
class ExpertAnswer {
public:
    explicit ExpertAnswer(ScriptEngine& engine) : Agent(engine), m_objects(engine.objects())
    {
        Handle = m_objects.Register(&Agent, answerClass());
    }
    // The body runs before the members are destroyed, so the handle is withdrawn while the agent
    // still exists.
    ~ExpertAnswer() { m_objects.Unregister(&Agent); }
    ExpertAnswer(const ExpertAnswer&) = delete;
    ExpertAnswer& operator=(const ExpertAnswer&) = delete;

    TAgent Agent;
    qint64 Handle = 0;

private:
    ObjectRegistry& m_objects;
};

}  // namespace

void AskServerExpert(TZThread& session, const QString& expert, const QStringList& values, TAgent& into)
{
    // No job step is current on the server side of a script yet: the expert's process
    // gets no parent step.
    QStringList parameters{session.SessionKey, QStringLiteral("AskExpert"), QStringLiteral("synch"), expert, QString()};
    // value(i) gives an empty string past the end, so ten value slots are sent: two values are
    // followed by eight empty ones.
    for (int i = 0; i < 10; ++i)
        parameters << values.value(i);
    CommandReply reply;
    TZServer* application = session.Application;
    if (application && application->HostedHere && application->State<AgentDirectory>().ServerAgent)
        reply = AgentExecute(*application->State<AgentDirectory>().ServerAgent, session.SessionKey,
                             QStringLiteral("AskExpert"), parameters, nullptr, &session);
    else
        reply = SendAgentMessage(QStringLiteral("SERVER_AG"), QStringLiteral("AskExpert"), parameters, QString(),
                                 session.SessionKey, true, false, session);
    if (reply && GetCommandString(*reply, 2) == u"return_info")
        into.LoadVarsFromCommand(*reply, kAnswerVariablesFrom, nullptr);
}

TAgent* ExpertAnswerAgent(ScriptEngine& engine, const QString& handle)
{
    void* object = nullptr;
    const ScriptClass* cls = nullptr;
    if (!engine.objects().Lookup(handle.trimmed(), object, cls, QStringLiteral("TAgent")) || cls != answerClass())
        return nullptr;
    return static_cast<TAgent*>(object);
}

void RegisterExpertAnswers(ScriptEngine& engine)
{
    using namespace builtin_kinds;
    engine.functions().add(
        QStringLiteral("agent_askexpert"), UpTo(Takes(Text), Text, 10).Returns(Handle), [](FunctionCall& call) {
            // Set before the early return, so a call outside a run answers "0".
            call.typeCode = 1;
            call.result = QStringLiteral("0");
            TZThread* session = &CallSession(call);
            ScriptRunState& rs = RunState();
            // The front of the stack is the outermost procedure; kept with an inner one, the
            // answer would be gone when that procedure ended.
            TProcedure* run = rs.CallStack.empty() ? call.procedure : rs.CallStack.front();
            if (!run) {
                LogTrace(
                    QStringLiteral("agent_askexpert: no script run to keep the answer of %1").arg(call.args.at(0)));
                return;
            }
            auto answer = std::make_shared<ExpertAnswer>(call.engine);
            AskServerExpert(*session, call.args.at(0), call.args.texts(1, 10), answer->Agent);
            // Read before the move, after which this pointer no longer owns the answer. An empty
            // reply also yields a handle, to an agent with nothing loaded.
            call.result = QString::number(answer->Handle);
            run->KeepRunObject(std::move(answer));
        });
}

}  // namespace zentra
