#include "devtools/agent_debug_run.h"

#include "agents/agent.h"
#include "devtools/agent_code.h"
#include "script/engine.h"
#include "script/procedure.h"
#include "script/script_debugger.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace zentra {

namespace {

// The copy the run works on: reaching "end_action" ends no process of the real agent.
class DebuggedAgent : public TAgent {
public:
    using TAgent::TAgent;
    void SuccessfullEnd() override {}
};

// While set, the activity calls of the debugger's runs run sections instead of making steps.
class AgentDebugRunScope {
public:
    explicit AgentDebugRunScope(ScriptDebugger& debugger) : m_debugger(debugger) { m_debugger.setRunsAgent(true); }
    ~AgentDebugRunScope() { m_debugger.setRunsAgent(false); }
    AgentDebugRunScope(const AgentDebugRunScope&) = delete;
    AgentDebugRunScope& operator=(const AgentDebugRunScope&) = delete;

private:
    ScriptDebugger& m_debugger;
};

struct BlockComment {
    const char* keyword;
    const char* comment;
};

// A block's start line becomes a comment that names the block, its end an empty line.
const BlockComment kBlockComments[] = {
    {"start_bpm_beforeassign", "{........before assign code (server side!)}"},
    {"end_bpm_beforeassign", ""},
    {"start_bpm_activity", "{.................start of user activity}"},
    {"end_bpm_activity", ""},
    {"start_bpm_subactivity", "{........subactivity}"},
    {"end_bpm_subactivity", ""},
    {"start_bpm_validation", "{........validation code}"},
    {"end_bpm_validation", ""},
};

// Reads the agent's saved debug state into the run (variables and branches) and removes
// its file; the line the run was held on, 0 when there was none or it cannot be resumed.
qint32 resumeSavedRun(TProcedure& run, TZThread* session)
{
    const QString file = DebugRunStateFile(run.name());
    const QString path = run.RunStatePath(file, true, true, session);
    if (!QFileInfo(path).isFile())
        return 0;
    const RunStateLoad loaded = run.LoadRunState(-1, file, session);
    QFile::remove(path);
    if (loaded != RunStateLoad::Loaded || run.branches().empty())
        return 0;
    // The branch that was running when the state was saved goes on: a parallel one
    // that runs, or the root.
    const std::vector<TBranch>& branches = run.branches();
    const auto running =
        std::find_if(branches.begin() + 1, branches.end(), [](const TBranch& b) { return b.State == 2; });
    run.RestoreBranch(running == branches.end() ? 0 : static_cast<int>(running - branches.begin()));
    const qint32 line = run.activeLine();
    return line > 0 && line < static_cast<qint32>(run.code().Lines.size()) ? line : 0;
}

}  // namespace

QString DebugRunStateFile(const QString& agentName)
{
    return agentName + QStringLiteral(".debug.pr");
}

QStringList SectionRunLines(const QStringList& sectionLines)
{
    QStringList lines;
    bool instructions = false;
    for (const QString& line : sectionLines) {
        const QString word = line.trimmed().section(u' ', 0, 0);
        if (word == u"start_bpm_instructions")
            instructions = true;
        if (instructions) {
            lines << QString();
            if (word == u"end_bpm_instructions")
                instructions = false;
            continue;
        }
        QString run = line;
        for (const BlockComment& block : kBlockComments)
            if (word == QLatin1String(block.keyword)) {
                run = QString::fromLatin1(block.comment);
                break;
            }
        lines << run;
    }
    return lines;
}

bool RunAgentUnderDebugger(ScriptEngine& engine, const TAgent& agent, const QString& code, TZThread* session)
{
    ScriptDebugger* debugger = engine.debugger();
    if (!debugger || debugger->runsAgent())
        return false;
    AgentDebugRunScope debugging(*debugger);
    DebuggedAgent copy(engine);
    copy.Name = agent.Name;
    copy.Id = agent.Id;
    copy.RestoreVars(agent.SnapshotVars());
    const auto set = [&copy, session](const char* name, const QString& value) {
        copy.SetVar(QString::fromLatin1(name), 0, session, value);
    };
    set("__code", code);
    set("__caller_branch", QStringLiteral("-1"));
    set("__in_sleep", QStringLiteral("0"));
    set("__step_count", QStringLiteral("0"));

    TProcedure run(engine);
    run.SetName(agent.Name);
    run.SetAgent(&copy);
    // The whole code first: it declares the activities and leaves the action code.
    run.SetSource(TextLines(code));
    run.Compile(session);
    run.SetSource(TextLines(copy.GetVar(QStringLiteral("__action_code"), 0)));
    run.Compile(session);
    run.SetVar(QStringLiteral("__ag_name"), copy.Name, 1, 0);
    run.SetVar(QStringLiteral("__ag_id"), copy.Id, 1, 0);
    for (const char* name : {"__ov_process", "__activation_user", "__caller_name", "__caller_id", "__activation_agent"})
        run.SetVar(QString::fromLatin1(name), copy.GetVar(QString::fromLatin1(name), 0), 1, 0);
    // Where "Save and Close" left the last run: its variables and its line. The state is
    // taken up here, so a run that then goes to its end is not resumed again.
    const qint32 resumeLine = resumeSavedRun(run, session);
    // Each section keeps its own variables, as it does when it runs as a step.
    run.SetLocalScope(true);
    const AgentCodeParts parts =
        SplitAgentCode([&copy](const QString& name, int element) { return copy.GetVar(name, element); });
    for (const AgentSection& section : parts.sections)
        run.AddNestedProcedure(section.name, SectionRunLines(section.lines), session);
    if (resumeLine > 0) {
        // The run goes on after the line before it: the saved line is the next one held.
        run.ResumeAt(resumeLine - 1);
    } else {
        run.ClearBranches();
        run.SetActiveLine(0);
    }
    run.ExecLine(session);
    return true;
}

}  // namespace zentra
