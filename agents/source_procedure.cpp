/*
 * Runs script text once as a temporary procedure and hands that procedure back, so its variables
 * can still be read with ProcedureValue. Preparation of the lines, compiling, setting inputs and
 * running follow in that order, and a rise in the shared error count becomes an exception.
 */
#include "agents/source_procedure.h"

#include "agents/agent.h"
#include "agents/agent_lookup.h"
#include "platform/base/exception.h"
#include "script/engine.h"
#include "script/procedure.h"

namespace zentra {

QStringList SourceLines(const QString& text)
{
    QString t = text;
    // Text ending in a line end yields an empty last line: "a\r\nb\n" gives "a", "b" and "".
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return t.split(u'\n');
}

std::unique_ptr<TProcedure> RunSourceProcedure(const QString& source, TZThread& session, TAgent* agent,
                                               const std::function<void(TProcedure&)>& prepare)
{
    ScriptEngine* engine = AgentEngine();
    if (!engine)
        throw Exception(QStringLiteral("Scripts of the server need the script engine"));
    auto procedure = std::make_unique<TProcedure>(*engine);
    procedure->SetAgent(agent);
    QStringList lines = SourceLines(source);
    // Without this, a blank line after "end" would hide the closing line from the check below.
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
        lines.removeLast();
    // A block kept as one procedure ("proc Name()" ... "end") runs its body.
    if (lines.size() >= 2 && lines.first().trimmed().startsWith(QLatin1String("proc "), Qt::CaseInsensitive)
        && lines.last().trimmed().compare(QLatin1String("end"), Qt::CaseInsensitive) == 0)
        lines = lines.mid(1, lines.size() - 2);
    procedure->SetSource(lines);
    ScriptRunState& state = RunState();
    // The count is not reset here, so only its growth matters: 2 before and 3 after means this
    // script failed.
    const int errors = state.ErrorCount;
    procedure->Compile(&session);
    if (prepare)
        prepare(*procedure);
    procedure->ExecLine(&session);
    if (state.ErrorCount > errors)
        throw Exception(QStringLiteral("The script failed: ") + state.LastError);
    return procedure;
}

QString ProcedureValue(TProcedure& procedure, const QString& name, bool* found)
{
    QString value;
    int type = 0;
    // GetVar is reached only when FindVar succeeds.
    const bool has = procedure.FindVar(name) && procedure.GetVar(name, value, type, 0);
    if (found)
        *found = has;
    return has ? value : QString();
}

}  // namespace zentra
