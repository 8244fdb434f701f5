/*
 * Builds and drives one widget that edits, runs and steps script text: a main editor, and a right
 * panel holding either an info text or a single section. The mode decides which buttons show, what
 * Run does and how eventFilter treats keys. In agent mode m_parts collects the code: typing in the
 * right panel is copied into it at once, while the main editor's text is joined in by
 * storeAgentCode. m_section is the index of the section on show, or -1, and m_loadingStep marks
 * text put in by code instead of typed. Work left to the host goes out through std::function
 * members, each tested before it is called.
 */
#include "devtools/code_frame.h"

#include "devtools/code_editor.h"
#include "devtools/find_bar.h"
#include "platform/base/path_resolver.h"
#include "script/engine.h"
#include "script/html_template.h"
#include "script/procedure.h"

#include <QAction>
#include <QComboBox>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTextBlock>
#include <QToolBar>
#include <QUrl>
#include <QUrlQuery>
#include <QVBoxLayout>

#include <algorithm>

namespace zentra {

namespace {

// The name becomes the action's object name, which action() and shownIn() compare letter for
// letter; the text serves as both label and tool tip.
struct ToolAction {
    const char* name;
    const char* text;
    QKeySequence key;
};

// The buttons of each mode, in tool bar order.
const ToolAction kActions[] = {
    {"stepOver", "Next Line", Qt::Key_F8},
    {"stepInto", "Goto Into Procedure", Qt::Key_F7},
    {"runOn", "Run until end", Qt::Key_F4},
    {"undo", "Undo", {}},
    {"redo", "Redo", {}},
    {"save", "Save to file", {}},
    {"load", "Load from file", {}},
    {"find", "Find", {}},
    {"replace", "Find and replace", {}},
    {"agentInfo", "Agent info", {}},
    {"runActivity", "Run Activity", {}},
    {"run", "Run", {}},
    {"publishAgent", "Publish Agent", {}},
    {"html_clip", "Text clipboard mode/Click to Change", {}},
    {"openWorkflow", "Open Workflow", {}},
    {"publishResource", "Publish Resource File", {}},
};

// Answers by name for setMode. A button added to kActions but to none of these lists gets false in
// each mode and so stays hidden.
bool shownIn(const QString& name, CodeFrame::Mode mode)
{
    static const QStringList debug = {"stepOver", "stepInto", "runOn"};
    static const QStringList file = {"undo", "redo", "save", "load", "find", "replace", "run", "html_clip"};
    static const QStringList agent = {"undo",      "redo", "save",        "load",         "find",      "replace",
                                      "agentInfo", "run",  "runActivity", "publishAgent", "html_clip", "openWorkflow"};
    switch (mode) {
    case CodeFrame::Mode::Debug: return debug.contains(name);
    case CodeFrame::Mode::File: return file.contains(name) || name == u"publishResource";
    case CodeFrame::Mode::Agent: return agent.contains(name);
    }
    return false;
}

}  // namespace

// The order of building matters: buildToolBar connects undo and redo to m_memo, and setMode
// touches m_vars and m_selectAction, so the editors, the debug panel and the tool bar must exist
// before setMode runs.
CodeFrame::CodeFrame(ScriptEngine& engine, QWidget* parent) : QWidget(parent), m_engine(engine)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_toolBar = new QToolBar(this);
    column->addWidget(m_toolBar);
    m_split = new QSplitter(this);
    m_memo = new CodeEditor(m_split, true);
    m_memo->setObjectName(QStringLiteral("Memo"));
    m_jobs = new QWidget(m_split);
    auto* jobsColumn = new QVBoxLayout(m_jobs);
    jobsColumn->setContentsMargins(0, 0, 0, 0);
    m_info = new CodeEditor(m_jobs, false);
    m_info->setObjectName(QStringLiteral("Info"));
    m_step = new CodeEditor(m_jobs, false);
    m_step->setObjectName(QStringLiteral("Step"));
    m_activeEditor = m_memo;
    jobsColumn->addWidget(m_info);
    jobsColumn->addWidget(m_step);
    m_split->addWidget(m_memo);
    m_split->addWidget(m_jobs);
    column->addWidget(m_split, 1);
    m_findBar = new FindBar(this);
    column->addWidget(m_findBar);
    buildDebugPanel();
    column->addWidget(m_vars);
    buildToolBar();
    for (CodeEditor* editor : {m_memo, m_info, m_step})
        editor->installEventFilter(this);
    // Keys arrive at the editor itself, but the mouse events of a scroll area arrive at its
    // viewport, so the main editor needs the filter on both.
    m_memo->viewport()->installEventFilter(this);
    // The section shown on the right is the agent's: what is typed there is kept in it.
    connect(m_step, &QPlainTextEdit::textChanged, this, [this] {
        // With no section on show m_section is -1 and must not index the vector. m_loadingStep
        // keeps the setPlainText in showSection from being taken for typing.
        if (m_mode == Mode::Agent && !m_loadingStep && m_section >= 0)
            m_parts.sections[static_cast<std::size_t>(m_section)].lines = TextLines(m_step->toPlainText());
    });
    // The info block is kept up to date the same way. The mode check matters because runText
    // writes a run's output into this same editor in file mode, and that must not end up in
    // m_parts.
    connect(m_info, &QPlainTextEdit::textChanged, this, [this] {
        if (m_mode == Mode::Agent && !m_loadingStep)
            m_parts.infoLines = TextLines(m_info->toPlainText());
    });
    hideRightPanel();
    setMode(Mode::File);
    // A default only: the host may assign another function, and runText calls whichever is set
    // when the page is ready.
    openPage = [](const QUrl& page) { QDesktopServices::openUrl(page); };
}

void CodeFrame::buildToolBar()
{
    for (const ToolAction& a : kActions) {
        auto* action = m_toolBar->addAction(QString::fromLatin1(a.text));
        // The tool bar is the action's parent, so action() can find it again by this name; the
        // connections below depend on it.
        action->setObjectName(QString::fromLatin1(a.name));
        action->setToolTip(QString::fromLatin1(a.text));
    }
    connect(action(QStringLiteral("stepOver")), &QAction::triggered, this, [this] {
        if (onDebugKey)
            onDebugKey(Qt::Key_F8);
    });
    connect(action(QStringLiteral("stepInto")), &QAction::triggered, this, [this] {
        if (onDebugKey)
            onDebugKey(Qt::Key_F7);
    });
    connect(action(QStringLiteral("runOn")), &QAction::triggered, this, [this] {
        if (onDebugKey)
            onDebugKey(Qt::Key_F4);
    });
    // Undo and redo act on the main editor, whichever editor has the focus.
    connect(action(QStringLiteral("undo")), &QAction::triggered, m_memo, &QPlainTextEdit::undo);
    connect(action(QStringLiteral("redo")), &QAction::triggered, m_memo, &QPlainTextEdit::redo);
    connect(action(QStringLiteral("save")), &QAction::triggered, this, [this] {
        if (onSave)
            onSave();
    });
    // The two buttons search the main editor, whereas Ctrl+F and Ctrl+H in eventFilter search the
    // editor the key was pressed in.
    connect(action(QStringLiteral("find")), &QAction::triggered, this, [this] { m_findBar->openOn(m_memo, false); });
    connect(action(QStringLiteral("replace")), &QAction::triggered, this, [this] { m_findBar->openOn(m_memo, true); });
    connect(action(QStringLiteral("agentInfo")), &QAction::triggered, this, &CodeFrame::showAgentInfo);
    // F9 runs from anywhere in the frame, the editors included.
    QAction* run = action(QStringLiteral("run"));
    run->setShortcut(Qt::Key_F9);
    run->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // This shortcut context covers a widget that holds the action and that widget's children. The
    // editors are not children of the tool bar, so the frame has to hold the action too.
    addAction(run);
    connect(run, &QAction::triggered, this, [this] {
        if (m_mode == Mode::Agent) {
            if (onRunAgent)
                onRunAgent();
        } else {
            runText();
        }
    });
    connect(action(QStringLiteral("runActivity")), &QAction::triggered, this, &CodeFrame::runActivityAtCaret);
    // Takes a pointer to the member, not the function in it, because the host assigns its handlers
    // after the frame is built. The member is read at each click, and an empty one does nothing.
    const auto forward = [this](const char* name, std::function<void()> CodeFrame::*handler) {
        connect(action(QString::fromLatin1(name)), &QAction::triggered, this, [this, handler] {
            if (this->*handler)
                (this->*handler)();
        });
    };
    forward("load", &CodeFrame::onLoadFromFile);
    forward("publishAgent", &CodeFrame::onPublishAgent);
    forward("publishResource", &CodeFrame::onPublishResource);
    forward("openWorkflow", &CodeFrame::onOpenWorkflow);
    // The default answer. As forward reads the member at click time, a host that assigns
    // onOpenWorkflow later replaces it.
    onOpenWorkflow = [this] { openWorkflow(); };
    m_select = new QComboBox(m_toolBar);
    m_select->setObjectName(QStringLiteral("SelectCombo"));
    m_select->setMinimumContentsLength(18);
    // A widget in a tool bar is shown and hidden through the action addWidget returns, so that
    // action is kept for setMode and setPrototypes.
    m_selectAction = m_toolBar->addWidget(m_select);
    m_selectAction->setVisible(false);
    // textActivated comes only from a user's choice, so refilling the list in setPrototypes does
    // not call the host.
    connect(m_select, &QComboBox::textActivated, this, [this](const QString& name) {
        if (onSelectPrototype)
            onSelectPrototype(name);
    });
    // The main editor and the section's copy alike: plain text, or rich text as well.
    connect(action(QStringLiteral("html_clip")), &QAction::triggered, this, [this] {
        // The main editor's state decides and both editors get its opposite, so they stay in step.
        const bool rich = !m_memo->richCopy();
        for (CodeEditor* editor : {m_memo, m_step})
            editor->setRichCopy(rich);
        action(QStringLiteral("html_clip"))
            ->setText(rich ? QStringLiteral("RTF clipboard mode/Click to Change")
                           : QStringLiteral("Text clipboard mode/Click to Change"));
    });
}

void CodeFrame::buildDebugPanel()
{
    m_vars = new QWidget(this);
    m_vars->setObjectName(QStringLiteral("vars"));
    auto* grid = new QGridLayout(m_vars);
    m_expression = new QLineEdit(m_vars);
    m_expression->setObjectName(QStringLiteral("Expression"));
    m_value = new QLineEdit(m_vars);
    m_value->setObjectName(QStringLiteral("Value"));
    m_activeLine = new QLineEdit(m_vars);
    m_activeLine->setObjectName(QStringLiteral("ActiveLine"));
    m_error = new QLabel(QStringLiteral("..."), m_vars);
    m_error->setObjectName(QStringLiteral("errorlabel"));
    m_error->setStyleSheet(QStringLiteral("color: red"));
    grid->addWidget(new QLabel(tr("Expression"), m_vars), 0, 0);
    grid->addWidget(m_expression, 0, 1);
    grid->addWidget(new QLabel(tr("Value"), m_vars), 0, 2);
    grid->addWidget(m_value, 0, 3);
    grid->addWidget(new QLabel(tr("Active Line"), m_vars), 0, 4);
    grid->addWidget(m_activeLine, 0, 5);
    grid->addWidget(m_error, 1, 0, 1, 6);
    int column = 0;
    // The text doubles as the button's object name: debugButton finds the button by it, and
    // onDebugButton receives it. Changing a label therefore changes what the host has to compare
    // with.
    for (const char* text : {"Get Value!", "Set Value!", "Set Line", "Save and Close", "Next (F8)", "Up"}) {
        auto* button = new QPushButton(QString::fromLatin1(text), m_vars);
        button->setObjectName(QString::fromLatin1(text));
        // Inside a dialog, push buttons are auto-default, and Enter in one of the fields would
        // press one of them.
        button->setAutoDefault(false);
        const QString name = button->objectName();
        connect(button, &QPushButton::clicked, this, [this, name] {
            // This button takes the same way as the F8 key, so the host handles a step in one
            // place.
            if (name == u"Next (F8)") {
                if (onDebugKey)
                    onDebugKey(Qt::Key_F8);
            } else if (onDebugButton) {
                onDebugButton(name);
            }
        });
        grid->addWidget(button, 2, column++);
    }
}

// Null when no action bears the name; callers use the result unchecked, so the names they pass
// must stand in kActions.
QAction* CodeFrame::action(const QString& name) const
{
    return m_toolBar->findChild<QAction*>(name);
}

QPushButton* CodeFrame::debugButton(const QString& name) const
{
    return m_vars->findChild<QPushButton*>(name);
}

// Fills the picker and shows it only if the frame is already in agent mode. setMode hides the
// picker but does not show it, so call this after loadAgent.
void CodeFrame::setPrototypes(const QStringList& names)
{
    m_select->clear();
    m_select->addItems(names);
    m_selectAction->setVisible(m_mode == Mode::Agent);
}

void CodeFrame::setMode(Mode mode)
{
    m_mode = mode;
    // The picker's action is left out because its name is in no list, and shownIn would hide it on
    // each change of mode.
    for (QAction* a : m_toolBar->actions())
        if (a != m_selectAction)
            a->setVisible(shownIn(a->objectName(), mode));
    if (mode != Mode::Agent)
        m_selectAction->setVisible(false);
    m_vars->setVisible(mode == Mode::Debug);
    // The main editor is left writable in debug mode too; there eventFilter keeps typed keys away
    // from it.
    m_memo->setReadOnly(false);
}

bool CodeFrame::rightPanelShown() const
{
    // Asks whether the panel would show once the frame does. Plain isVisible would be false as
    // long as the window itself is not on screen.
    return m_jobs->isVisibleTo(const_cast<CodeFrame*>(this));
}

void CodeFrame::hideRightPanel()
{
    m_jobs->hide();
}

// Runs the main editor's text and fills the right panel with what came of it: the compile errors
// alone, or the output followed by an exception's text or the last error. Exceptions derived from
// std::exception end here and do not reach the caller.
void CodeFrame::runText()
{
    if (m_mode != Mode::File)
        return;
    QStringList output;
    TProcedure procedure(m_engine);
    // The debugger titles its window with the name: the file's, not its whole path.
    procedure.SetName(QFileInfo(m_fileName).fileName());
    procedure.SetOutput(nullptr, &output);
    procedure.SetSource(m_memo->toPlainText().split(u'\n'));
    // Failed lines are counted in the run state, which outlives this run. Comparing the count
    // before and after tells whether LastError belongs to this run or to an earlier one.
    const int errorsBefore = RunState().ErrorCount;
    const QString name = QFileInfo(m_fileName).fileName();
    try {
        if (m_fileName.contains(u".HTM")) {
            // A page of the web pages: its template runs over the text as it stands, and
            // the page it makes opens in the desktop's browser.
            RunHtmlTemplate(m_engine, nullptr, name, TextLines(m_memo->toPlainText()), {}, m_session, nullptr, nullptr);
            // The page to open is looked for in the HTML folder under the session's resources,
            // with an underscore before the file's name: ORDERS.HTM gives _ORDERS.HTM.
            const QString page = ResolvePath(
                JoinPath(JoinPath(m_engine.host().ResourcesFolder(m_session), QStringLiteral("HTML")), u'_' + name));
            output.append(page);
            if (openPage)
                openPage(QUrl::fromLocalFile(page));
        } else {
            procedure.Compile(m_session);
            // A text with lines the compiler could not read is not run: the lines are said.
            if (!procedure.CompileErrors().isEmpty()) {
                m_info->setPlainText(procedure.CompileErrors().join(u'\n'));
                m_step->hide();
                m_info->show();
                m_jobs->show();
                return;
            }
            procedure.SetActiveLine(0);
            procedure.ExecLine(m_session);
        }
    } catch (const std::exception& e) {
        output.append(QString::fromUtf8(e.what()));
    }
    // A failed line is said where the output is read.
    if (RunState().ErrorCount != errorsBefore)
        output.append(RunState().LastError);
    m_info->setPlainText(output.join(u'\n'));
    m_step->hide();
    m_info->show();
    m_jobs->show();
}

// Replaces all the agent's texts at once, unsaved edits included; asking about those is left to
// the caller. The form, table and key field are only stored here, until showSectionAtCaret needs
// them for a new section.
void CodeFrame::loadAgent(const AgentCodeParts& parts, const QString& processForm, const QString& processTable,
                          const QString& keyField)
{
    m_parts = parts;
    m_processForm = processForm;
    m_processTable = processTable;
    m_keyField = keyField;
    // The frame may already be in agent mode from an earlier agent, and then this setPlainText
    // would fire the handler that writes the info lines back.
    m_loadingStep = true;
    m_info->setPlainText(parts.infoLines.join(u'\n'));
    m_loadingStep = false;
    m_memo->setPlainText(parts.actionText);
    m_memo->document()->setModified(false);
    // The right editor still holds the previous agent's section. Without this reset a change there
    // would be written into the new agent's section of the same index.
    m_section = -1;
    hideRightPanel();
    setMode(Mode::Agent);
}

// Only the action text has to be fetched, because the info block and the sections are copied into
// m_parts as they are typed.
QString CodeFrame::storeAgentCode()
{
    m_parts.actionText = m_memo->toPlainText();
    return m_parts.Join();
}

bool CodeFrame::runActivityAtCaret()
{
    // The step editor must be the one on show: after showAgentInfo m_section still holds its
    // index, but the panel shows the info block.
    if (m_mode != Mode::Agent || m_section < 0 || !m_step->isVisibleTo(this))
        return false;
    // The block between the subactivity's start and end lines around the caret; only
    // the section's first thousand lines are looked at.
    const QStringList lines = TextLines(m_step->toPlainText()).mid(0, 1001);
    // The caret may stand beyond the lines that were kept, so it is pulled back to the last of
    // them.
    const int caret = std::min(m_step->caretLine(), static_cast<int>(lines.size()) - 1);
    int first = 0;
    for (int i = caret; i >= 0; --i)
        if (lines[i].contains(u"start_bpm_subactivity")) {
            first = i + 1;
            break;
        }
    int last = -1;
    // Searches downwards from the line after the caret. With no end line found, last stays -1 and
    // the check below refuses the run.
    for (int i = caret + 1; i < lines.size(); ++i)
        if (lines[i].contains(u"end_bpm_subactivity")) {
            last = i - 1;
            break;
        }
    if (last < first)
        return false;
    // What it writes goes where a script's messages go: the block runs as the activity
    // would, not as the editor's output.
    TProcedure procedure(m_engine);
    procedure.SetSource(lines.mid(first, last - first + 1));
    try {
        procedure.Compile(m_session);
        procedure.SetActiveLine(0);
        procedure.ExecLine(m_session);
    } catch (const std::exception& e) {
        m_engine.host().ShowMessage(QString::fromUtf8(e.what()));
    }
    // True means that a block was found and tried; an exception while it ran has been shown as a
    // message.
    return true;
}

void CodeFrame::showDebugSection(const QStringList& lines)
{
    m_step->setPlainText(lines.join(u'\n'));
    m_step->setReadOnly(true);
    m_info->hide();
    m_step->show();
    m_jobs->show();
    // The debugger asks activeEditor() where to show the running line, so it has to follow the
    // panel here and return to m_memo in endDebugSection.
    m_activeEditor = m_step;
    m_step->setFocus();
}

void CodeFrame::endDebugSection()
{
    hideRightPanel();
    m_activeEditor = m_memo;
    m_memo->setFocus();
}

void CodeFrame::showAgentInfo()
{
    m_step->hide();
    m_info->show();
    m_jobs->show();
}

// The index must be valid in m_parts.sections. It is stored before the text is set, and the flag
// keeps that text from being written straight back to the section.
void CodeFrame::showSection(int index)
{
    m_section = index;
    m_loadingStep = true;
    m_step->setPlainText(m_parts.sections[static_cast<std::size_t>(index)].lines.join(u'\n'));
    m_loadingStep = false;
    m_info->hide();
    m_step->show();
    m_jobs->show();
}

void CodeFrame::showSectionAtCaret()
{
    if (m_mode != Mode::Agent)
        return;
    // Cleared first, so that a double click on a line without a call closes the panel and leaves
    // no section selected.
    m_section = -1;
    hideRightPanel();
    const ActivityCall call = ActivityCallOf(m_engine, m_memo->textCursor().block().text());
    if (!call)
        return;
    int index = m_parts.FindSection(call.name);
    if (index < 0) {
        // The new section joins m_parts at once and so is part of the next storeAgentCode, even if
        // nothing is typed in it. It goes to the end: with three sections there, its index is 3.
        m_parts.sections.push_back(NewActivitySection(call, m_processForm, m_processTable, m_keyField));
        index = static_cast<int>(m_parts.sections.size()) - 1;
    }
    showSection(index);
}

void CodeFrame::openWorkflow()
{
    if (m_mode != Mode::Agent)
        return;
    // Drawn anew from the code as it stands; the last drawing goes.
    if (m_diagram)
        m_diagram->close();
    // Works on a copy, since m_parts.actionText is only as fresh as the last load or store; the
    // main editor's text is put in for the drawing alone.
    AgentCodeParts parts = m_parts;
    parts.actionText = m_memo->toPlainText();
    QString name;
    // The name is what stands between the first two double quotes: AgentName = "Orders" gives
    // Orders. If several lines match, the last one counts.
    for (const QString& line : parts.infoLines)
        if (line.trimmed().startsWith(u"AgentName"))
            name = line.section(u'"', 1, 1);
    m_diagram = new WorkflowDiagram(WorkflowOf(m_engine, parts), name);
    // The window deletes itself when closed. m_diagram is a QPointer and turns null then, which
    // makes the check above valid at the next drawing.
    m_diagram->setAttribute(Qt::WA_DeleteOnClose);
    m_diagram->show();
}

void CodeFrame::openHelp(CodeEditor* editor)
{
    if (m_helpHost.isEmpty())
        return;
    QUrl url(m_helpHost);
    // Replaces whatever path the help host was given with; its scheme and host name are kept.
    url.setPath(QStringLiteral("/cont/index.php/component/search/"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("searchword"), editor->wordAtCaret());
    query.addQueryItem(QStringLiteral("searchphrase"), QStringLiteral("all"));
    query.addQueryItem(QStringLiteral("Itemid"), QStringLiteral("437"));
    url.setQuery(query);
    QDesktopServices::openUrl(url);
}

// Sees events before the editors do: true swallows one, and the base call lets it go on. Mouse
// events are dealt with first, then anything but a key press is passed through, so the casts below
// are valid.
bool CodeFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonDblClick && watched == m_memo->viewport()) {
        // The first click of the two put the caret on the line.
        if (m_mode == Mode::Agent)
            showSectionAtCaret();
        return QWidget::eventFilter(watched, event);
    }
    // The press has already moved the caret, so by the time of the release the host can read the
    // picked line from it.
    if (event->type() == QEvent::MouseButtonRelease && watched == m_memo->viewport() && m_mode == Mode::Debug
        && onDebugButton) {
        onDebugButton(QStringLiteral("pick"));
        return QWidget::eventFilter(watched, event);
    }
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    CodeEditor* editor = watched == m_info ? m_info : watched == m_step ? m_step : m_memo;
    const auto* key = static_cast<QKeyEvent*>(event);
    // Tested before the debug branch, which swallows nearly all keys, so that help works while
    // stepping too.
    if (key->key() == Qt::Key_F10) {
        openHelp(editor);
        return true;
    }
    if (m_mode == Mode::Debug) {
        // Every key goes to the debugger; the source stays as the procedure has it, and
        // Esc, as in every window, closes it.
        if (onDebugKey && (key->key() == Qt::Key_F7 || key->key() == Qt::Key_F8 || key->key() == Qt::Key_F4))
            onDebugKey(key->key());
        // Keys that only move the caret, and Esc, go on to the editor. The step keys are not among
        // them: they have just been handed to the host and must not be handled twice.
        const bool navigation = key->key() == Qt::Key_Up || key->key() == Qt::Key_Down || key->key() == Qt::Key_PageUp
                                || key->key() == Qt::Key_PageDown || key->key() == Qt::Key_Home
                                || key->key() == Qt::Key_End || key->key() == Qt::Key_Left
                                || key->key() == Qt::Key_Right || key->key() == Qt::Key_Escape;
        return !navigation;
    }
    // The modifiers are compared as a whole, so Ctrl+Shift+F is not taken for Ctrl+F.
    if (key->modifiers() == Qt::ControlModifier && key->key() == Qt::Key_F) {
        m_findBar->openOn(editor, false);
        return true;
    }
    if (key->modifiers() == Qt::ControlModifier && key->key() == Qt::Key_H) {
        m_findBar->openOn(editor, true);
        return true;
    }
    if (key->key() == Qt::Key_F3) {
        m_findBar->findAgain();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace zentra
