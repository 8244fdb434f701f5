#include "devtools/debugger.h"

#include "core/context/zthread.h"
#include "core/users/user_interaction.h"
#include "core/users/user_rights.h"
#include "devtools/agent_debug_run.h"
#include "devtools/code_editor.h"
#include "devtools/code_window.h"
#include "platform/ui/window_placement.h"
#include "script/engine.h"
#include "script/procedure.h"
#include "script/script_debugger.h"

#include <QCheckBox>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

#include <algorithm>

namespace zentra {

namespace {

// The procedure that holds the source a nested procedure was compiled from.
const TProcedure& outerOf(const TProcedure& p)
{
    const TProcedure* outer = &p;
    while (outer->owner())
        outer = outer->owner();
    return *outer;
}

// Where the procedure's line 0 stands in the outer procedure's source.
int lineOffset(const TProcedure& p)
{
    return p.owner() ? p.code().HeaderLine : 0;
}

// The "Active Line" field numbers lines as the editor beside it does: from 1, in the
// whole text the editor holds (`offset` is where the procedure starts in it).
QString shownLine(const TProcedure& p, int offset)
{
    return QString::number(offset + p.activeLine() + 1);
}

bool isBreakLine(const TProcedure& p, int line)
{
    const auto has = [](const std::vector<qint32>& lines, int l) {
        return std::find(lines.begin(), lines.end(), l) != lines.end();
    };
    return has(p.code().BreakLines, line) || (p.owner() && has(outerOf(p).code().BreakLines, lineOffset(p) + line));
}

// What the developer decided while the run was held.
enum Decision { Step = 1, RunOn, End };

}  // namespace

// A run held in a window: the window stays up while the developer steps, and closes when
// the run ends or goes on. An activity section of an agent's run is held in its agent's
// window.
struct DeveloperDebugger::Held {
    TProcedure* procedure;
    TZThread* session;
    std::shared_ptr<CodeWindow> window;
    bool section = false;
    QEventLoop* waiting = nullptr;
    void decide(Decision d)
    {
        if (waiting)
            waiting->exit(d);
    }
};

DeveloperDebugger::DeveloperDebugger(ScriptEngine& engine, UserInteraction* user) : m_engine(engine), m_user(user)
{
    mayDebug = [](TZThread* session) { return MayDevelop(session); };
}

UserInteraction& DeveloperDebugger::user() const
{
    return m_user ? *m_user : UserAtScreen();
}

DeveloperDebugger::~DeveloperDebugger()
{
    Uninstall();
}

void DeveloperDebugger::Install()
{
    m_engine.AttachDebugger(*this);
}

void DeveloperDebugger::Uninstall()
{
    // Not through m_engine: the engine may be gone already.
    if (ScriptEngine* engine = attachedEngine())
        engine->DetachDebugger(*this);
}

bool DeveloperDebugger::agentRun(const TProcedure& p) const
{
    return runsAgent() && p.agent();
}

bool DeveloperDebugger::Watches(const TProcedure& p)
{
    // Asked at the start of every run and call of the thread: what the code says first,
    // the session's rights only when the run could stop.
    const ProcedureCode& code = p.code();
    const bool mayStop = m_stepInto || agentRun(p) || code.HasDebugLine || !code.BreakLines.empty() || code.DebugProc
                         || code.DebugFun || (p.owner() && !outerOf(p).code().BreakLines.empty());
    return mayStop && mayDebug && mayDebug(p.session());
}

bool DeveloperDebugger::stopsAt(const TProcedure& p, int line) const
{
    if (agentRun(p))
        return true;
    const ProcedureCode& code = p.code();
    if (line < 0 || line >= static_cast<int>(code.LineTypes.size()))
        return false;
    const TLineType type = code.LineTypes[static_cast<std::size_t>(line)];
    if (type == ltDEBUG || isBreakLine(p, line))
        return true;
    return (code.DebugProc || code.DebugFun) && (type == ltPROC || type == ltFUN);
}

DeveloperDebugger::Held* DeveloperDebugger::current(const CodeWindow* window) const
{
    for (auto it = m_held.rbegin(); it != m_held.rend(); ++it)
        if ((*it)->window.get() == window)
            return it->get();
    return nullptr;
}

DeveloperDebugger::Held& DeveloperDebugger::open(TProcedure& p, TZThread* session)
{
    // A section the agent's run reached is shown beside the agent's action code.
    if (agentRun(p) && p.owner()) {
        const auto owner =
            std::find_if(m_held.begin(), m_held.end(), [&p](const auto& h) { return h->procedure == p.owner(); });
        if (owner != m_held.end()) {
            const std::shared_ptr<CodeWindow> window = (*owner)->window;
            m_held.push_back(std::make_unique<Held>(Held{&p, session, window, true}));
            window->frame()->showDebugSection(p.code().SourceLines);
            return *m_held.back();
        }
    }
    auto window = std::make_shared<CodeWindow>(m_engine, user());
    m_held.push_back(std::make_unique<Held>(Held{&p, session, window}));
    Held& held = *m_held.back();
    CodeWindow* w = window.get();
    w->setObjectName(QStringLiteral("CodeDialog%1").arg(m_held.size() - 1));
    w->setWindowTitle(p.name().isEmpty() ? QStringLiteral("OrvoScript") : p.name());
    w->setWindowModality(Qt::ApplicationModal);
    CodeFrame& frame = *w->frame();
    frame.setMode(CodeFrame::Mode::Debug);
    CodeEditor& editor = *frame.memo();
    editor.setPlainText(outerOf(p).code().SourceLines.join(u'\n'));
    // The source is the procedure's, never changed here.
    w->readOnlyBox()->setChecked(true);
    w->readOnlyBox()->setEnabled(false);
    editor.document()->setModified(false);
    const auto valueText = [](const QString& value, int typeCode) {
        return typeCode == 1 ? u'"' + value + u'"' : value;
    };
    frame.onDebugKey = [this, w](int key) {
        Held* h = current(w);
        if (!h)
            return;
        // An agent's run is stepped to its end: it cannot be let go half-way.
        if (key == Qt::Key_F4 && agentRun(*h->procedure))
            return;
        if (key == Qt::Key_F7)
            m_stepInto = true;
        w->frame()->errorLabel()->setText(QStringLiteral("..."));
        h->decide(key == Qt::Key_F4 ? RunOn : Step);
    };
    // Closing the window any way but F4 ends the run.
    QObject::connect(w, &QDialog::finished, w, [this, w] {
        if (Held* h = current(w))
            h->decide(End);
    });
    frame.onDebugButton = [this, w, valueText](const QString& button) {
        Held* h = current(w);
        if (!h)
            return;
        TProcedure& p = *h->procedure;
        CodeFrame& frame = *w->frame();
        CodeEditor& editor = *frame.activeEditor();
        if (button == u"Get Value!" || button == u"pick") {
            if (button == u"pick")
                frame.expressionField()->setText(editor.wordAtCaret());
            QString result;
            int typeCode = 6;
            try {
                m_engine.EvaluateExpression(&p, u'=' + frame.expressionField()->text(), false, result, h->session,
                                            p.control(), typeCode);
                frame.valueField()->setText(valueText(result, typeCode));
            } catch (const std::exception& e) {
                frame.errorLabel()->setText(QString::fromUtf8(e.what()));
            }
        } else if (button == u"Set Value!") {
            // The assignment runs as a statement of its own over the procedure's
            // variables, so that it reads the value as the procedure's code would.
            TProcedure assign(m_engine);
            assign.SetSource({frame.expressionField()->text() + u'=' + frame.valueField()->text()});
            try {
                assign.Compile(h->session);
                assign.AssignVars(p);
                assign.ExecLine(h->session);
                p.AssignVars(assign);
            } catch (const std::exception& e) {
                user().ShowMessage(QStringLiteral("A_USERS_MESSAGE"), QString::fromUtf8(e.what()));
            }
        } else if (button == u"Set Line" || button == u"Up") {
            bool ok = false;
            int line = frame.activeLineField()->text().trimmed().toInt(&ok) - 1 - lineOffset(p);
            if (!ok)
                line = p.activeLine();
            if (button == u"Up")
                line = p.activeLine() - 1;
            if (line >= 0 && line < static_cast<int>(p.code().Lines.size()))
                p.SetActiveLine(line);
            editor.setCaretLine(lineOffset(p) + p.activeLine());
            frame.activeLineField()->setText(shownLine(p, lineOffset(p)));
        } else if (button == u"Save and Close") {
            // A section returns to its action code by stepping past its end. An agent's
            // run keeps where it was and its variables, for its next Run to go on from.
            if (!h->section) {
                if (agentRun(p)) {
                    const QString file = DebugRunStateFile(p.name());
                    // A client's resources need not have the agents' folder yet.
                    QDir().mkpath(QFileInfo(p.RunStatePath(file, false, true, h->session)).path());
                    p.SaveRunState(true, file, h->session);
                }
                h->decide(End);
            }
        }
        editor.setFocus();
    };
    ShowToolWindow(w);
    return held;
}

bool DeveloperDebugger::hold(Held& held, TProcedure& p)
{
    CodeFrame& frame = *held.window->frame();
    CodeEditor& editor = *frame.activeEditor();
    const int offset = held.section ? 0 : lineOffset(p);
    editor.setCaretLine(offset + p.activeLine());
    frame.activeLineField()->setText(shownLine(p, offset));
    editor.setFocus();
    QEventLoop waiting;
    held.waiting = &waiting;
    if (onWaiting) {
        const std::weak_ptr<CodeWindow> window = held.window;
        QTimer::singleShot(0, held.window.get(), [this, window] {
            if (const auto w = window.lock())
                onWaiting(*w);
        });
    }
    const int decision = waiting.exec();
    held.waiting = nullptr;
    if (decision == Step)
        return true;
    close(p);
    if (decision == RunOn)
        return true;
    // The developer ended the run: it goes no further, from whatever line it was on.
    p.StopProcedure();
    return false;
}

bool DeveloperDebugger::BeforeStatement(TProcedure& p, TZThread* session)
{
    auto found = std::find_if(m_held.begin(), m_held.end(), [&p](const auto& h) { return h->procedure == &p; });
    const bool stepped = m_stepInto || stopsAt(p, p.activeLine());
    if (found == m_held.end() && !stepped)
        return true;
    m_stepInto = false;
    return hold(found != m_held.end() ? **found : open(p, session), p);
}

bool DeveloperDebugger::StatementFailed(TProcedure& p, TZThread* session, const QString& message)
{
    const auto found = std::find_if(m_held.begin(), m_held.end(), [&p](const auto& h) { return h->procedure == &p; });
    if (found != m_held.end()) {
        // Stepping goes on; the message stays up until the next key.
        (*found)->window->frame()->errorLabel()->setText(message);
        return true;
    }
    if (RunState().DebugOnErrorFlag == 0 || !mayDebug || !mayDebug(session))
        return true;
    Held& held = open(p, session);
    held.window->frame()->errorLabel()->setText(message);
    return hold(held, p);
}

void DeveloperDebugger::RunEnded(TProcedure& p)
{
    close(p);
}

void DeveloperDebugger::close(TProcedure& p)
{
    const auto found = std::find_if(m_held.begin(), m_held.end(), [&p](const auto& h) { return h->procedure == &p; });
    if (found == m_held.end())
        return;
    // Taken out first: the window's closing must not decide for a run no longer held.
    std::unique_ptr<Held> held = std::move(*found);
    m_held.erase(found);
    if (held->section) {
        // Past a section's end the agent's action code is stepped again.
        held->window->frame()->endDebugSection();
        return;
    }
    QObject::disconnect(held->window.get(), &QDialog::finished, nullptr, nullptr);
    held->window->hide();
}

}  // namespace zentra
