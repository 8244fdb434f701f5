// zentra-dev script-run: compiles a script file and runs one of its procedures headless.
// What "message" writes goes to standard output, one line each. Every mistake is reported
// on standard error as "FILE:LINE: ..." and makes the exit code 1: a line that does not
// compile (the file is then not run), a statement that fails, and a call of a name that
// no command, procedure or library routine answers (the language lets such a call do
// nothing, so without this report a mistyped command would go unnoticed).
//
// A line whose call is followed by more of its expression ("x = f(a) + 1") is warned of
// on standard error: the argument list takes that text, and the language drops it.
//
// The engine is wired by the program's own composition root, headless: every built-in
// family (Office servers, forms, agents, workflow) is there as in the client.
//
// With --explain nothing runs: each line of the file's procedures is printed with how it
// runs ("NAME LINE: fast[, plain][, whole numbers]: INSTRUCTION | SOURCE" for a line that
// runs as its compact instruction, "NAME LINE: walk: WHY | SOURCE" for one the token walk
// runs, saying what keeps it off the fast path), LINE counted in the procedure from 0 as
// the engine's messages count it.
//
// With --session NAME the script runs in the session of the installed application NAME,
// opened headless (its database, schema and resources folder): the data built-ins, the
// table objects, "_app" and the registered classes act as in the running program.

#include "agents/agent_lookup.h"
#include "app/start_application.h"
#include "application/appl.h"
#include "core/session_pool.h"
#include "core/zthread.h"
#include "platform/base/exception.h"
#include "script/code_checks.h"
#include "script/engine.h"
#include "script/procedure.h"
#include "script/script_file.h"
#include "tools/dev_verb.h"
#include "tools/verbs/script_run_session.h"

#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

namespace {

using namespace zentra;

class HeadlessHost : public FormsScriptHost {
public:
    using FormsScriptHost::FormsScriptHost;
    QStringList folders;
    TProcedure* main = nullptr;
    bool compiling = false;
    int mistakes = 0;

    void remember(const QString& procedure, const QString& path) { m_files.insert(procedure.toLower(), path); }

    void ShowMessage(const QString& text) override { dev::out(text); }
    // What the user would be told (a refused table event, a missing query) is printed.
    void ShowUserMessage(const QString& key, const QString& arg) override
    {
        dev::out(arg.isEmpty() ? key : QStringLiteral("%1: %2").arg(key, arg));
    }
    // Procedures load from the folders on the line even without a session.
    bool HasSchema(TZThread*) const override { return true; }
    QStringList LoadScriptFile(const QString& name, TZThread* session) override
    {
        // The session's own resources come first, then the folders named on the line.
        if (QStringList lines = TApplScriptHost::LoadScriptFile(name, session); !lines.isEmpty())
            return lines;
        for (const QString& folder : folders) {
            const QString path = FindScriptFile(folder, name);
            if (path.isEmpty())
                continue;
            remember(name, path);
            return ReadScriptFile(path);
        }
        return {};
    }

    // The engine traces its faults: a line that does not compile ("Compile : ..."), a
    // statement that fails ("ExecLine : ..."), an "if" without "then", and a "when" without
    // "do" or an assignment without "=" (the source line followed by its index). Each
    // becomes a report; every other trace line is the script's own and is dropped.
    void WriteTrace(const QString& line) override
    {
        static const QRegularExpression fault(QStringLiteral("^(Compile|ExecLine) : (.*) in line (\\d+) of (\\S+)"));
        if (const QRegularExpressionMatch m = fault.match(line); m.hasMatch()) {
            const int index = m.captured(3).toInt();
            const TProcedure* procedure = findProcedure(m.captured(4));
            if (m.captured(1) == u"Compile")  // compilation counts the lines of the whole file
                report(procedure, index + 1, QStringLiteral("syntax error: %1").arg(m.captured(2)));
            else
                report(procedure, (procedure ? procedure->code().HeaderLine : 0) + index + 1,
                       QStringLiteral("error: %1").arg(m.captured(2)));
            return;
        }
        const TProcedure* procedure = RunState().CurrentProcedure ? RunState().CurrentProcedure : main;
        if (compiling || !procedure)
            return;
        const int index = procedure->activeLine();
        const QString source = index < procedure->code().SourceLines.size() ? procedure->code().SourceLines[index]
                                                                            : procedure->code().Lines.value(index);
        const int fileLine = procedure->code().HeaderLine + index + 1;
        if (line == QStringLiteral("OrvoScript: <then> expected, <%1> at line %2").arg(source).arg(index)) {
            report(procedure, fileLine, QStringLiteral("syntax error: \"then\" expected"));
        } else if (line == source + QString::number(index)) {
            const bool when = source.trimmed().startsWith(QLatin1String("when"), Qt::CaseInsensitive);
            report(
                procedure, fileLine,
                QStringLiteral("syntax error: \"%1\" expected").arg(when ? QStringLiteral("do") : QStringLiteral("=")));
        }
    }

    void UnresolvedCall(const QString& name, bool function, const TProcedure* caller) override
    {
        const int line = caller ? caller->code().HeaderLine + caller->activeLine() + 1 : 0;
        report(caller, line,
               QStringLiteral("error: unknown %1 \"%2\"")
                   .arg(function ? QStringLiteral("function") : QStringLiteral("command"), name));
    }

    // A report on a line (its index in the procedure's code) found before the run.
    void reportLine(const TProcedure* procedure, int index, const QString& text, bool mistake = true)
    {
        report(procedure, procedure->code().HeaderLine + index + 1, text, mistake);
    }

private:
    QHash<QString, QString> m_files;  // procedure name in lower case -> script file
    QSet<QString> m_reported;         // a line's report found before the run is not repeated by it

    const TProcedure* findProcedure(const QString& name) const
    {
        if (!main)
            return nullptr;
        if (main->name().compare(name, Qt::CaseInsensitive) == 0)
            return main;
        const int i = main->IndexOfSubProcedure(name);
        return i >= 0 ? main->subProcedures()[static_cast<std::size_t>(i)].get() : nullptr;
    }

    QString fileOf(const TProcedure* procedure) const
    {
        if (!procedure)
            return m_files.value(main ? main->name().toLower() : QString());
        const TProcedure* root = procedure->owner() ? procedure->owner() : procedure;
        return m_files.value(root->name().toLower(), root->name());
    }

    void report(const TProcedure* procedure, int line, const QString& text, bool mistake = true)
    {
        const QString report = QStringLiteral("%1:%2: %3").arg(fileOf(procedure)).arg(line).arg(text);
        if (m_reported.contains(report))
            return;
        m_reported.insert(report);
        if (mistake)
            ++mistakes;
        dev::err(report);
    }
};

void explain(const ProcedureCode& code, const QString& name)
{
    for (int i = 0; i < code.Lines.size(); ++i) {
        const QString source = i < code.SourceLines.size() ? code.SourceLines[i] : QString();
        dev::out(QStringLiteral("%1 %2: %3 | %4").arg(name).arg(i).arg(ExplainLine(code, i), source.trimmed()));
    }
}

int scriptRun(const QStringList& args)
{
    QStringList rest = args;
    bool explaining = false;
    if (!rest.isEmpty() && rest[0] == u"--explain") {
        explaining = true;
        rest.removeFirst();
    }
    TDAppl appl;
    appl.Settings.ShowErrorHistory = 1;
    TSessionPool sessions(appl);
    // The program's own wiring, so that a script reaches what it reaches in the client
    // (the Office servers, forms, agents, workflow), with this host reporting.
    auto ownHost = std::make_unique<HeadlessHost>(appl);
    HeadlessHost& host = *ownHost;
    const AgentServicesPtr services = RegisterAllServices(appl, sessions, std::move(ownHost));
    ScriptEngine& engine = *AgentEngine();
    HeadlessSession session(appl, sessions);
    while (rest.size() >= 2 && (rest[0] == u"--app" || rest[0] == u"--session")) {
        if (rest[0] == u"--app") {
            host.folders << rest[1] << rest[1] + QStringLiteral("/RESOURCES");
        } else if (const QString failure = session.Open(rest[1]); !failure.isEmpty()) {
            dev::err(QStringLiteral("script-run: %1").arg(failure));
            return 2;
        }
        rest = rest.mid(2);
    }
    if (rest.isEmpty()) {
        dev::err(QStringLiteral("usage: zentra-dev script-run [--explain] [--app DIR] [--session APPLICATION] FILE.cd "
                                "[PROCEDURE] [ARGS...]"));
        return 2;
    }
    TZThread* context = session.Context();
    const QString file = rest.takeFirst();
    const QStringList lines = ReadScriptFile(file);
    if (lines.isEmpty()) {
        dev::err(QStringLiteral("cannot read %1").arg(file));
        return 2;
    }
    host.folders << QFileInfo(file).absolutePath();
    TProcedure main(engine);
    main.SetName(QFileInfo(file).completeBaseName());
    host.main = &main;
    host.remember(main.name(), file);
    main.SetSource(lines);
    host.compiling = true;
    main.Compile(context);
    host.compiling = false;
    if (host.mistakes > 0)
        return 1;
    if (explaining) {
        explain(main.code(), main.name());
        for (int i = 0; i < main.SubCount(); ++i)
            explain(main.subProcedures()[static_cast<std::size_t>(i)]->code(),
                    main.subNames()[static_cast<std::size_t>(i)]);
        return 0;
    }
    // Before the run: calls that nothing answers or that give a built-in a count it does
    // not take are mistakes; lines that lose part of their text are warned of (the
    // language reads them so). The file runs all the same, as the client would run it.
    const auto check = [&](const TProcedure& procedure) {
        for (const CodeProblem& problem : CheckCalls(procedure, context))
            host.reportLine(&procedure, problem.line, QStringLiteral("error: ") + problem.message);
        for (const CodeProblem& problem : FindDroppedText(procedure))
            host.reportLine(&procedure, problem.line, QStringLiteral("warning: ") + problem.message, false);
    };
    if (!main.code().IsLibrary)
        check(main);
    for (const auto& sub : main.subProcedures())
        check(*sub);

    TProcedure* target = &main;
    if (!rest.isEmpty()) {
        const QString name = rest.takeFirst();
        if (main.code().IsLibrary) {
            const int i = main.IndexOfSubProcedure(name);
            if (i < 0) {
                dev::err(QStringLiteral("no procedure %1 in %2").arg(name, file));
                return 2;
            }
            target = main.subProcedures()[static_cast<std::size_t>(i)].get();
        } else if (name.compare(main.name(), Qt::CaseInsensitive) != 0) {
            dev::err(QStringLiteral("no procedure %1 in %2").arg(name, file));
            return 2;
        }
    } else if (main.code().IsLibrary && main.SubCount() > 0) {
        target = main.subProcedures()[0].get();
    }
    Arguments arguments;
    for (int i = 0; i < rest.size(); ++i)
        arguments[i] = rest[i];
    try {
        target->SetParams(static_cast<int>(rest.size()), arguments);
        target->ExecLine(context);
    } catch (const Exception& e) {
        dev::err(QStringLiteral("%1: error: %2").arg(file, e.message()));
        return 1;
    }
    // A failure the trace did not carry (none expected) still fails the run.
    const ScriptRunState& rs = RunState();
    if (rs.ErrorCount > 0 && host.mistakes == 0) {
        dev::err(QStringLiteral("%1: error: %2").arg(file, rs.LastError));
        return 1;
    }
    return host.mistakes > 0 ? 1 : 0;
}

static dev::VerbRegistration
    reg({QStringLiteral("script-run"),
         QStringLiteral("[--explain] [--app DIR] [--session APPLICATION] FILE.cd [PROCEDURE] [ARGS...]"),
         QStringLiteral("run a script procedure headless (in an installed application's "
                        "session with --session), printing its messages; "
                        "mistakes as FILE:LINE (exit 1)"),
         scriptRun});

}  // namespace
