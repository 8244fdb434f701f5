#include "devtools/debugger.h"

#include "core/user_interaction.h"
#include "core/user_rights.h"
#include "core/zthread.h"
#include "devtools/code_editor.h"
#include "devtools/code_window.h"
#include "script/engine.h"
#include "script/procedure.h"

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

bool isBreakLine(const TProcedure& p, int line)
{
    const auto has = [](const std::vector<qint32>& lines, int l) {
        return std::find(lines.begin(), lines.end(), l) != lines.end();
    };
    return has(p.code().BreakLines, line) || (p.owner() && has(outerOf(p).code().BreakLines, lineOffset(p) + line));
}

}  // namespace

DeveloperDebugger::DeveloperDebugger(ScriptEngine& engine, UserInteraction& user) : m_engine(engine), m_user(user)
{
    mayDebug = [](TZThread* session) {
        if (!session)
            return false;
        const UserRights& rights = session->State<UserRights>();
        return rights.Developer || rights.Administrator;
    };
}

DeveloperDebugger::~DeveloperDebugger()
{
    Uninstall();
}

void DeveloperDebugger::Install()
{
    RunState().Debugger = this;
    m_installed = true;
}

void DeveloperDebugger::Uninstall()
{
    if (m_installed && RunState().Debugger == this)
        RunState().Debugger = nullptr;
    m_installed = false;
}

bool DeveloperDebugger::Watches(const TProcedure& p)
{
    if (!mayDebug || !mayDebug(p.session()))
        return false;
    if (m_stepInto)
        return true;
    const ProcedureCode& code = p.code();
    if (!code.BreakLines.empty() || code.DebugProc || code.DebugFun || !outerOf(p).code().BreakLines.empty())
        return true;
    return std::find(code.LineTypes.begin(), code.LineTypes.end(), ltDEBUG) != code.LineTypes.end();
}

bool DeveloperDebugger::stopsAt(const TProcedure& p, int line) const
{
    const ProcedureCode& code = p.code();
    if (line < 0 || line >= static_cast<int>(code.LineTypes.size()))
        return false;
    const TLineType type = code.LineTypes[static_cast<std::size_t>(line)];
    if (type == ltDEBUG || isBreakLine(p, line))
        return true;
    return (code.DebugProc || code.DebugFun) && (type == ltPROC || type == ltFUN);
}

bool DeveloperDebugger::BeforeStatement(TProcedure& p, TZThread* session)
{
    if (!m_stepInto && !stopsAt(p, p.activeLine()))
        return true;
    m_stepInto = false;
    return debugIn(p, session);
}

bool DeveloperDebugger::debugIn(TProcedure& p, TZThread* session)
{
    CodeWindow window(m_engine, m_user);
    window.setObjectName(QStringLiteral("CodeDialog%1").arg(m_depth));
    window.setWindowTitle(p.name().isEmpty() ? QStringLiteral("OrvoScript") : p.name());
    CodeFrame& frame = *window.frame();
    frame.setMode(CodeFrame::Mode::Debug);
    CodeEditor& editor = *frame.memo();
    editor.setPlainText(outerOf(p).code().SourceLines.join(u'\n'));
    editor.setReadOnly(true);
    editor.document()->setModified(false);
    const int offset = lineOffset(p);
    bool runOver = false;

    const auto showActive = [&] {
        editor.setCaretLine(offset + p.activeLine());
        frame.activeLineField()->setText(QString::number(p.activeLine()));
    };
    const auto valueText = [](const QString& value, int typeCode) {
        return typeCode == 1 ? u'"' + value + u'"' : value;
    };
    frame.onDebugKey = [&](int key) {
        if (key == Qt::Key_F4) {
            window.accept();
            return;
        }
        m_stepInto = key == Qt::Key_F7;
        QString error;
        const bool goesOn = p.StepStatement(session, &error);
        m_stepInto = false;
        frame.errorLabel()->setText(error.isEmpty() ? QStringLiteral("...") : error);
        if (!goesOn) {
            runOver = true;
            window.accept();
            return;
        }
        showActive();
    };
    frame.onDebugButton = [&](const QString& button) {
        if (button == u"Get Value!" || button == u"pick") {
            if (button == u"pick")
                frame.expressionField()->setText(editor.wordAtCaret());
            QString result;
            int typeCode = 6;
            try {
                m_engine.EvaluateExpression(&p, u'=' + frame.expressionField()->text(), false, result, session,
                                            p.control(), typeCode);
                frame.valueField()->setText(valueText(result, typeCode));
            } catch (const std::exception& e) {
                frame.errorLabel()->setText(QString::fromUtf8(e.what()));
            }
        } else if (button == u"Set Value!") {
            // The assignment runs as a statement of its own over the procedure's variables,
            // so that it converts and checks the value as the procedure's code would.
            TProcedure assign(m_engine);
            assign.SetSource({frame.expressionField()->text() + u'=' + frame.valueField()->text()});
            try {
                assign.Compile(session);
                assign.AssignVars(p);
                assign.ExecLine(session);
                if (RunState().ErrorCount > 0 && !RunState().LastError.isEmpty())
                    frame.errorLabel()->setText(RunState().LastError);
                p.AssignVars(assign);
            } catch (const std::exception& e) {
                m_user.ShowMessage(QStringLiteral("A_USERS_MESSAGE"), QString::fromUtf8(e.what()));
            }
        } else if (button == u"Set Line" || button == u"Up") {
            bool ok = false;
            int line = frame.activeLineField()->text().trimmed().toInt(&ok);
            if (!ok)
                line = p.activeLine();
            if (button == u"Up")
                line = p.activeLine() - 1;
            if (line >= 0 && line < p.lineCount())
                p.SetActiveLine(line);
            showActive();
        } else if (button == u"Save and Close") {
            window.reject();
        }
        editor.setFocus();
    };
    ++m_depth;
    if (onWindowShown)
        QTimer::singleShot(0, &window, [this, &window] { onWindowShown(window); });
    window.show();
    showActive();
    editor.setFocus();
    const int result = window.exec();
    --m_depth;
    if (result == QDialog::Rejected) {
        // The developer ended the run: it goes no further, from whatever line it was on.
        p.StopProcedure();
        return false;
    }
    return !runOver && p.activeLine() < p.lineCount();
}

}  // namespace zentra
