// zentra-dev script-run: compiles a script file and runs one of its procedures headless.
// What "message" writes goes to standard output, one line each. A mistake is reported on
// standard error as "FILE:LINE: error: ..." and makes the exit code 1: a statement that
// fails while running, a line the compiler refused among them (it is warned of before the
// run, and the lines before it run).
//
// Before the run the calls are checked, and what the check finds is a warning
// ("FILE:LINE: warning: ...") that leaves the run and its exit code alone, for the
// language defines each such line: a call of a name that no command, procedure or library
// routine answers does nothing (without the warning a mistyped command would go
// unnoticed), a built-in given fewer arguments than it reads reads the rest as empty and
// one given more ignores them, a call inside another call's list loses the arguments
// after the first separator to the outer call, and a call followed by more of its
// expression ("x = f(a) + 1") takes that text into its last argument, where it is lost.
// A name the run can still find is no unknown name: a script file of that name in the
// folders searched, or a procedure the procedure cache gets from such a file (the header
// of a plain text, the procedures of a public library).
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
// Nobody answers the questions the program asks (a deletion to confirm, a yes/no of the
// script's own, a MsgBox with two buttons or more): each is printed on standard error as
// "FILE:LINE: question "TEXT" answered no" at the script's line that met it, and --answer
// yes makes every answer yes. A message box is printed the same way ("FILE:LINE: message
// "TEXT""); an input box, a file dialog and a form shown modally are cancelled ("FILE:LINE:
// input "PROMPT" cancelled"), and any other window that would wait for its user is refused
// as a mistake of its line. FILE is the file as the command line names it, for a script file
// it calls as well. --answer needs --session: without one the program has no screen.
//
// With --session NAME the script runs in the installed application NAME, started as the
// program starts it on the offscreen platform and logged in (--user NAME where it logs in
// through the dialog, the password in ZENTRA_PASSWORD): forms open, the server agent
// answers, saves run their table events and posting, and the session ends when the
// procedure returns. Without it a form cannot open: its line is a mistake naming --session.

#include "agents/agent_lookup.h"
#include "app/start_application.h"
#include "application/appl.h"
#include "core/context/session_pool.h"
#include "core/context/zthread.h"
#include "platform/base/exception.h"
#include "script/code_checks.h"
#include "script/engine.h"
#include "script/procedure.h"
#include "script/script_file.h"
#include "tools/dev_verb.h"
#include "tools/verbs/script_run_session.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <memory>

namespace {

using namespace zentra;

// The line (from 0) of the script file that line `index` of a procedure is: a nested
// procedure's lines count from its header in the library's text, those of a procedure of
// its own from the top of the file.
int textLine(const TProcedure& procedure, int index)
{
    return (procedure.owner() ? procedure.code().HeaderLine : 0) + index;
}

class HeadlessHost : public FormsScriptHost {
public:
    using FormsScriptHost::FormsScriptHost;
    QStringList folders;
    TProcedure* main = nullptr;
    QString mainFile;  // the script file as the command line names it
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
            remember(name, shownPath(path));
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
            // A line the compiler refuses is warned of before the run; the lines before it
            // run, and the line itself fails when it runs. Compilation counts the lines
            // of the whole file.
            if (m.captured(1) == u"Compile")
                report(procedure, index + 1, QStringLiteral("warning: %1").arg(m.captured(2)), false);
            else
                report(procedure, (procedure ? textLine(*procedure, index) : index) + 1,
                       QStringLiteral("error: %1").arg(m.captured(2)));
            return;
        }
        const TProcedure* procedure = RunState().CurrentProcedure ? RunState().CurrentProcedure : main;
        if (compiling || !procedure)
            return;
        const int index = procedure->activeLine();
        const QString source = index < procedure->code().SourceLines.size() ? procedure->code().SourceLines[index]
                                                                            : procedure->code().Lines.value(index);
        const int fileLine = textLine(*procedure, index) + 1;
        if (line == QStringLiteral("OrvoScript: <then> expected, <%1> at line %2").arg(source).arg(index)) {
            report(procedure, fileLine, QStringLiteral("syntax error: \"then\" expected"));
        } else if (line == source + QString::number(index)) {
            const bool when = source.trimmed().startsWith(QLatin1String("when"), Qt::CaseInsensitive);
            report(
                procedure, fileLine,
                QStringLiteral("syntax error: \"%1\" expected").arg(when ? QStringLiteral("do") : QStringLiteral("=")));
        }
    }

    // The call does nothing, as the language has it: a warning on the script's line (the
    // check before the run gave the same for the names it saw). A command text the
    // program runs of its own ("call OnInitialize()" of the telephony engine) is no line
    // of the script.
    void UnresolvedCall(const QString& name, bool function, const TProcedure* caller) override
    {
        // The application's hooks that its start and end call by name (ApplStart, ShutDown)
        // are the application's to define or not: only the script's own calls are reported.
        const TProcedure* root = caller && caller->owner() ? caller->owner() : caller;
        if (!root || !m_files.contains(root->name().toLower()))
            return;
        report(caller, textLine(*caller, caller->activeLine()) + 1,
               QStringLiteral("warning: unknown %1 \"%2\"")
                   .arg(function ? QStringLiteral("function") : QStringLiteral("command"), name),
               false);
    }

    // "FILE:LINE" of the script's line running now: the innermost procedure of the
    // script's files on the call stack (a form's own code runs from one of its lines).
    QString scriptLineNow() const
    {
        if (!main)
            return {};  // the script is over: the session's own end asks
        const ScriptRunState& rs = RunState();
        std::vector<const TProcedure*> running(rs.CallStack.begin(), rs.CallStack.end());
        running.push_back(rs.CurrentProcedure);
        for (auto it = running.rbegin(); it != running.rend(); ++it) {
            const TProcedure* procedure = *it;
            const TProcedure* root = procedure && procedure->owner() ? procedure->owner() : procedure;
            if (root && m_files.contains(root->name().toLower()))
                return QStringLiteral("%1:%2")
                    .arg(fileOf(procedure))
                    .arg(textLine(*procedure, procedure->activeLine()) + 1);
        }
        return {};
    }

    // A report on a line (its index in the procedure's code) found before the run.
    void reportLine(const TProcedure* procedure, int index, const QString& text, bool mistake = true)
    {
        report(procedure, textLine(*procedure, index) + 1, text, mistake);
    }

    // The procedures the procedure cache can get from the script files of the folders
    // searched (see ProceduresCachedFrom), in lower case.
    QSet<QString> proceduresCachedFromFolders(TZThread* session) const
    {
        QSet<QString> names;
        QStringList searched = folders;
        if (const QString resources = ResourcesFolder(session); !resources.isEmpty())
            searched.prepend(resources);
        for (const QString& folder : searched) {
            const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files);
            for (const QFileInfo& file : files)
                if (file.suffix().compare(u"cd", Qt::CaseInsensitive) == 0)
                    names.unite(ProceduresCachedFrom(ReadScriptFile(file.filePath())));
        }
        return names;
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

    // The file of a procedure: the script's own file (whatever name its header gives the
    // procedure, during its compile too), else the file the procedure was loaded from.
    QString fileOf(const TProcedure* procedure) const
    {
        const TProcedure* root = procedure && procedure->owner() ? procedure->owner() : procedure;
        if (!root || root == main)
            return mainFile;
        return m_files.value(root->name().toLower(), root->name());
    }

    // A script file found beside the script's own, named as the command line names that
    // one (relative where it is relative), so that every report of the run reads alike.
    QString shownPath(const QString& found) const
    {
        const QFileInfo given(mainFile), file(found);
        if (mainFile.isEmpty() || file.absolutePath() != given.absolutePath())
            return found;
        return given.path() == u"." && !mainFile.startsWith(QLatin1String("./"))
                   ? file.fileName()
                   : QDir(given.path()).filePath(file.fileName());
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
    static const QString usage =
        QStringLiteral("usage: zentra-dev script-run [--explain] [--app DIR] [--session APPLICATION [--user NAME]] "
                       "[--answer yes|no] FILE.cd [PROCEDURE] [ARGS...]");
    if (args.value(0) == u"--help" || args.value(0) == u"-h") {
        dev::out(usage);
        return 0;
    }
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
    QString application, user;
    HeadlessAnswers answers;
    bool answerGiven = false;
    answers.ScriptLine = [&host] { return host.scriptLineNow(); };
    while (rest.size() >= 2
           && (rest[0] == u"--app" || rest[0] == u"--session" || rest[0] == u"--user" || rest[0] == u"--answer")) {
        if (rest[0] == u"--app") {
            host.folders << rest[1] << rest[1] + QStringLiteral("/RESOURCES");
        } else if (rest[0] == u"--answer") {
            const std::optional<bool> yes = ParseHeadlessAnswer(rest[1]);
            if (!yes) {
                dev::err(QStringLiteral("script-run: --answer takes yes or no, not \"%1\"").arg(rest[1]));
                return 2;
            }
            answers.Yes = *yes;
            answerGiven = true;
        } else {
            (rest[0] == u"--session" ? application : user) = rest[1];
        }
        rest = rest.mid(2);
    }
    // Without a session nobody is asked: the program then has no screen, and takes the
    // answers of a program without one; an answer given for such a run would be ignored.
    if (answerGiven && application.isEmpty()) {
        dev::err(QStringLiteral("script-run: --answer needs --session APPLICATION: a run without a session has no "
                                "screen, and its questions take the answers of a program without one"));
        return 2;
    }
    HeadlessSession session(appl, std::move(answers));
    if (rest.isEmpty()) {
        dev::err(usage);
        return 2;
    }
    if (!application.isEmpty()) {
        if (const QString failure = session.Open(application, user); !failure.isEmpty()) {
            dev::err(QStringLiteral("script-run: %1").arg(failure));
            return 2;
        }
    }
    RefuseWindowsWithoutSession(engine);
    TZThread* context = session.Context();
    const QString file = rest.takeFirst();
    const QStringList lines = ReadScriptFile(file);
    if (lines.isEmpty()) {
        dev::err(QStringLiteral("cannot read %1").arg(file));
        return 2;
    }
    host.folders << QFileInfo(file).absolutePath();
    TProcedure main(engine);
    // The session ends after the procedure is gone: nothing is reported against it then.
    const std::shared_ptr<void> forgetMain(nullptr, [&host](void*) { host.main = nullptr; });
    main.SetName(QFileInfo(file).completeBaseName());
    host.main = &main;
    host.mainFile = file;
    host.remember(main.name(), file);
    main.SetSource(lines);
    host.compiling = true;
    main.Compile(context);
    host.compiling = false;
    // A plain text's header renames its procedure: its reports still name the file.
    host.remember(main.name(), file);
    if (host.mistakes > 0)
        return 1;
    if (explaining) {
        explain(main.code(), main.name());
        for (int i = 0; i < main.SubCount(); ++i)
            explain(main.subProcedures()[static_cast<std::size_t>(i)]->code(),
                    main.subNames()[static_cast<std::size_t>(i)]);
        return 0;
    }
    // Before the run, warnings only: the file runs all the same, as the client would run it.
    const QSet<QString> cachedByFiles = host.proceduresCachedFromFolders(context);
    const auto check = [&](const TProcedure& procedure) {
        for (const CodeProblem& problem : CheckCalls(procedure, context, cachedByFiles))
            host.reportLine(&procedure, problem.line, QStringLiteral("warning: ") + problem.message, false);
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
    return host.mistakes > 0 || session.RefusedWindows() > 0 ? 1 : 0;
}

static dev::VerbRegistration
    reg({QStringLiteral("script-run"),
         QStringLiteral("[--explain] [--app DIR] [--session APPLICATION [--user NAME]] [--answer yes|no] FILE.cd "
                        "[PROCEDURE] [ARGS...]"),
         QStringLiteral("run a script procedure headless (with --session in an installed application started "
                        "offscreen and logged in, its password in ZENTRA_PASSWORD), printing its messages; "
                        "what the check finds as FILE:LINE warnings, mistakes of the run as FILE:LINE errors (exit 1)"),
         scriptRun, ScriptRunOpensWindows});

}  // namespace
