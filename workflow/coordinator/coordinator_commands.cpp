#include "workflow/coordinator/coordinator_commands.h"

#include "agents/agent.h"
#include "agents/agent_messages.h"
#include "core/context/zthread.h"
#include "core/users/user_interaction.h"
#include "core/users/user_rights.h"
#include "platform/db/field.h"
#include "platform/ui/window_placement.h"
#include "script/engine.h"
#include "script/procedure.h"
#include "script/script_error.h"
#include "storage/query/zquery.h"
#include "workflow/coordinator/code_edits.h"
#include "workflow/coordinator/coordinator_window.h"

#include <QApplication>
#include <QPlainTextEdit>

#include <memory>

namespace coordinator {

using namespace zentra;

namespace {

const QString kMessage = QStringLiteral("A_USERS_MESSAGE");

// The steps of a running instance that were reached (finished or not), with their holders.
std::vector<ReachedStep> reachedSteps(TZThread& session, const QString& agentId)
{
    TZQuery query(&session);
    query.SQL = QStringList{
        QStringLiteral("SELECT OV_STEP.STEP_CODE, OV_STEP.FINISHED, OV_STEP.UNAME FROM OV_STEP INNER JOIN OV_PROCESS "
                       "ON OV_STEP.OV_PROCESS = OV_PROCESS.OV_PROCESS WHERE (OV_PROCESS.AGENT_ID = :P)")};
    query.ParamValues = {agentId};
    query.UseClientMode();
    query.Activate(true);
    std::vector<ReachedStep> steps;
    if (!query.IsOpen())
        return steps;
    for (query.First(); !query.Eof(); query.Next()) {
        const QString finished = query.Field(1).asString();
        if (finished == u"1" || finished == u"0")
            steps.push_back({query.Field(0).asString(), query.Field(2).asString()});
    }
    return steps;
}

// Stores the window's action code into the prototype's whole code and sends the changed
// variables to the server's copy, as the agent editor's Save does.
void save(TAgent& agent, CoordinatorWindow& window, TZThread& session)
{
    const QString whole = agent.GetVar(QStringLiteral("__code"), 0);
    // Without the whole code the info block and the activities would be lost with it.
    if (ActionBlockOf(whole).isEmpty()) {
        UserAtScreen().ShowMessage(kMessage, QStringLiteral("The code of %1 has no action block to replace; edit it "
                                                            "in the agent editor")
                                                 .arg(agent.Name));
        return;
    }
    const QString name = agent.Name;
    agent.SetVar(QStringLiteral("__code"), 0, &session, ReplaceActionBlock(whole, window.Code()));
    agent.ParseAgentInfo(&session);
    agent.Name = name;
    SendUpdateInfo(agent, session);
    // The update's answer is not handed back; the server's copy read again tells whether
    // it took the code (it refuses users who are not developers or administrators, and a
    // developer an agent of another developer).
    TAgent stored(agent.Store().engine());
    FetchAllVars(stored, name, session);
    if (stored.GetVar(QStringLiteral("__code"), 0) != agent.GetVar(QStringLiteral("__code"), 0)) {
        UserAtScreen().ShowMessage(kMessage, QStringLiteral("The server did not take the code of %1").arg(name));
        return;
    }
    window.Editor()->document()->setModified(false);
}

// A prototype keeps its whole code ("__code"), a running instance its compiled action
// code ("__action_code"); each falls back on the other.
QString actionCodeOf(const TAgent& agent, bool running)
{
    const QString compiled = agent.GetVar(QStringLiteral("__action_code"), 0);
    const QString fromWhole = ActionBlockOf(agent.GetVar(QStringLiteral("__code"), 0));
    if (running && !compiled.trimmed().isEmpty())
        return ActionBlockOfCompiled(compiled);
    return fromWhole.isEmpty() ? ActionBlockOfCompiled(compiled) : fromWhole;
}

}  // namespace

CoordinatorWindow* OpenCoordinator(ScriptEngine& engine, TZThread& session, const QString& mode,
                                   const QString& agentName)
{
    const UserRights& rights = session.State<UserRights>();
    if (!rights.Developer && !rights.Administrator) {
        UserAtScreen().ShowMessage(kMessage, QStringLiteral("You must have the \"Developer\" role!"));
        return nullptr;
    }
    const bool running = mode.compare(QStringLiteral("running"), Qt::CaseInsensitive) == 0;
    auto agent = std::make_shared<TAgent>(engine);
    const qsizetype point = agentName.indexOf(u'.');
    agent->Name = point < 0 ? agentName : agentName.left(point);
    agent->Id = point < 0 ? QString() : agentName.mid(point + 1);
    if (!agentName.isEmpty()) {
        FetchAllVars(*agent, agentName, session);
        if (agent->Store().VarCount() == 0) {
            UserAtScreen().ShowMessage(kMessage,
                                       QStringLiteral("The agent %1 could not be read from the server").arg(agentName));
            return nullptr;
        }
    }
    auto* window =
        new CoordinatorWindow(engine, running ? CoordinatorWindow::Mode::Running : CoordinatorWindow::Mode::Setup);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(running ? QStringLiteral("Coordinator : %1").arg(agentName)
                                   : (agentName.isEmpty() ? QStringLiteral("New Coordinator")
                                                          : QStringLiteral("Coordinator %1").arg(agentName)));
    if (running && !agent->Id.isEmpty())
        window->SetReachedSteps(reachedSteps(session, agent->Id));
    window->SetCode(actionCodeOf(*agent, running));
    if (!running && !agentName.isEmpty())
        window->onSave = [agent, window, &session] { save(*agent, *window, session); };
    ShowToolWindow(window);
    return window;
}

void RegisterCoordinatorCommands(ScriptEngine& engine)
{
    engine.commands().add(QStringLiteral("OpenCoordDraw"), [](CommandCall& call) {
        if (!call.session || !call.session->Application)
            throw EScriptError(QStringLiteral("OpenCoordDraw needs the session of an application"));
        if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
            throw EScriptError(QStringLiteral("OpenCoordDraw opens a window, which needs the screen"));
        OpenCoordinator(call.engine, *call.session, call.count > 0 ? call.args.at(0) : QString(),
                        call.count > 1 ? call.args.at(1) : QString());
    });
}

}  // namespace coordinator
