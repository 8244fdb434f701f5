#pragma once
// The Documentor: "Compile!" generates the application's help project into
// "<resources>/Documentor", compiles it with the help compiler (chmcmd, run with an
// argument list beside the event loop; its output goes to the log as it comes, a busy bar
// shows while it runs and "Cancel Compile" stops it) and shows it: the compiled file in the
// desktop's viewer (xchm or kchmviewer) when one is installed, else the start page in the
// program's own help browser. The process is held in maintenance while the project is
// generated, on every way out; the compile, which takes minutes for a large application,
// holds nothing: other users and the scheduler are served meanwhile. "OpenDocumentor"
// opens a new window each time; "ShowHelpKeyword" shows the help file's page for a keyword
// in the same browser.

#include "admin/docs/help_project.h"

#include <QWidget>

class QAction;
class QPlainTextEdit;
class QProcess;
class QProgressBar;

namespace zentra {

class ScriptEngine;
class TZThread;

class DocumentorWindow : public QWidget {
public:
    DocumentorWindow(TZThread& session, ScriptEngine& engine, QWidget* parent = nullptr);
    ~DocumentorWindow() override;

    void Compile();
    // Stops a running compile; the log says it was cancelled.
    void CancelCompile();
    void ViewHelpFile();
    QString OutputFolder() const { return m_outputFolder; }
    QString ProjectName() const { return m_projectName; }

private:
    // Appends to the log; appendToLog then lets the window paint, for the lines of the
    // generation, which holds the event loop meanwhile.
    void insertIntoLog(const QString& text, bool lineBreak);
    void appendToLog(const QString& text, bool lineBreak);
    // Starts the help compiler; false when none runs (then nothing is waited for).
    bool startHelpCompiler();
    void helpCompilerEnded();
    void showCompiling(bool running);

    TZThread& m_session;
    ScriptEngine& m_engine;
    QString m_outputFolder, m_projectName, m_resourcesFolder;
    QPlainTextEdit* m_log;
    QProgressBar* m_busy;
    QAction* m_compile = nullptr;
    QAction* m_cancel = nullptr;
    QProcess* m_compiler = nullptr;  // while a compile runs
    bool m_cancelled = false;
};

// The help-generator's view of a session: the catalogue, the schema, and forms opened
// through the form runtime, pictured offscreen.
HelpSources SessionHelpSources(TZThread& session, ScriptEngine& engine, const std::function<void(const QString&)>& log);

// The help browser on a page of the generated help ("<name>.htm" or the start page).
void ShowHelpPage(const QString& page);
// The page of the session's generated help for a keyword (a form's page, "<keyword>.htm"),
// else its start page; without generated help the user is told so.
void ShowHelpKeyword(TZThread& session, const QString& keyword);

void RegisterDocumentorCommands(ScriptEngine& engine);

}  // namespace zentra
