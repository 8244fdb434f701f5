#pragma once
// The one OrvoScript editor of the system, in its three modes:
// - file mode: one project file as plain text in the main editor; Run runs the text and
//   shows what "message" wrote in the panel on the right (a page, ".HTM", runs as the web
//   pages' template and the page it makes opens in the browser);
// - agent mode: an agent's code split into the info block (right panel, "Agent info"),
//   one section per activity (right panel, shown by a double click on the call that names
//   it; a call naming no section inserts a new section from a template) and the action
//   block (main editor); Save joins them and hands the text to the host; Run runs the
//   agent under the debugger, "Run Activity" runs the subactivity at the section's caret;
// - debug mode: the source of a procedure stopped by the debugger, with the step keys
//   (F8 next line, F7 into a call, F4 run on) and the panel to read and set variables and
//   the next line (debugger.h drives it).
// Ctrl+F, Ctrl+H and F3 search (find_bar.h); F9 is Run; F10 opens the help site's page on
// the word at the caret.

#include "devtools/agent_code.h"
#include "devtools/workflow_diagram.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSplitter;
class QToolBar;
class QUrl;

namespace zentra {

class CodeEditor;
class FindBar;
class ScriptEngine;
class TZThread;

class CodeFrame : public QWidget {
public:
    enum class Mode { File, Agent, Debug };

    CodeFrame(ScriptEngine& engine, QWidget* parent = nullptr);

    Mode mode() const { return m_mode; }
    void setMode(Mode mode);

    CodeEditor* memo() const { return m_memo; }
    CodeEditor* info() const { return m_info; }
    CodeEditor* step() const { return m_step; }
    FindBar* findBar() const { return m_findBar; }
    QToolBar* toolBar() const { return m_toolBar; }
    QAction* action(const QString& name) const;
    // The right panel and whether it shows the info block or a section.
    bool rightPanelShown() const;

    // ---- File mode ----
    QString fileName() const { return m_fileName; }
    void setFileName(const QString& name) { m_fileName = name; }
    // Runs the main editor's text as a script in that session; what it wrote appears on
    // the right.
    void runText();
    void setSession(TZThread* session) { m_session = session; }
    // Where a page the run made is opened: the desktop's browser by default.
    std::function<void(const QUrl& page)> openPage;
    // The host saves (Save button and Ctrl+S of the window).
    std::function<void()> onSave;

    // ---- Agent mode ----
    // The agent's texts; the process form, its table and that table's key field fill
    // the template of a new section.
    void loadAgent(const AgentCodeParts& parts, const QString& processForm = {}, const QString& processTable = {},
                   const QString& keyField = {});
    // The agent's whole code as it stands in the editors.
    QString storeAgentCode();
    const AgentCodeParts& agentParts() const { return m_parts; }
    int currentSection() const { return m_section; }
    // A double click on the caret line of the action block: shows the section its call
    // names, or inserts one.
    void showSectionAtCaret();
    void showAgentInfo();
    // "Run Activity": the subactivity block around the caret of the section shown runs
    // as a script of its own; false when there is none.
    bool runActivityAtCaret();
    // Run in agent mode: the host runs the agent under the debugger.
    std::function<void()> onRunAgent;
    // "Load from file", "Publish Agent" and "Publish Resource File": the host's, which
    // knows the agent, the server and the files. "Open Workflow" draws the agent's
    // workflow from the code as it stands (workflow_diagram.h) unless the host says
    // otherwise.
    std::function<void()> onLoadFromFile;
    std::function<void()> onPublishAgent;
    std::function<void()> onPublishResource;
    std::function<void()> onOpenWorkflow;
    void openWorkflow();
    WorkflowDiagram* workflowDiagram() const { return m_diagram; }
    // The prototype picker: the agent prototypes to choose from (the first one shown),
    // and the host's answer to a choice (it asks before the agent's code is replaced).
    void setPrototypes(const QStringList& names);
    QComboBox* prototypePicker() const { return m_select; }
    std::function<void(const QString& prototype)> onSelectPrototype;

    // ---- Debug mode ----
    QLineEdit* expressionField() const { return m_expression; }
    QLineEdit* valueField() const { return m_value; }
    QLineEdit* activeLineField() const { return m_activeLine; }
    QLabel* errorLabel() const { return m_error; }
    QWidget* debugPanel() const { return m_vars; }
    QPushButton* debugButton(const QString& name) const;
    // The editor the debugger shows the running procedure in: the main one, or the
    // right-hand one while a section runs.
    CodeEditor* activeEditor() const { return m_activeEditor; }
    // An activity section an agent's run reached, stepped in the right-hand editor, and
    // back to the action code past its end.
    void showDebugSection(const QStringList& lines);
    void endDebugSection();
    // The debugger's keys (F7, F8, F4) and buttons go to this.
    std::function<void(int key)> onDebugKey;
    std::function<void(const QString& button)> onDebugButton;

    // The site F10 looks words up on ("" opens nothing).
    void setHelpHost(const QString& host) { m_helpHost = host; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildToolBar();
    void buildDebugPanel();
    void showSection(int index);
    void hideRightPanel();
    void openHelp(CodeEditor* editor);

    ScriptEngine& m_engine;
    TZThread* m_session = nullptr;
    Mode m_mode = Mode::File;
    QToolBar* m_toolBar;
    CodeEditor* m_memo;
    CodeEditor* m_info;
    CodeEditor* m_step;
    CodeEditor* m_activeEditor;
    QWidget* m_jobs;
    QSplitter* m_split;
    FindBar* m_findBar;
    QComboBox* m_select;
    QAction* m_selectAction;
    QWidget* m_vars = nullptr;
    QLineEdit* m_expression = nullptr;
    QLineEdit* m_value = nullptr;
    QLineEdit* m_activeLine = nullptr;
    QLabel* m_error = nullptr;
    QString m_fileName;
    QString m_helpHost;
    AgentCodeParts m_parts;
    QString m_processForm, m_processTable, m_keyField;
    int m_section = -1;
    QPointer<WorkflowDiagram> m_diagram;
    bool m_loadingStep = false;
};

}  // namespace zentra
